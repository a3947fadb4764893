/*
 * Holds one level of a screen and takes its current entry through loading, validating, writing and
 * deleting. An entry keeps its values as they stand, as last saved, and as stored in the table,
 * which is what an update is given. A column that the level lacks is sought in the record levels
 * below and then above, so a rule can name a column of another level. Validation goes forward from
 * m_validated, and a changed key sends it back to zero. A successful write or delete marks the
 * session's commitPending.
 */
#include "forms/screen/screen_level.h"

#include "forms/screen/maintenance_screen.h"

#include <algorithm>
#include <ranges>
#include <stdexcept>
#include <utility>

namespace telvoran {

namespace {

/// The key columns that the levels above hold, the nearest first: each one's own, and those of its
/// table that it holds as fields.
Columns keysOf(const ScreenLevel* level)
{
    Columns keys;
    for (; level; level = level->above()) {
        keys.push_back(level->field(0).column);
        for (const ScreenField& field : level->definition().fields) {
            // The first field was added just above, so it is left out here. The table names are
            // compared as text, not as pointers.
            const bool heldKey = field.column.isKey && field.column != level->field(0).column
                                 && std::string_view(field.column.tableName) == level->definition().table.name;
            if (heldKey)
                keys.push_back(field.column);
        }
    }
    return keys;
}

// The pointers lead into the definition, which must outlive them. Their order is that of the
// fields and their checks, so in a chain a lookup can use a code that an earlier one supplied.
std::vector<const FieldLookup*> lookupsOf(const LevelDefinition& definition)
{
    std::vector<const FieldLookup*> lookups;
    for (const ScreenField& field : definition.fields) {
        for (const ScreenField::Check& check : field.checks) {
            if (const auto* lookup = std::get_if<FieldLookup>(&check))
                lookups.push_back(lookup);
        }
    }
    return lookups;
}

} // namespace

void ScreenSession::close()
{
    // The flag is set before atClose runs, so a second call, even one made from inside it, does
    // nothing.
    if (!std::exchange(closed, true) && definition.atClose)
        definition.atClose(*header);
}

ScreenLevel::ScreenLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above)
    : m_session(session), m_table(definition, *this, keysOf(above)), m_imposedMode(session.definition.fixedMode),
      m_definition(definition), m_above(above)
{}

// What the rules of a declaration see.

RecordMode ScreenLevel::mode() const
{
    // An imposed mode wins over the entry's state. Without one, both Blank and New count as an
    // insert.
    return m_imposedMode.value_or(entry().state == LevelEntry::State::Stored ? RecordMode::Update : RecordMode::Insert);
}

// Looks in this entry, then in the record levels below, then asks the level above, which searches
// the same way. At the top an unknown column throws.
const Value& ScreenLevel::value(const ColumnInfo& column) const
{
    if (const auto place = placeOf(column))
        return entry().values[*place].value;
    const ScreenLevel* below = levelBelowFor(column);
    return below ? below->value(column) : levelAboveFor(column).value(column);
}

const Value& ScreenLevel::savedValue(const ColumnInfo& column) const
{
    if (const auto place = placeOf(column))
        return entry().saved[*place].value;
    const ScreenLevel* below = levelBelowFor(column);
    return below ? below->savedValue(column) : levelAboveFor(column).savedValue(column);
}

void ScreenLevel::set(const ColumnValue& value)
{
    const auto place = placeOf(value.column);
    if (!place) {
        if (ScreenLevel* below = levelBelowFor(value.column))
            return below->set(value);
        return levelAboveFor(value.column).set(value);
    }
    // Must compare before the value is overwritten. A new key makes all the checks due again, and
    // counts as chosen unless edit() is typing it.
    if (*place == 0 && !sameValue(key(), value.value)) {
        m_validated = 0;
        m_keyChosen = !m_typing;
    }
    ownEntry().values[*place] = value;
}

// Returns false so that a rule or a failing step can end with it. The repaint comes first, so the
// box opens over the record as it now stands.
bool ScreenLevel::refuse(const QString& message)
{
    m_session.repaint();
    context().op.errorBox(message);
    return false;
}

