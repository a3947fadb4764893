/*
 * Keeps a table in memory as records with one value per field, and the current record as an index
 * in append order. Sorting moves no record: order() builds a list of indexes from the key and
 * keeps it until a change clears it, and the walks, seeks and copies follow that list. Values are
 * stored through fitted or blankOf, so they agree with their field, and field names are stored and
 * looked up in the form that nameOf gives. The free functions at the end turn values into one-line
 * text and check widths.
 */
#include "library/reports/cursor.h"

#include "platform/values/text.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace telvoran {

namespace {

AnyValue blankOf(const CursorField& field)
{
    return xcast(std::monostate(), field.type);
}

// Null becomes the field's blank, and dates and date-times convert into each other. Any other
// difference of type throws, so a number is never turned silently into text.
AnyValue fitted(const AnyValue& value, const CursorField& field)
{
    if (xisNull(value))
        return blankOf(field);
    const auto isDated = [](TypeLetter type) { return type == TypeLetter::Date || type == TypeLetter::DateTime; };
    if (isDated(field.type) && isDated(xtype(value)))
        return xcast(value, field.type);
    if (xtype(value) != field.type)
        throw std::invalid_argument("El valor no es del tipo del campo " + field.name.toStdString() + ".");
    // The trim comes after the cut, because the cut can leave a blank at the end: "AB CD" in a
    // width of 3 becomes "AB".
    if (const auto* text = std::get_if<QString>(&value))
        return trimRight(leftCharacters(composed(*text), field.width));
    if (const auto* number = std::get_if<Decimal>(&value))
        return number->rounded(field.decimals);
    return value;
}

QString nameOf(const QString& field)
{
    return composed(trimBlanks(field)).toUpper();
}

} // namespace

// "% iva 21" gives "__IVA_21" and, as that does not begin with a letter, "X__IVA_21". An empty
// text gives "X".
QString xvalatt(const QString& text)
{
    const auto isLetter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    QString name;
    forEachCharacter(composed(trimBlanks(text)), [&](QStringView character) {
        const QChar capital = character.front().toUpper();
        // A character of several code units, such as a letter with a separate accent, fails the
        // size test and becomes a single "_".
        const bool isKept = character.size() == 1 && (isLetter(capital) || isDigit(capital));
        name += isKept ? capital : u'_';
    });
    return !name.isEmpty() && isLetter(name.front()) ? name : u'X' + name;
}

Cursor::Cursor(const std::vector<CursorField>& fields)
{
    for (const CursorField& field : fields)
        addField(field);
}

std::vector<Cursor::Record> Cursor::records() const
{
    std::vector<Record> ordered;
    for (const std::size_t place : order())
        ordered.push_back(m_records[place]);
    return ordered;
}

std::optional<std::size_t> Cursor::placeOf(const QString& field) const
{
    const auto found = std::ranges::find(m_fields, nameOf(field), &CursorField::name);
    return found == m_fields.end() ? std::nullopt : std::optional<std::size_t>(found - m_fields.begin());
}

std::size_t Cursor::requirePlace(const QString& field) const
{
    if (const auto place = placeOf(field))
        return *place;
    throw std::invalid_argument("No existe el campo " + field.toStdString() + ".");
}

// The function returned refers to this cursor and to the record without copying them, so it must
// not outlive either.
Cursor::Fields Cursor::fieldsOf(const Record& record) const
{
    return [this, &record](const QString& name) { return record[requirePlace(name)]; };
}

Cursor Cursor::projected(const QString& fieldList) const
{
    // This copy keeps the key and the current record. The cursor built below has neither: its
    // records are stored in the order seen now, and it has no key of its own.
    if (isBlank(fieldList))
        return *this;
    Cursor chosen;
    std::vector<std::size_t> places;
    for (const QString& name : fieldList.split(u',')) {
        places.push_back(requirePlace(name));
        chosen.addField(m_fields[places.back()]);
    }
    for (const std::size_t row : order()) {
        Record values;
        for (const std::size_t place : places)
            values.push_back(m_records[row][place]);
        chosen.xappe(values);
    }
    chosen.xgoTop();
    return chosen;
}

