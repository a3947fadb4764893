#include "forms/mask.h"

#include "platform/values/text.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace telvoran {

namespace {

// Views, which need no construction: a mask may be made while other files' constants are.
constexpr QStringView shortDatePicture = u"99/99/99";
constexpr QStringView longDatePicture = u"99/99/9999";
constexpr QStringView dateTimePicture = u"99/99/99 99:99";

bool consistsOf(const QString& text, QStringView characters)
{
    return std::ranges::all_of(text, [&](QChar character) { return characters.contains(character); });
}

/// Letter by letter, so that the text never grows as it would with "ß".
QString inCapitals(QString text)
{
    for (QChar& letter : text)
        letter = letter.toUpper();
    return text;
}

/// Lays the digits into the picture from the right. A separator shows only between two digits.
QString grouped(QString digits, const QString& picture)
{
    QString shown;
    for (auto place = picture.crbegin(); place != picture.crend() && !digits.isEmpty(); ++place) {
        if (*place == u'9') {
            shown.prepend(digits.back());
            digits.chop(1);
        } else {
            shown.prepend(*place);
        }
    }
    return digits + shown;
}

/// A one-line field's text: each line end, of CR and LF or of either, and each tab, a blank, as a paste
/// of several lines or of a sheet's cells comes.
QString onOneLine(const QString& text)
{
    const auto endsLine = [](QChar c) {
        return c == u'\r' || c == u'\n' || c == u'\t' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    };
    if (std::ranges::none_of(text, endsLine))
        return text;
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    std::replace_if(line.begin(), line.end(), endsLine, u' ');
    return line;
}

/// "U+200B"
QString codeName(char32_t code)
{
    return "U+" + QString("%1").arg(static_cast<uint>(code), 4, 16, QChar(u'0')).toUpper();
}

/// A code that a reader of one line cannot see, which would hide that two texts differ.
bool isInvisible(char32_t code)
{
    return code == 0xad || code == 0x180e || code == 0x200b || (code >= 0x2060 && code <= 0x2064)
           || (code >= 0x206a && code <= 0x206f) || code == 0xfeff || (code >= 0xfff9 && code <= 0xfffb)
           || code == 0xe0001 || (code >= 0xe0020 && code <= 0xe007f);
}

/// A code that turns what follows it around, or ties it to one direction: the line shows other than what
/// it holds.
bool isDirectionControl(char32_t code)
{
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e)
           || (code >= 0x2066 && code <= 0x2069);
}

/// One code of a text that a field cannot hold, and why, with its place among the characters.
struct Fault {
    char32_t code;
    QString why;
};