void ScreenLevel::warn(const ScreenWarning& warning)
{
    m_session.repaint();
    context().op.messageBox(warning.text, warning.title, warning.icon);
}

Answer ScreenLevel::ask(const Question& question)
{
    m_session.repaint();
    return context().op.ask(question);
}

// The answer is what the panel leaves in the first argument, so at least one argument must be
// given.
Value ScreenLevel::choose(const QString& panel, Arguments arguments)
{
    return open(panel, std::move(arguments)).front();
}

Arguments ScreenLevel::open(const QString& panel, Arguments arguments)
{
    m_session.repaint();
    context().forms->open(context(), panel, arguments);
    context().forms->setStatus(context(), {});
    return arguments;
}

void ScreenLevel::keepPrompted(ColumnValues values)
{
    // Kept as well as set, because reading the key can overwrite these values; check() then sets
    // them a second time.
    m_prompted = std::move(values);
    for (const ColumnValue& each : m_prompted)
        set(each);
}

void ScreenLevel::reloadBelow()
{
    for (const auto& level : m_below)
        level->reload();
}

void ScreenLevel::raise(const QString& event)
{
    m_session.screen->raise(event);
}

std::optional<ColumnInfo> ScreenLevel::lastEntered() const
{
    return m_session.screen->lastEntered();
}

int ScreenLevel::frontPage() const
{
    return m_session.screen->frontPage();
}

void ScreenLevel::showPage(int page)
{
    m_session.screen->bringPage(page, true);
}

// Fields and levels.

const ScreenField& ScreenLevel::field(int place) const
{
    return m_definition.fields.at(static_cast<std::size_t>(place));
}

bool ScreenLevel::canEnter(int place) const
{
    const ScreenField& candidate = field(place);
    if (candidate.access != ScreenField::Access::Typed || mode() == RecordMode::Display)
        return false;
    // The key stands at place 0, and a fixed one is never typed.
    if (place == 0 && m_definition.fixedKey)
        return false;
    return !candidate.skipped || !candidate.skipped(*this);
}

// Walks backwards: from place 3, if 3 and 2 cannot be entered but 1 can, the result is 1. A
// negative place gives none.
std::optional<int> ScreenLevel::enterableUpTo(int place) const
{
    for (; place >= 0; --place) {
        if (canEnter(place))
            return place;
    }
    return std::nullopt;
}

// A level does not count as above itself.
bool ScreenLevel::isAbove(const ScreenLevel& other) const
{
    return other.m_above && (other.m_above == this || isAbove(*other.m_above));
}

ScreenLevel* ScreenLevel::sibling(int step) const
{
    if (!m_above)
        return nullptr;
    const auto& row = m_above->m_below;
    // The place is signed, so a step before the first level gives -1 and falls to the null below.
    const auto place = std::ranges::find(row, this, &std::unique_ptr<ScreenLevel>::get) - row.begin() + step;
    return place >= 0 && place < std::ssize(row) ? row[static_cast<std::size_t>(place)].get() : nullptr;
}

LevelEntry& ScreenLevel::ownEntry()
{
    // Goes through entry(), so that reading and writing reach the same entry.
    return const_cast<LevelEntry&>(entry());
}

// Covers the lookups' columns as well as the fields. The place also serves for saved, which is a
// copy of values with the same order.
std::optional<std::size_t> ScreenLevel::placeOf(const ColumnInfo& column) const
{
    const ColumnValues& values = entry().values;
    const auto found = std::ranges::find(values, column, &ColumnValue::column);
    if (found == values.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - values.begin());
}

ScreenLevel& ScreenLevel::levelAboveFor(const ColumnInfo& column) const
{
    if (!m_above)
        throw std::logic_error(std::string("The screen does not hold the column ") + column.name);
    return *m_above;
}