Cursor Cursor::where(const std::function<bool(const Fields&)>& condition) const
{
    Cursor chosen(m_fields);
    for (const std::size_t row : order()) {
        if (condition(fieldsOf(m_records[row])))
            chosen.xappe(m_records[row]);
    }
    chosen.xgoTop();
    return chosen;
}

void Cursor::addField(CursorField field)
{
    const QString name = nameOf(field.name);
    field.name = name;
    // With PRECIO and PRECIO_2 there, a third PRECIO tries _2, finds it taken and becomes
    // PRECIO_3.
    for (int copy = 2; placeOf(field.name); ++copy)
        field.name = name + u'_' + QString::number(copy);
    // Records grow together with the field list, because other methods index a record by a field's
    // place without checking its length.
    for (Record& record : m_records)
        record.push_back(blankOf(field));
    m_fields.push_back(std::move(field));
}

void Cursor::xappe(const Record& values)
{
    Record record;
    // The size of the record so far is the place of the field being filled. Values beyond the last
    // field are ignored, and a value that throws leaves the cursor as it was, since nothing is
    // stored yet.
    for (const CursorField& field : m_fields)
        record.push_back(record.size() < values.size() ? fitted(values[record.size()], field) : blankOf(field));
    m_current = m_records.size();
    m_records.push_back(std::move(record));
    m_order.clear();
}

void Cursor::xAppendFrom(const Array& array)
{
    for (Record row : array.storage()) {
        // Null lets fitted give the field's blank, where a false would throw in a field of another
        // type. The row is a copy, so the array keeps its own values.
        std::ranges::replace(row, AnyValue(false), AnyValue(std::monostate()));
        xappe(row);
    }
}

void Cursor::xreplace(const QString& field, const AnyValue& value)
{
    // The name is looked up before the end is tested, so an unknown field throws even when there
    // is no current record.
    const std::size_t place = requirePlace(field);
    if (xeof())
        return;
    m_records[*m_current][place] = fitted(value, m_fields[place]);
    // The new value may change the key. Without a key the order is that of appending, which no
    // value affects.
    if (m_key)
        m_order.clear();
}

void Cursor::xaddrepl(const QString& field, const AnyValue& value)
{
    xreplace(field, addValues(xvalue(field), value));
}

AnyValue Cursor::xvalue(const QString& field) const
{
    const std::size_t place = requirePlace(field);
    return xeof() ? blankOf(m_fields[place]) : m_records[*m_current][place];
}

void Cursor::xindexon(Expression key, SortOrder direction)
{
    m_key = std::move(key);
    m_direction = direction;
    m_order.clear();
    xgoTop();
}

void Cursor::xindexon(const QString& field, SortOrder direction)
{
    // The name is captured by value because the key outlives this call. It is looked up each time
    // a record is keyed, so an unknown name goes unnoticed while the table is empty.
    xindexon([field](const Fields& fields) { return fields(field); }, direction);
}

const std::vector<std::size_t>& Cursor::order() const
{
    // Equal sizes mean that the list is current: a cleared one can match only a table without
    // records, whose order is empty anyway.
    if (m_order.size() == m_records.size())
        return m_order;
    std::vector<std::size_t> places(m_records.size());
    std::iota(places.begin(), places.end(), 0);
    if (m_key) {
        std::vector<AnyValue> keys;
        for (const Record& record : m_records)
            keys.push_back(m_key(fieldsOf(record)));
        // Keys were worked out once per record beforehand. Ties stay in append order in both
        // directions: keys 5, 3, 5 give places 1, 0, 2 ascending and 0, 2, 1 descending.
        std::ranges::stable_sort(places, [&](std::size_t a, std::size_t b) {
            const auto comparison = compareValues(keys[a], keys[b]);
            return m_direction == SortOrder::Ascending ? comparison < 0 : comparison > 0;
        });
    }
    return m_order = std::move(places);
}

