#include "forms/screen/record_level.h"

#include <algorithm>

namespace telvoran {

RecordLevel::RecordLevel(ScreenSession& session, const LevelDefinition& definition, ScreenLevel* above)
    : ScreenLevel(session, definition, above), m_entry(blankEntry())
{}

void RecordLevel::enter()
{
    ScreenLevel::enter();
    if (m_inserted)
        clear();
}

void RecordLevel::reload()
{
    const Value blankKey = field(0).column.blank();
    const auto shows = [this, &blankKey] {
        if (!definition().opensOnBlankKey)
            return show(Browse::LowestFrom, blankKey);
        setKey(blankKey);
        const Row row = m_table.read();
        if (row)
            load(row);
        return static_cast<bool>(row);
    };
    if (definition().proposedKey || (above() && above()->isBlank()))
        return clear();
    // A key that the caller fixes is the only record that the level ever shows.
    if (definition().fixedKey)
        return showFixedKey();
    if (!shows())
        clear();
}

void RecordLevel::edit(int place, const Value& value)
{
    ScreenLevel::edit(place, value);
    if (place > 0 && !sameValue(value, savedValue(field(place).column)))
        m_unsaved = true;
}

ScreenLevel::Refusal RecordLevel::complete()
{
    const Refusal refusal = ScreenLevel::complete();
    if (!refusal) {
        m_unsaved = false;
        m_inserted = mode() == RecordMode::Insert;
    }
    return refusal;
}

Deletion RecordLevel::remove()
{
    applyFixedKey();
    const Deletion deletion = ScreenLevel::remove();
    if (deletion != Deletion::NothingToDelete)
        m_validated = 0;
    if (deletion == Deletion::Vanished && m_session.definition.fixedMode) {
        report(DataStatus::NoRow);
    } else if (deletion == Deletion::Vanished) {
        // A key typed over the record on screen, or a record that another has deleted meanwhile: no
        // other record may take its place, so the key becomes a new record.
        beginNew(key());
        m_unsaved = false;
    }
    return deletion;
}

void RecordLevel::moveOnAfterDelete()
{
    m_imposedMode = m_session.definition.fixedMode;
    if (definition().fixedKey || !show(Browse::Above, key()))
        clear();
}

void RecordLevel::showFixedKey()
{
    applyFixedKey();
    readAgain();
}

void RecordLevel::readAgain()
{
    const Row row = m_table.read();
    if (row)
        return load(row);
    const Value kept = key();
    m_entry = blankEntry();
    m_unsaved = m_inserted = m_keepsTyped = false;
    setKey(kept);
    lookUpAll();
    reloadBelow();
}

void RecordLevel::navigate(Browse direction)
{
    if ((definition().fixedKey && !definition().browsesPastFixedKey) || !mayDiscard())
        return;
    const bool fromHere = direction == Browse::Above || direction == Browse::Below;
    show(direction, fromHere ? key() : field(0).column.blank());
}

void RecordLevel::select()
{
    if (definition().fixedKey || definition().selectPanel.isEmpty())
        return;
    // The panel is given the keys of the levels above too, and hands back the level's own in its place;
    // what follows it are the panel's further parameters, such as a product panel's module.
    Arguments keys;
    for (const ScreenLevel* level = above(); level; level = level->above())
        keys.push_back(level->value(level->field(0).column));
    std::ranges::reverse(keys);
    keys.push_back(key());
    const std::size_t own = keys.size() - 1;
    setKey(open(definition().selectPanel, keys).at(own));
    show(Browse::LowestFrom, key());
}

bool RecordLevel::readKey()
{
    applyFixedKey();
    if (definition().proposedKey && entry().state != LevelEntry::State::Stored && isEmpty(key()))
        setKey(definition().proposedKey(*this));
    const Row row = m_table.readForUpdate();
    const auto fixedMode = m_session.definition.fixedMode;
    const bool isChosen = std::exchange(m_keyChosen, false);

    if (row.status() == DataStatus::NoRow && fixedMode.value_or(RecordMode::Insert) == RecordMode::Insert) {
        if (std::exchange(m_keepsTyped, false)) {
            ownEntry().state = LevelEntry::State::New;
            ownEntry().saved.front() = entry().values.front();
            return true;
        }
        // A typed key without a row drops the edits unasked; one that a panel or a command put there, such
        // as the empty key of a panel that listed nothing, is asked about as a stored key is.
        const bool dropsEdits = !(entry().state == LevelEntry::State::New && sameValue(savedKey(), key()));
        if (isChosen && dropsEdits && !mayDiscard())
            return keepEdits();
        if (beginNew(key()))
            m_unsaved = false;
        return true;
    }
    if (!row)
        return report(row.status());
    if (fixedMode == RecordMode::Insert)
        return refuse(alreadyStoredMessage);

    if (mayDiscard()) {
        load(row);
        return true;
    }
    return keepEdits();
}

bool RecordLevel::keepEdits()
{
    // The user keeps the edits: the key goes back to the record that they belong to, and passes, so
    // that a confirm writes them there. Edits of a record that was only reached by navigation past a
    // fixed key can stay on show, and are never written.
    const bool mayBeWritten = !definition().fixedKey || sameValue(key(), savedKey());
    setKey(savedKey());
    return mayBeWritten;
}

void RecordLevel::load(const Row& row)
{
    m_unsaved = m_inserted = m_keepsTyped = false;
    ScreenLevel::load(row);
}

void RecordLevel::insertRefused()
{
    m_insertRefused = true;
    m_validated = 0;
    // A screen that reads the key again at once shows the winner's record in place of the typing.
    if (definition().rereadsRefusedInsert)
        m_unsaved = false;
    else
        m_keepsTyped = true;
}

void RecordLevel::applyFixedKey()
{
    if (definition().fixedKey)
        setKey(definition().fixedKey(*this));
}

void RecordLevel::clear()
{
    m_entry = blankEntry();
    m_unsaved = m_inserted = m_keepsTyped = false;
    if (definition().proposedKey)
        beginNew(definition().proposedKey(*this));
    else
        reloadBelow();
}

bool RecordLevel::show(Browse direction, const Value& from)
{
    const Row row = m_table.browse(direction, from);
    if (row)
        load(row);
    return static_cast<bool>(row);
}

std::vector<RecordLevel*> RecordLevel::recordsFromHereDown()
{
    std::vector<RecordLevel*> levels{this};
    for (const auto& level : below()) {
        if (auto* record = dynamic_cast<RecordLevel*>(level.get()))
            std::ranges::copy(record->recordsFromHereDown(), std::back_inserter(levels));
    }
    return levels;
}

/// The edits count as dropped only once another record is loaded over them: a move that finds none
/// leaves them unsaved, to be asked about again.
bool RecordLevel::mayDiscard()
{
    return std::ranges::none_of(recordsFromHereDown(), &RecordLevel::m_unsaved) || discardConfirmed();
}

} // namespace telvoran