ScreenLevel* ScreenLevel::levelBelowFor(const ColumnInfo& column) const
{
    for (const auto& level : m_below) {
        // Such a level is passed over with everything below it.
        if (level->definition().kind != LevelDefinition::Kind::Record)
            continue;
        if (level->placeOf(column))
            return level.get();
        if (ScreenLevel* deeper = level->levelBelowFor(column))
            return deeper;
    }
    return nullptr;
}

// Unlike set(), leaves m_keyChosen as it was.
void ScreenLevel::setKey(const Value& value)
{
    if (!sameValue(key(), value))
        m_validated = 0;
    ownEntry().values.front() = field(0).column.with(value);
}

// Loading.

LevelEntry ScreenLevel::blankEntry() const
{
    // The fields go first and in their order, so a field's place is also its place among the
    // values, and the key is at the front.
    ColumnValues values;
    for (const ScreenField& each : m_definition.fields)
        values.push_back(each.column.with(each.initial));
    // A column that is also a field, or that two lookups give, gets one place only and keeps the
    // value it already has.
    for (const FieldLookup* lookup : lookupsOf(m_definition)) {
        for (const ColumnInfo& column : lookup->gives) {
            if (std::ranges::find(values, column, &ColumnValue::column) == values.end())
                values.push_back(column.with(column.blank()));
        }
    }
    return {LevelEntry::State::Blank, values, values};
}

void ScreenLevel::load(const Row& row)
{
    m_adoptsStoredRow = false;
    ownEntry() = blankEntry();
    ownEntry().state = LevelEntry::State::Stored;
    for (const ColumnInfo& column : m_table.columns()) {
        // stored keeps the row as it was read, apart from later changes to the values, for the
        // update in write().
        ownEntry().stored.push_back({column, row.value(column)});
        set(ownEntry().stored.back());
    }
    // Setting the loaded key above can have marked it as chosen, so the mark is cleared
    // afterwards.
    m_keyChosen = false;
    // The lookups need the codes just set, and afterLoad in turn can use what the lookups brought.
    lookUpAll();
    finishLoading();
}

void ScreenLevel::lookUpAll()
{
    for (const FieldLookup* lookup : lookupsOf(m_definition))
        fillFrom(*lookup, true);
}

// Returns whether a new record was begun. If one is already under way, what was typed in it stays
// and only its key is renewed: with saved key 7, a free key 7 keeps the record, while 8 starts a
// blank one unless the key is fixed.
bool ScreenLevel::beginNew(const Value& freeKey)
{
    const ColumnValue newKey = field(0).column.with(freeKey);
    const bool isBegun =
        entry().state == LevelEntry::State::New && (m_definition.fixedKey || sameValue(savedKey(), freeKey));
    if (!isBegun) {
        m_adoptsStoredRow = false;
        ownEntry() = blankEntry();
    }
    ownEntry().state = LevelEntry::State::New;
    // Both copies take the key, so that it does not look changed.
    ownEntry().values.front() = ownEntry().saved.front() = newKey;
    if (!isBegun)
        finishLoading();
    return !isBegun;
}

void ScreenLevel::finishLoading()
{
    if (m_definition.afterLoad)
        m_definition.afterLoad(*this);
    // Copied after afterLoad, so what that sets belongs to the saved state. The levels below
    // reload last, when this record is complete.
    ownEntry().saved = entry().values;
    reloadBelow();
}

// Without a row and without blankIfMissing the record keeps its values, and the caller decides by
// the status.
DataStatus ScreenLevel::fillFrom(const FieldLookup& lookup, bool blankIfMissing)
{
    // A lookup that gives nothing still asks for its key column, to learn whether the row exists.
    const Columns wanted = lookup.gives.empty() ? Columns{lookup.in} : lookup.gives;
    const Row row = context().db.find({lookup.in.with(value(*lookup.by))}, wanted, OnLock::Report);
    if (row || blankIfMissing) {
        for (const ColumnInfo& column : lookup.gives)
            set({column, row.value(column)});
    }
    return row.status();
}

// Validating and writing.

void ScreenLevel::edit(int place, const Value& value)
{
    // While this is set, set() does not take a changed key for a chosen one.
    m_typing = true;
    set(field(place).column.with(value));
    m_typing = false;
    rewindTo(place);
}