/// The codes of a text that a field cannot hold, in their order. No stored text holds a NUL, which a database
/// takes for the end of the text, another control or a code that is no character; a one-line field holds no
/// invisible code, no direction control and no accent without a letter under it either, which its line cannot
/// show as they are. Each code is judged, also one that joins the character of another.
std::vector<Fault> faultsOf(const QString& text, bool isOneLine)
{
    std::vector<Fault> faults;
    qsizetype place = 0;
    forEachCharacter(text, [&](QStringView character) {
        ++place;
        const QList<uint> codes = character.toUcs4();
        // The tags of a flag of a country's part follow the black flag; anywhere else nobody sees them.
        const bool isTaggedFlag = codes.front() == 0x1f3f4;
        for (qsizetype at = 0; at < codes.size(); ++at) {
            const char32_t code = codes[at];
            QString why;
            const bool isLineEnd =
                code == u'\r' || code == u'\n' || code == u'\t' || code == 0x85 || code == 0x2028 || code == 0x2029;
            if (isLineEnd)
                continue;
            if (code == 0)
                why = QString("El texto tiene un carácter nulo en el lugar %1, que no se puede guardar.").arg(place);
            else if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
                why = QString("El texto tiene un carácter de control (%1) en el lugar %2, que no se puede guardar.")
                          .arg(codeName(code))
                          .arg(place);
            else if ((code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe)
                why = QString("El texto tiene un código que no es un carácter (%1) en el lugar %2.")
                          .arg(codeName(code))
                          .arg(place);
            else if (isOneLine && isDirectionControl(code))
                why = QString("El texto tiene un control de dirección (%1) en el lugar %2, que el campo no admite.")
                          .arg(codeName(code))
                          .arg(place);
            else if (isOneLine && isInvisible(code) && !(isTaggedFlag && code >= 0xe0020))
                why = QString("El texto tiene un carácter invisible (%1) en el lugar %2, que el campo no admite.")
                          .arg(codeName(code))
                          .arg(place);
            else if (isOneLine && at == 0 && QChar::isMark(code))
                why = QString("El texto tiene un acento en el lugar %1 que no está sobre ninguna letra.").arg(place);
            if (!why.isEmpty())
                faults.push_back({code, why});
        }
    });
    return faults;
}

/// The first fault of a text that the text before the edit did not have already, code for code; nothing
/// when each was there before.
std::optional<Fault> newFault(const std::vector<Fault>& faults, const std::vector<Fault>& before)
{
    std::vector<char32_t> held;
    for (const Fault& fault : before)
        held.push_back(fault.code);
    for (const Fault& fault : faults) {
        const auto found = std::ranges::find(held, fault.code);
        if (found == held.end())
            return fault;
        held.erase(found);
    }
    return std::nullopt;
}

/// Whether `after` is `before` with some of its codes taken out at one place, as a deletion leaves it.
bool isDeletion(const QString& before, const QString& after)
{
    if (after.size() >= before.size())
        return false;
    const auto common = std::ranges::mismatch(before, after).in2 - after.begin();
    return before.endsWith(QStringView(after).sliced(common));
}

/// What makes a character of several code points, for the operator: a flag or an emoji, or a letter with an
/// accent that has no composed form with it.
QString whatTakesMorePlaces(const QString& text)
{
    bool isEmoji = false;
    bool isAccented = false;
    forEachCharacter(text, [&](QStringView character) {
        if (codePointCount(character) < 2)
            return;
        const char32_t first = QStringView(character).toUcs4().front();
        const bool emoji = QChar::requiresSurrogates(first) || QChar::category(first) == QChar::Symbol_Other
                           || character.contains(u'\u20e3') || character.contains(u'\ufe0f');
        (emoji ? isEmoji : isAccented) = true;
    });
    if (isEmoji && isAccented)
        return " (una bandera, un emoji compuesto o una letra con un acento que no se compone con ella ocupa más de "
               "uno)";
    if (isAccented)
        return " (una letra con un acento que no se compone con ella ocupa más de uno)";
    return isEmoji ? " (una bandera o un emoji compuesto ocupa más de uno)" : "";
}

} // namespace

Mask::Mask(const char* picture) : Mask(fromPicture(QString::fromLatin1(picture))) {}

Mask Mask::fromPicture(const QString& picture)
{
    Mask mask(Kind::Text, static_cast<int>(picture.size()));
    if (picture == shortDatePicture || picture == longDatePicture || picture == dateTimePicture) {
        mask.m_kind = picture == dateTimePicture ? Kind::DateTime : Kind::Date;
        mask.m_picture = picture;
    } else if (picture.startsWith(u'9') && consistsOf(picture, u"9,. ")) {
        mask.m_kind = Kind::Number;
        mask.m_picture = picture.section(u'.', 0, 0);
        mask.m_decimals = static_cast<int>(picture.section(u'.', 1).size());
    } else if (picture.isEmpty() || !consistsOf(picture, u"X")) {
        throw std::invalid_argument("Not a picture: " + picture.toStdString());
    }
    return mask;
}

Mask Mask::of(const ColumnInfo& column)
{
    if (column.picture)
        return fromPicture(QString::fromLatin1(column.picture));
    switch (column.type) {
    case ColumnType::Text:
        return text(column.width);
    case ColumnType::LongText:
        return memo(column.width);
    case ColumnType::Date:
        return fromPicture(shortDatePicture.toString());
    case ColumnType::DateTime:
        return fromPicture(dateTimePicture.toString());
    case ColumnType::Integer:
    case ColumnType::Number:
        break;
    }
    const QString whole(std::max(1, column.width - column.decimals), u'9');
    return fromPicture(column.decimals == 0 ? whole : whole + u'.' + QString(column.decimals, u'9'));
}