bool Cursor::xseek(const AnyValue& value)
{
    if (!m_key)
        throw std::invalid_argument("El cursor no está ordenado.");
    // A scan in the current order, not a binary search, which also works out each key again.
    const auto found = std::ranges::find_if(
        order(), [&](std::size_t row) { return matchesByPrefix(m_key(fieldsOf(m_records[row])), value); });
    m_current = found == order().end() ? std::nullopt : std::optional(*found);
    return !xeof();
}

void Cursor::xgoTop()
{
    m_current = m_records.empty() ? std::nullopt : std::optional(order().front());
}

void Cursor::xskip()
{
    if (xeof())
        return;
    // The current record is found again in the order, which may have been rebuilt. With keys 1, 2,
    // 3, changing the first to 9 puts it last, and the next skip reaches the end.
    const auto next = std::ranges::find(order(), *m_current) + 1;
    m_current = next == order().end() ? std::nullopt : std::optional(*next);
}

QString Cursor::findAtt(const QString& pattern) const
{
    const auto found = std::ranges::find_if(
        m_fields, [&pattern](const CursorField& field) { return field.name.contains(pattern, Qt::CaseInsensitive); });
    return found == m_fields.end() ? QString() : found->name;
}

bool Cursor::assertAtt(const QString& field, TypeLetter type) const
{
    const auto place = placeOf(field);
    return place && m_fields[*place].type == type;
}

QString plainText(const AnyValue& value, const CursorField& field)
{
    if (const auto* number = std::get_if<Decimal>(&value))
        return number->toString(field.decimals);
    if (const auto* date = std::get_if<Date>(&value))
        return date->isEmpty() ? QString() : date->toLongText();
    if (const auto* instant = std::get_if<DateTime>(&value))
        return instant->isEmpty() ? QString() : instant->toLongText();
    if (const auto* logical = std::get_if<bool>(&value))
        return *logical ? "T" : "F";
    // A record is one line, whatever a memo holds: a line end, of CR and LF or of either, a tab and any other
    // control are a blank each. An accent that followed one has no letter, and rather than join that blank it
    // keeps a place of its own, over a no-break space.
    const QString text = textOf(value);
    if (std::ranges::none_of(text, [](QChar c) { return c < u' '; }))
        return text;
    QString line;
    line.reserve(text.size());
    bool afterControl = false;
    forEachCharacter(text, [&](QStringView character) {
        const bool isControl = character.front() < u' ';
        // The whole code point is tested, because a mark can need two code units.
        if (afterControl && !isControl && QChar::isMark(character.toUcs4().front()))
            line += u'\u00a0';
        line += isControl ? QStringView(u" ") : character;
        afterControl = isControl;
    });
    return line;
}

int plainWidth(const CursorField& field)
{
    switch (field.type) {
    case TypeLetter::Date:
        // The length of dd/mm/yyyy; the field's own width plays no part for dates, date-times and
        // logicals.
        return 10;
    case TypeLetter::DateTime:
        return 19;
    case TypeLetter::Logical:
        return 1;
    default:
        return field.width;
    }
}

bool numbersFitTheirFields(const Cursor& cursor)
{
    // Storing a number rounds its decimals but does not limit its width, so this is where 12345 in
    // a width of 4 shows up, with 5 characters.
    const auto fits = [](const AnyValue& value, const CursorField& field) {
        return field.type != TypeLetter::Number || textOf(value).size() <= field.width;
    };
    return std::ranges::all_of(cursor.storedRecords(), [&](const Cursor::Record& record) {
        return std::ranges::equal(record, cursor.fields(), fits);
    });
}

} // namespace telvoran