void ScreenLevel::editChosen(int place, const Value& value)
{
    // Must be worked out before edit(), which overwrites the key.
    const bool movesKey = place == 0 && !sameValue(key(), value);
    edit(place, value);
    if (movesKey)
        m_keyChosen = true;
}

// Resumes where the last call stopped. With m_validated 2 and end 5, if place 4 refuses, 4 is
// returned and the next call begins there; 2 and 3 are not checked again unless something rewinds.
// An end below m_validated checks nothing and lowers it.
ScreenLevel::Refusal ScreenLevel::validateUpTo(int end)
{
    for (int place = m_validated; place < end; ++place) {
        if (!check(place)) {
            m_validated = place;
            return place;
        }
    }
    m_validated = end;
    return std::nullopt;
}

bool ScreenLevel::check(int place)
{
    if (place == 0) {
        // Taken out before the key is read, so the values serve once and are dropped if the read
        // refuses.
        const ColumnValues prompted = std::exchange(m_prompted, {});
        if (!readKey())
            return false;
        for (const ColumnValue& each : prompted)
            set(each);
    }

    const auto passes = [this](const ScreenField::Check& check) {
        if (const auto* rule = std::get_if<ScreenRule>(&check))
            return (*rule)(*this);
        const auto& lookup = std::get<FieldLookup>(check);
        // For an optional lookup of "Moneda", an empty code blanks the given columns and passes,
        // while a code without a row is refused by name. A lookup with no entity passes whatever
        // the status.
        const bool needsNoRow =
            lookup.entity.isEmpty() || (lookup.optional && isEmpty(value(lookup.optionalWith.value_or(*lookup.by))));
        const DataStatus status = fillFrom(lookup, needsNoRow);
        if (status == DataStatus::Ok || needsNoRow)
            return true;
        return status == DataStatus::NoRow ? refuse(QString("No existe \"%1\"..").arg(lookup.entity)) : report(status);
    };
    // Stops at the first check that refuses, so a later check can count on the earlier ones.
    return std::ranges::all_of(field(place).checks, passes);
}

ScreenLevel::Refusal ScreenLevel::complete()
{
    if (const Refusal refusal = validateUpTo(fieldCount()))
        return refusal;
    // An empty result means written. fieldCount(), one past the last place, means that the fields
    // passed but the write did not.
    return write() ? Refusal() : fieldCount();
}

bool ScreenLevel::write()
{
    if (m_definition.beforeWrite && !m_definition.beforeWrite(*this))
        return false;

    // The exchange uses the mark up: the first write goes over the existing row with updateAll(),
    // and a later one does not unless it is marked again.
    if (mode() == RecordMode::Insert && std::exchange(m_adoptsStoredRow, false)) {
        if (const Outcome outcome = m_table.updateAll(); !outcome)
            return report(outcome.status);
    } else if (mode() == RecordMode::Insert) {
        // Every failed insert is told as the duplicate that it nearly always is. A row that another
        // holds is none, though: the record stays as it was typed, to be tried again.
        if (const Outcome outcome = m_table.insert(); outcome.status == DataStatus::Locked) {
            return refuse(alreadyStoredMessage);
        } else if (!outcome) {
            insertRefused();
            return refuse(alreadyStoredMessage);
        }
    } else if (const Outcome outcome = m_table.update(entry().stored); !outcome) {
        return report(outcome.status);
    }

    m_session.commitPending = true;
    if (m_definition.afterWrite)
        m_definition.afterWrite(*this);
    // Comes after afterWrite, which can therefore still compare a value with its saved one, and
    // whose own changes are taken into the copies.
    ownEntry().saved = ownEntry().stored = entry().values;
    return true;
}

// Returns false whatever the status, so that callers can return it directly.
bool ScreenLevel::report(DataStatus status)
{
    switch (status) {
    case DataStatus::Locked:
        return refuse(heldByAnotherMessage);
    case DataStatus::NoRow:
        return refuse("No se encontró el registro");
    case DataStatus::Duplicate:
        return refuse(alreadyStoredMessage);
    // These end without a box.
    case DataStatus::Ok:
    case DataStatus::Interrupted:
    case DataStatus::Refused:
        break;
    }
    return false;
}