Mask Mask::text(int width)
{
    return {Kind::Text, width};
}

Mask Mask::memo(int limit)
{
    return {Kind::Memo, limit};
}

Mask Mask::list(std::vector<Choice> choices)
{
    Mask mask(Kind::List, 0);
    for (const Choice& choice : choices)
        mask.m_width = std::max(mask.m_width, static_cast<int>(choice.label.size()));
    mask.m_choices = std::move(choices);
    return mask;
}

Mask Mask::check(Value ticked, Value unticked)
{
    Mask mask = list({{std::move(ticked), "Sí"}, {std::move(unticked), "No"}});
    mask.m_kind = Kind::Check;
    return mask;
}

Mask Mask::capitals() const
{
    Mask mask = *this;
    mask.m_capitals = true;
    return mask;
}

Mask Mask::digitsOnly() const
{
    Mask mask = *this;
    mask.m_signed = false;
    return mask;
}

Mask Mask::blankAtZero() const
{
    Mask mask = *this;
    mask.m_blankAtZero = true;
    return mask;
}

std::optional<int> Mask::choiceOf(const Value& value) const
{
    const auto found = std::ranges::find_if(m_choices, [&](const Choice& c) { return sameValue(c.value, value); });
    if (found == m_choices.end())
        return std::nullopt;
    return static_cast<int>(found - m_choices.begin());
}

Value Mask::blank() const
{
    switch (m_kind) {
    case Kind::Number:
        return Decimal();
    case Kind::Date:
        return Date();
    case Kind::DateTime:
        return DateTime();
    case Kind::Check:
        return m_choices.back().value;
    case Kind::List:
        if (!m_choices.empty() && std::holds_alternative<Decimal>(m_choices.front().value))
            return Decimal();
        break;
    case Kind::Text:
    case Kind::Memo:
        break;
    }
    return QString();
}

QString Mask::format(const Value& value) const
{
    if (m_blankAtZero && m_kind == Kind::Number && std::get<Decimal>(value) == 0)
        return {};
    return formatForTyping(value);
}

QString Mask::formatForTyping(const Value& value) const
{
    switch (m_kind) {
    case Kind::Number:
        return formatNumber(std::get<Decimal>(value));
    case Kind::Date: {
        const Date date = std::get<Date>(value);
        if (date.isEmpty())
            return {};
        return m_picture == longDatePicture ? date.toLongText() : date.toText();
    }
    case Kind::DateTime:
        return isEmpty(value) ? QString() : std::get<DateTime>(value).toText().left(m_width);
    case Kind::List:
    case Kind::Check: {
        const auto place = choiceOf(value);
        return place ? m_choices[static_cast<std::size_t>(*place)].label : QString();
    }
    case Kind::Text:
    case Kind::Memo:
        break;
    }
    const QString text = trimRight(toText(value));
    return m_capitals ? inCapitals(text) : text;
}

QString Mask::formatNumber(const Decimal& number) const
{
    const Decimal rounded = number.rounded(m_decimals);
    const QString plain = rounded.abs().toString(m_decimals);
    const QString whole = plain.section(u'.', 0, 0);
    return (rounded < 0 ? "-" : "") + grouped(whole, m_picture) + plain.mid(whole.size());
}

std::optional<QString> Mask::typed(const QString& text, const QString& before) const
{
    switch (m_kind) {
    case Kind::Number:
        return typedNumber(text);
    case Kind::Date:
    case Kind::DateTime:
        return typedDate(text);
    case Kind::List:
    case Kind::Check:
        return text;
    case Kind::Text:
    case Kind::Memo:
        break;
    }
    if (!whyRefused(text, before).isEmpty())
        return std::nullopt;
    const bool isOneLine = m_kind == Kind::Text;
    // The column holds the composed text, counted as the database counts it.
    const QString whole = composed(isOneLine ? onOneLine(text) : text);
    return m_capitals ? inCapitals(whole) : whole;
}