bool ScreenLevel::confirmed(const QString& question)
{
    m_session.repaint();
    return confirms(context().op, question);
}

// Deleting.

Deletion ScreenLevel::remove()
{
    const auto fixedMode = m_session.definition.fixedMode;
    // A screen of fixed mode deletes only if that mode is Delete; otherwise a record not yet
    // inserted has nothing to delete.
    if (fixedMode ? fixedMode != RecordMode::Delete : mode() == RecordMode::Insert)
        return Deletion::NothingToDelete;
    if (m_definition.beforeDelete && !m_definition.beforeDelete(*this))
        return Deletion::Stopped;

    // Imposed before the row is loaded, so rules and hooks that run during the deletion see Delete
    // as the mode. beforeDelete ran earlier, under the previous one.
    m_imposedMode = RecordMode::Delete;
    const Deletion deletion = deleteIfAllowed();
    // After a stop, a screen of fixed mode goes on in Update. Without a fixed mode, any outcome
    // but Done lifts the imposed mode, and mode() follows the entry again. After Done it stays
    // Delete.
    if (deletion == Deletion::Stopped && fixedMode)
        m_imposedMode = RecordMode::Update;
    else if (deletion != Deletion::Done)
        m_imposedMode = fixedMode;
    return deletion;
}

Deletion ScreenLevel::deleteIfAllowed()
{
    // Read before anything is asked, so a row that has vanished or is held by another ends the
    // deletion without a question.
    const Row row = m_table.readForUpdate();
    if (row.status() == DataStatus::NoRow)
        return Deletion::Vanished;
    if (!row) {
        report(row.status());
        return row.status() == DataStatus::Locked ? Deletion::Locked : Deletion::Stopped;
    }
    if (!m_definition.refusesDelete.isEmpty()) {
        refuse(m_definition.refusesDelete);
        if (m_definition.refusedDeleteShowsStored)
            load(row);
        return Deletion::Stopped;
    }
    // The guards and the question come after this, so the user decides over the row as it is
    // stored, not as it was typed.
    load(row);

    if (const DeleteGuard* guard = m_table.objectingGuard()) {
        // The "%1" has always been shown as it stands.
        refuse("Eliminación no válida, hay información en %1" + guard->caption);
        return Deletion::Stopped;
    }
    if (!confirmed(m_definition.deleteQuestion))
        return Deletion::Stopped;

    // Rows below go before the record itself, by default from the last level to the first. The
    // first level that fails stops the rest.
    const auto empties = [](const std::unique_ptr<ScreenLevel>& level) { return level->removeWithRecordAbove(); };
    const bool emptied = m_definition.deletesGridsInFocusOrder
                             ? std::ranges::all_of(m_below, empties)
                             : std::ranges::all_of(m_below | std::views::reverse, empties);
    // Done even after a failure, since some rows may already be gone.
    reloadBelow();
    if (!emptied)
        return Deletion::Stopped;
    // The rows below may have been committed one by one, which lets another workstation take the record.
    if (!m_below.empty()) {
        // Tries until the row is no longer locked, with a box at each pass. Any other failure
        // leaves the loop and shows up in deleteRow().
        while (m_table.readForUpdate().status() == DataStatus::Locked)
            refuse(QString("%1   reservado por otro").arg(m_definition.table.name));
    }
    if (const DataStatus status = deleteRow(); status != DataStatus::Ok) {
        report(status);
        return Deletion::Stopped;
    }
    return Deletion::Done;
}

DataStatus ScreenLevel::deleteRow()
{
    const Outcome outcome = m_table.remove();
    // afterDelete runs only once the row is gone; a failure leaves commitPending as it was, and
    // the caller reports the status.
    if (outcome) {
        m_session.commitPending = true;
        if (m_definition.afterDelete)
            m_definition.afterDelete(*this);
    }
    return outcome.status;
}

} // namespace telvoran