QString Mask::whyRefused(const QString& text, const QString& before) const
{
    const bool isOneLine = m_kind == Kind::Text;
    if (!isOneLine && m_kind != Kind::Memo)
        return {};
    // A text that another program stored, or an earlier version took, stays editable: what takes nothing
    // away from what the field would refuse is taken, and so is any deletion.
    if (isDeletion(before, text))
        return {};
    if (const auto fault = newFault(faultsOf(text, isOneLine), faultsOf(before, isOneLine)))
        return fault->why;
    const auto placesOf = [isOneLine](const QString& shown) {
        return codePointCount(composed(isOneLine ? onOneLine(shown) : shown));
    };
    const QString whole = composed(isOneLine ? onOneLine(text) : text);
    const qsizetype places = codePointCount(whole);
    if (places <= m_width || places <= placesOf(before))
        return {};
    // A text of fewer characters than places is refused for the characters that take several.
    const QString why = characterCount(whole) <= m_width ? whatTakesMorePlaces(whole) : "";
    const QString admits =
        m_width == 1 ? QString("El campo admite 1 carácter") : QString("El campo admite %1 caracteres").arg(m_width);
    return QString("%1 y el texto ocuparía %2%3.").arg(admits).arg(places).arg(why);
}

std::optional<QString> Mask::typedNumber(QString text) const
{
    static const QRegularExpression number(QRegularExpression::anchoredPattern("(-?[0-9]*)(?:\\.([0-9]*))?"));

    text.remove(u',').remove(u' ');
    const auto parts = number.match(text);
    const bool fits =
        parts.hasMatch() && parts.capturedLength(1) <= m_picture.count(u'9') && parts.capturedLength(2) <= m_decimals;
    if (!fits || (m_decimals == 0 && text.contains(u'.')) || (!m_signed && text.startsWith(u'-')))
        return std::nullopt;
    return text;
}

std::optional<QString> Mask::typedDate(const QString& text) const
{
    QString result;
    qsizetype place = 0;
    for (const QChar character : text) {
        const bool atSeparator = place < m_picture.size() && m_picture[place] != u'9';
        if (isDigit(character)) {
            if (atSeparator)
                result += m_picture[place++];
            if (place++ >= m_picture.size())
                return std::nullopt;
            result += character;
            continue;
        }
        // A separator may come early, as in 1/2/26.
        while (place < m_picture.size() && m_picture[place] == u'9')
            ++place;
        if (place >= m_picture.size() || !QStringView(u"/-.: ").contains(character))
            return std::nullopt;
        result += m_picture[place++];
    }
    return result;
}

std::optional<Value> Mask::parse(const QString& text, const QString& before) const
{
    const auto accepted = typed(trimRight(text), before);
    if (!accepted)
        return std::nullopt;

    switch (m_kind) {
    case Kind::Number:
        return Decimal::parse(*accepted).value_or(Decimal());
    case Kind::Date:
    case Kind::DateTime:
        return parseDate(*accepted);
    case Kind::List:
    case Kind::Check:
        for (const Choice& choice : m_choices) {
            if (sameText(choice.label, text) || sameText(toText(choice.value), text))
                return choice.value;
        }
        return std::nullopt;
    case Kind::Text:
    case Kind::Memo:
        break;
    }
    return *accepted;
}

std::optional<Value> Mask::parseDate(const QString& text) const
{
    if (std::ranges::none_of(text, isDigit))
        return blank();

    const QString day = text.section(u' ', 0, 0);
    const Date date = Date::fromText(day);
    // "01/07/202" is a date left half typed, not one of the third century.
    const bool hasWholeYear = day.section(u'/', -1).size() % 2 == 0;
    const QString time = text.section(u' ', 1);
    const int hours = time.section(u':', 0, 0).toInt();
    const int minutes = time.section(u':', 1).toInt();
    if (date.isEmpty() || !hasWholeYear || hours > 23 || minutes > 59)
        return std::nullopt;
    if (m_kind == Kind::Date)
        return date;
    return DateTime{date, std::chrono::hours(hours) + std::chrono::minutes(minutes)};
}

} // namespace telvoran
