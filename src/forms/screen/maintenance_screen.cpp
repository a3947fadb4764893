/*
 * Drives a maintenance screen: it keeps the current level, the focused field or page button and
 * the front page, and turns commands, typing and events into moves between them. Moves to another
 * level go through `reach` and `switchTo`, which complete the levels on the way down and commit on
 * the return to the header. Within a level, `land` and `advance` check the fields that are passed
 * and `settleOn` places the focus. Refusals come back through `passed`, which may move the focus,
 * change the level or close the screen, so callers stop when it returns false and look at
 * `isClosed` after a switch.
 */
#include "forms/screen/maintenance_screen.h"

#include <algorithm>
#include <stdexcept>

namespace telvoran {

MaintenanceScreen::MaintenanceScreen(Context& ctx, ScreenDefinition definition)
    : m_definition(completed(std::move(definition))), m_session{ctx, m_definition}
{
    // The levels are built from the member, not from the argument, which has been moved from by
    // now.
    m_header = makeLevel(m_definition.header, nullptr);
    m_level = m_session.header = m_header.get();
    m_session.screen = this;
    m_lastOnPage.resize(m_definition.layout.pages().size());
}

// Builds a level and, by recursion, all those below it. Each is handed to its upper level, while
// `m_levels` keeps plain pointers for searching.
std::unique_ptr<ScreenLevel> MaintenanceScreen::makeLevel(const LevelDefinition& definition, ScreenLevel* above)
{
    std::unique_ptr<ScreenLevel> level;
    if (definition.kind == LevelDefinition::Kind::Grid)
        level = std::make_unique<GridLevel>(m_session, definition, above);
    else
        level = std::make_unique<RecordLevel>(m_session, definition, above);
    // Added before the lower levels are made, so `find` meets an upper level before those below
    // it.
    m_levels.push_back(level.get());
    for (const LevelDefinition& lower : definition.below)
        level->addBelow(makeLevel(lower, level.get()));
    return level;
}

// What the user does.

void MaintenanceScreen::open()
{
    if (m_definition.start && !m_definition.start(*m_header))
        return m_session.close();
    m_session.hasStarted = true;

    if (m_definition.fixedMode == RecordMode::Delete) {
        // Whatever the outcome, the screen has no more to do, unless the record was locked.
        if (remove() != Deletion::Locked)
            return m_session.close();
        // The screen stays, so that the delete can be tried again.
        for (int field = m_level->fieldCount() - 1; field >= 0; --field) {
            if (m_level->canEnter(field))
                m_field = field;
        }
        return;
    }

    if (!m_definition.header.fixedKey)
        m_header->reload();
    else if (mode() == RecordMode::Display)
        record()->showFixedKey();
    // A screen that only displays gets no focus, so no field is checked and nothing is written.
    if (mode() == RecordMode::Display)
        return;
    land(0);
    // A header that takes no input is checked and written as the focus passes on to its first grid.
    if (!m_field && !isClosed() && !m_header->below().empty())
        goTo(*m_header->below().front());
}

void MaintenanceScreen::focus(const ColumnInfo& column, std::optional<int> row)
{
    const auto [target, field] = find(column);
    // The order matters: `reach` comes last because it may write the levels on its way, which must
    // not happen for a move that is not allowed.
    if (!isEnabled(ScreenCommand::NextField) || isLeavingIncomplete() || !reach(*target))
        return;
    // By now the current level is the target, so the row is moved in the right grid. For a record
    // level the row is ignored.
    if (row && grid() && !passed(grid()->moveTo(*row)))
        return;
    land(field);
}

void MaintenanceScreen::showPage(int page)
{
    // Turning back returns to the field last used on that page, while turning forward starts at
    // the first that takes the focus.
    bringPage(page, page < m_frontPage);
}

void MaintenanceScreen::bringPage(int page, bool backToLast)
{
    const auto pages = m_definition.layout.pages();
    if (page < 0 || page >= std::ssize(pages) || isLeavingIncomplete())
        return;
    // Where the focus may not move, as in display mode, the page is simply turned and nothing is
    // checked.
    if (!isEnabled(ScreenCommand::NextField)) {
        m_frontPage = page;
        return;
    }

    const Columns columns = pages[static_cast<std::size_t>(page)]->columns();
    std::optional<ColumnInfo> target = backToLast ? m_lastOnPage[static_cast<std::size_t>(page)] : std::nullopt;
    if (!target)
        target = firstTakingFocus(page);
    if (target) {
        const auto [level, field] = find(*target);
        if (!reach(*level))
            return;
        if (grid())
            grid()->reload();
        return land(field);
    }

    // The fields of a page that takes no input are checked as the focus passes them, onto its button.
    if (!columns.empty()) {
        const auto [level, field] = find(columns.back());
        // The bound is one past the page's last column, so that this column is checked too.
        if (!reach(*level) || !passed(m_level->validateUpTo(field + 1)))
            return;
    }
    m_frontPage = page;
    const QStringList buttons = pages[static_cast<std::size_t>(page)]->buttons();
    // The button's name must be among the events, since the result is dereferenced at once. The
    // pointer stays good as long as the definition's events are not changed.
    if (!buttons.empty())
        m_button = &*std::ranges::find(m_definition.events, buttons.front(), &ScreenEvent::name);
}

std::optional<ColumnInfo> MaintenanceScreen::firstTakingFocus(int page) const
{
    const Columns columns = m_definition.layout.pages().at(static_cast<std::size_t>(page))->columns();
    const auto takesFocus = [this](const ColumnInfo& column) {
        const Place place = placeOf(column);
        // A column of a grid counts without being asked whether it can be entered at the moment.
        return place.level.definition().kind == LevelDefinition::Kind::Grid || place.level.canEnter(place.field);
    };
    if (const auto first = std::ranges::find_if(columns, takesFocus); first != columns.end())
        return *first;
    return std::nullopt;
}

void MaintenanceScreen::type(const Value& value)
{
    m_isIncomplete = false;
    // While a button has the focus there is no focused field, and typing is ignored.
    if (!focusedField() || isClosed() || !passed(m_level->beginEdit(*m_field)))
        return;
    m_level->edit(*m_field, value);
    // A list choice is complete as soon as it is made, so a record checks it at once, the field
    // itself included. In a grid it waits until the focus moves on.
    if (record() && focusedField()->mask.kind() == Mask::Kind::List)
        passed(m_level->validateUpTo(*m_field + 1));
}

void MaintenanceScreen::run(ScreenCommand command)
{
    if (!isEnabled(command))
        return;
    // These commands leave the field and are held back by an incomplete entry. The others, such as
    // Escape or Delete, just drop the mark.
    const bool movesOn = command == ScreenCommand::NextField || command == ScreenCommand::PreviousField
                         || command == ScreenCommand::Confirm
                         || (command == ScreenCommand::Enter && mode() != RecordMode::Display);
    if (movesOn && isLeavingIncomplete())
        return;
    m_isIncomplete = false;
    // When this returns false the button has already been given up and the field may have been
    // set, so the command goes on from there.
    if (m_button && leaveButton(command))
        return;

    switch (command) {
    case ScreenCommand::NextField:
        return nextField();
    case ScreenCommand::Enter:
        // In a memo Enter belongs to the text, and in a view it does nothing.
        if (m_definition.isView || takesLineBreaks())
            return;
        return mode() == RecordMode::Display ? exit() : nextField();
    case ScreenCommand::PreviousField:
        return previousField();
    case ScreenCommand::Confirm:
        return confirm();
    case ScreenCommand::Escape:
        return escape();
    case ScreenCommand::Exit:
        return exit();
    case ScreenCommand::Delete:
        remove();
        return;
    case ScreenCommand::First:
        return browse([](RecordLevel& level) { level.navigate(Browse::LowestFrom); });
    case ScreenCommand::Previous:
        return browse([](RecordLevel& level) { level.navigate(Browse::Below); });
    case ScreenCommand::Next:
        return browse([](RecordLevel& level) { level.navigate(Browse::Above); });
    case ScreenCommand::Last:
        return browse([](RecordLevel& level) { level.navigate(Browse::HighestFrom); });
    case ScreenCommand::Select:
        return browse(&RecordLevel::select);
    case ScreenCommand::Prompt:
        return prompt();
    }
}

void MaintenanceScreen::run(const ScreenEvent& event)
{
    if (!works(event))
        return;
    m_isIncomplete = false;
    // Such an event has no action of its own: it opens the prompt if its field has the focus, and
    // otherwise does nothing.
    if (event.prompts) {
        if (focusedField() && focusedField()->column == *event.prompts)
            prompt();
        return;
    }
    event.run(*m_header);
    if (event.thenFocus) {
        // Only the level that is current after the event is searched. The focus is placed
        // directly, without checking the fields before it.
        for (int field = 0; field < m_level->fieldCount(); ++field) {
            if (m_level->field(field).column == *event.thenFocus)
                return settleOn(field);
        }
    }
    // The event may have closed the focused field to input, so the focus falls back to the nearest
    // one before it that can be entered.
    if (m_field && !m_button && !m_level->canEnter(*m_field))
        settleOn(m_level->enterableUpTo(*m_field));
}

// Runs an event by name without asking `works`, so its conditions and the screen's mode do not
// hold it back. An unknown name throws.
void MaintenanceScreen::raise(const QString& event)
{
    const auto found = std::ranges::find(m_definition.events, event, &ScreenEvent::name);
    if (found == m_definition.events.end())
        throw std::logic_error("The screen has no event " + event.toStdString());
    found->run(*m_header);
}

// How the screen stands.

bool MaintenanceScreen::isEnabled(ScreenCommand command) const
{
    if (isClosed())
        return false;

    switch (command) {
    case ScreenCommand::Escape:
    case ScreenCommand::Exit:
    case ScreenCommand::Enter:
        return true;
    case ScreenCommand::First:
    case ScreenCommand::Previous:
    case ScreenCommand::Next:
    case ScreenCommand::Last:
    case ScreenCommand::Select:
        // Browsing needs a current level that is a record, on which `browse` relies when it
        // dereferences `record()`.
        return record() && mode() != RecordMode::Display;
    case ScreenCommand::Delete:
        return mode() != RecordMode::Display && (!m_definition.deletes || m_definition.deletes(*m_header));
    default:
        return mode() != RecordMode::Display;
    }
}

bool MaintenanceScreen::isEnabled(const ScreenEvent& event) const
{
    // The additional condition greys out the button alone: `run` asks `works`, so the event can
    // still be run by other means.
    return works(event) && (!event.buttonEnabledWhen || event.buttonEnabledWhen(*m_header));
}

bool MaintenanceScreen::works(const ScreenEvent& event) const
{
    // A view's events work, though it edits nothing.
    const bool mayRun = isEnabled(ScreenCommand::Confirm) || (m_definition.isView && !isClosed());
    return mayRun && (!event.enabledWhen || event.enabledWhen(*m_header));
}

const ScreenField* MaintenanceScreen::focusedField() const
{
    // A page button hides the field without forgetting it, so `m_field` may be set while this
    // gives null.
    return m_field && !m_button ? &m_level->field(*m_field) : nullptr;
}

bool MaintenanceScreen::takesLineBreaks() const
{
    const ScreenField* field = focusedField();
    return field && field->mask.kind() == Mask::Kind::Memo && mode() != RecordMode::Display
           && m_level->canEnter(*m_field);
}

MaintenanceScreen::Place MaintenanceScreen::placeOf(const ColumnInfo& column) const
{
    const auto [holder, field] = find(column);
    return {*holder, field};
}

// When several levels have the column, the uppermost on a branch wins, by the order in which they
// were made. A column without a field throws.
std::pair<ScreenLevel*, int> MaintenanceScreen::find(const ColumnInfo& column) const
{
    for (ScreenLevel* candidate : m_levels) {
        for (int field = 0; field < candidate->fieldCount(); ++field) {
            if (candidate->field(field).column == column)
                return {candidate, field};
        }
    }
    throw std::logic_error(std::string("The screen has no field for the column ") + column.name);
}

// Moving the focus.

void MaintenanceScreen::goTo(ScreenLevel& target, int field)
{
    if (reach(target))
        land(field);
}

/// Makes a level the current one. Going down writes every level on the way; going up writes nothing.
bool MaintenanceScreen::reach(ScreenLevel& target)
{
    if (&target == m_level)
        return true;

    // Take a header H with grids G and K below it. From H to G, H is not above the current level,
    // so H is completed first. From G to K, H is above G, so the switch writes nothing.
    const bool goesDown = target.above() && !target.above()->isAbove(*m_level);
    // The recursion reaches the level just above the target first; completing the current level
    // then writes that one.
    if (goesDown && !(reach(*target.above()) && completeLevel()))
        return false;
    switchTo(target);
    // The switch may have committed, and what runs after a commit may have closed the screen.
    return !isClosed();
}

void MaintenanceScreen::switchTo(ScreenLevel& target)
{
    m_level->leave();
    m_level = &target;
    // Cleared so that `passed` can tell a level that is being entered from one in which a field
    // already has the focus.
    m_field.reset();
    // Coming to the header ends the unit of work. If the commit fails, the header is rewound to
    // its key and not entered.
    if (m_level == m_header.get() && !commit())
        return m_level->rewindTo(0);
    if (!isClosed())
        m_level->enter();
}

/// Puts the focus on that field, or on the next that takes it, or else on the last that does.
void MaintenanceScreen::land(int field)
{
    // The fields from `field` on have been tried by now. For field 2 of 5, with 2 to 4 closed to
    // input, the search goes on with 1 and then 0.
    if (!advance(field))
        settleOn(m_level->enterableUpTo(field - 1));
}

/// Checks the fields up to the first from `from` on that takes the focus. False when none was refused
/// and none takes it.
bool MaintenanceScreen::advance(int from)
{
    for (int field = from; field < m_level->fieldCount(); ++field) {
        // A refusal has already moved the focus, so the caller has nothing left to do.
        if (!passed(m_level->validateUpTo(field)))
            return true;
        // At least one field must have been passed; otherwise leaving a button for the next page
        // could stop at once.
        if (field > from && m_definition.pageButtonsStopPassing && stopOnButton(field - 1, field))
            return true;
        if (m_level->canEnter(field)) {
            settleOn(field);
            return true;
        }
    }
    return false;
}

bool MaintenanceScreen::stopOnButton(int passedOver, int next)
{
    const auto page = pageOf(*m_level, passedOver);
    // A next field that is on no page counts as a change of page too.
    if (!page || page == pageOf(*m_level, next))
        return false;
    const QStringList buttons = m_definition.layout.pages().at(static_cast<std::size_t>(*page))->buttons();
    if (buttons.empty())
        return false;
    m_frontPage = *page;
    m_button = &*std::ranges::find(m_definition.events, buttons.front(), &ScreenEvent::name);
    return true;
}

void MaintenanceScreen::settleOn(std::optional<int> field)
{
    m_field = field;
    m_button = nullptr;
    m_level->rewindTo(field.value_or(0));
    if (field)
        m_lastEntered = m_level->field(*field).column;

    // A grid is found by its first column, whichever cell has the focus, so its page is also
    // remembered by that column.
    const ColumnInfo& shown = m_level->field(grid() ? 0 : field.value_or(0)).column;
    const auto pages = m_definition.layout.pages();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        // If several pages show the column, each remembers it and the last of them comes to the
        // front.
        if (std::ranges::count(pages[page]->columns(), shown) > 0) {
            m_frontPage = static_cast<int>(page);
            if (field)
                m_lastOnPage[page] = shown;
        }
    }
}

/// From a page button, Enter presses it, Tab goes on from the page's last field, and Shift+Tab goes
/// back to the last field before the button that takes the focus; F4 does nothing. True when that
/// was the command.
bool MaintenanceScreen::leaveButton(ScreenCommand command)
{
    // A button has nothing to prompt for, and keeps the focus.
    if (command == ScreenCommand::Prompt)
        return true;
    // The button is given up before its event runs, because `focusedField` gives null and `run`
    // skips its correction of the focus while one is set.
    const ScreenEvent& pressed = *std::exchange(m_button, nullptr);
    if (command == ScreenCommand::Enter) {
        run(pressed);
        return true;
    }
    const std::vector<int> places = placesOnPage(*m_level, m_frontPage);
    // Other commands, and pages without a field of this level, carry on from the field that was
    // kept.
    if (places.empty() || (command != ScreenCommand::NextField && command != ScreenCommand::PreviousField))
        return false;
    if (command == ScreenCommand::PreviousField) {
        if (const auto earlier = m_level->enterableUpTo(places.back())) {
            settleOn(earlier);
            return true;
        }
    }
    // Stands in for the button's place. On a page with the fields 3 to 5, Tab starts from 5 and
    // goes on with 6, while Shift+Tab starts from 3 and, with no earlier field to enter, goes on
    // to the level before.
    m_field = command == ScreenCommand::NextField ? places.back() : places.front();
    return false;
}

std::optional<int> MaintenanceScreen::pageOf(const ScreenLevel& level, int field) const
{
    // Callers ask for the field after the last one as well, which is on no page.
    if (field >= level.fieldCount())
        return std::nullopt;
    const auto pages = m_definition.layout.pages();
    for (std::size_t page = 0; page < pages.size(); ++page) {
        if (std::ranges::count(pages[page]->columns(), level.field(field).column) > 0)
            return static_cast<int>(page);
    }
    return std::nullopt;
}

std::vector<int> MaintenanceScreen::placesOnPage(const ScreenLevel& level, int page) const
{
    std::vector<int> places;
    for (const ColumnInfo& column : m_definition.layout.pages().at(static_cast<std::size_t>(page))->columns()) {
        if (const Place place = placeOf(column); &place.level == &level)
            places.push_back(place.field);
    }
    // The page may list its columns in another order than the level, and callers take the front
    // and back as lowest and highest.
    std::ranges::sort(places);
    return places;
}

/// After a refusal the focus goes to the refused field, or to the nearest before it that takes it.
/// When there is none, a level that is being entered cannot be: its key is fixed, and refused.
bool MaintenanceScreen::passed(ScreenLevel::Refusal refusal)
{
    if (!refusal)
        return true;

    // A refusal may point past the last field, so it is cut back: with 4 fields, 4 becomes 3.
    if (const auto field = m_level->enterableUpTo(std::min(*refusal, m_level->fieldCount() - 1)))
        settleOn(field);
    else if (m_field)
        m_level->rewindTo(0);
    else if (m_level->above())
        goTo(*m_level->above());
    else
        m_session.close();
    return false;
}

bool MaintenanceScreen::isLeavingIncomplete()
{
    // The message is read from the focused field, so the mark may stand only while a field has the
    // focus. The move is stopped when `refuse` gives false.
    return m_isIncomplete && !m_level->refuse(focusedField()->unreadableMessage);
}

bool MaintenanceScreen::completeLevel()
{
    // Taken beforehand, because a refusal handled by `passed` may make another level the current
    // one.
    RecordLevel* const written = record();
    if (passed(m_level->complete()))
        return true;
    if (!written || !written->takeRefusedInsert())
        return false;
    // Landing on the field again checks those before it once more, this time against the record as
    // it was reread.
    if (written->definition().rereadsRefusedInsert && m_field)
        land(*m_field);
    else if (!written->below().empty())
        // On the way into a grid the record's key is what must change.
        settleOn(written->enterableUpTo(0));
    return false;
}

bool MaintenanceScreen::commit()
{
    if (!m_session.commitPending)
        return true;
    // On failure the mark stays set, so the next return to the header or the next exit tries
    // again.
    if (m_session.ctx.db.commit() != DataStatus::Ok)
        return false;

    // Cleared before `afterCommit` runs, so that a call that leads back here does not commit the
    // same work twice.
    m_session.commitPending = false;
    m_frontPage = 0;
    std::ranges::fill(m_lastOnPage, std::nullopt);
    if (m_definition.afterCommit) {
        m_session.repaint();
        m_definition.afterCommit(*m_header);
    }
    return true;
}

// The commands.

void MaintenanceScreen::nextField()
{
    // Leaving the key of the new-entry row as it is names the stored row that has that key.
    if (const auto stored = m_field == 0 && grid() ? grid()->storedRowOfUntouchedKey() : std::nullopt) {
        // The key is known to name that row, so the focus goes on to field 1 instead of stopping
        // at the key again.
        if (passed(grid()->moveTo(*stored)))
            land(1);
        return;
    }
    // True also after a refusal or a stop on a button, in which case the focus has its new place
    // already.
    if (m_field && advance(*m_field + 1))
        return;
    if (record()) {
        const bool stops = m_definition.pageButtonsStopPassing;
        const auto pages = m_definition.layout.pages();
        // Tab shows a later page that takes no input, onto its button, before it confirms.
        const auto later = pageOf(*m_level, m_field.value_or(0) + 1);
        if (stops && later > m_frontPage && !pages.at(static_cast<std::size_t>(*later))->buttons().empty())
            return bringPage(*later, false);
        // Tab past the last field of a page goes on to the next page, into its grid if it holds one.
        // Where its buttons are no stops, a page that takes no input is passed, as its fields were.
        if (const auto page = m_field ? pageOf(*m_level, *m_field) : std::nullopt) {
            // With the focus on page 0, a page 1 that takes no input and a grid on page 2, this
            // brings page 2 if buttons are no stops, and page 1 if they are.
            for (int next = *page + 1; next < std::ssize(pages); ++next) {
                if (stops || firstTakingFocus(next))
                    return bringPage(next, false);
            }
        }
        return confirm();
    }

    // Tab leaves a grid from a row in which there is nothing to write and nothing to move on to.
    const bool atEnd = !m_field || (grid()->row() == grid()->lastRow() && !grid()->isChanged());
    if (atEnd && m_level->sibling(1))
        return goTo(*m_level->sibling(1));
    // The row is completed before the move, so a refused row keeps the focus.
    if (m_field && completeLevel() && passed(grid()->moveTo(grid()->row() + 1)))
        land(0);
}

void MaintenanceScreen::previousField()
{
    // From field 0 the bound is -1, which leaves no field, and the search goes on to the row or
    // level before.
    if (const auto earlier = m_level->enterableUpTo(m_field.value_or(0) - 1))
        return settleOn(earlier);

    if (m_field && grid() && grid()->row() > 0) {
        if (passed(grid()->moveTo(grid()->row() - 1)))
            settleOn(m_level->enterableUpTo(m_level->fieldCount() - 1));
    } else if (ScreenLevel* before = m_level->sibling(-1)) {
        goTo(*before);
    } else if (m_level->above()) {
        goTo(*m_level->above());
    }
}

void MaintenanceScreen::confirm()
{
    if (m_definition.fixedMode == RecordMode::Delete) {
        remove();
    } else if (grid()) {
        // A row whose key has not been passed has nothing to write yet, so the focus just returns
        // to its start.
        if (!grid()->hasPassedKey() || completeLevel())
            land(0);
    } else if (!m_level->below().empty()) {
        // Nothing is completed here, because `reach` does that on the way down.
        goTo(*m_level->below().front());
    } else if (completeLevel()) {
        // Switching to the level that is already current leaves and enters it afresh, and for the
        // header also commits.
        switchTo(*m_level);
        if (!isClosed())
            land(0);
    }
}

// Goes sideways or up, which writes nothing, so what was typed in the current level is not
// completed.
void MaintenanceScreen::escape()
{
    if (ScreenLevel* next = m_level->sibling(1))
        goTo(*next);
    else if (m_level->above())
        goTo(*m_level->above());
    else
        exit();
}

void MaintenanceScreen::exit()
{
    m_level->leave();
    // The screen stays open when the commit fails.
    if (commit())
        m_session.close();
}

Deletion MaintenanceScreen::remove()
{
    const Deletion deletion = m_level->remove();
    // Deleting at the header commits at once, while a row deleted in a grid waits for the return
    // to the header or for the exit.
    if (m_level == m_header.get())
        commit();
    if (isClosed())
        return deletion;

    if (deletion == Deletion::Done)
        m_level->moveOnAfterDelete();
    // A record shown again as it is stored is validated again from its key, on to its first field.
    const bool showsStored = deletion == Deletion::Stopped && m_level->definition().refusedDeleteShowsStored;
    // Without a focused field, as when `open` deletes straight away, the focus is left alone.
    if (m_field && (deletion == Deletion::Done || showsStored || (record() && m_level->canEnter(0))))
        land(0);
    return deletion;
}

void MaintenanceScreen::browse(const std::function<void(RecordLevel&)>& move)
{
    RecordLevel& browsed = *record();
    // A key that the caller fixes is read again, which shows the record as it is stored.
    if (browsed.definition().fixedKey && !browsed.definition().browsesPastFixedKey)
        browsed.rewindTo(0);
    land(0);
    // Checking the key may have been refused and moved to another level or closed the screen; the
    // record is then not browsed.
    if (m_level == &browsed && !isClosed())
        move(browsed);
}

void MaintenanceScreen::prompt()
{
    const ScreenField* field = focusedField();
    // The edit is begun before the panel opens, so a field that refuses it never shows one.
    if (!field || field->promptPanel.isEmpty() || !passed(m_level->beginEdit(*m_field)))
        return;

    Arguments arguments;
    for (const ColumnInfo& column : field->promptBefore)
        arguments.push_back(m_level->value(column));
    // The panel answers in the places of its arguments. With two columns before, the field's own
    // value is at 2 and the prompted columns start at 3, followed by the fixed arguments.
    const std::size_t own = arguments.size();
    arguments.push_back(m_level->value(field->column));
    for (const ColumnInfo& column : field->promptedColumns)
        arguments.push_back(m_level->value(column));
    std::ranges::copy(field->promptArguments, std::back_inserter(arguments));
    const Arguments answer = m_level->open(field->promptPanel, std::move(arguments));
    const Value& chosen = answer.at(own);
    // This value means that nothing was chosen, so the fields keep what they hold.
    if (field->noChoice && sameValue(chosen, *field->noChoice))
        return;
    m_level->editChosen(*m_field, chosen);
    for (std::size_t place = 0; place < own; ++place) {
        const ColumnInfo& before = field->promptBefore[place];
        const auto [holder, index] = find(before);
        // A column of another level served as a mere argument and is not written back; one of this
        // level is edited only if the panel changed it.
        if (holder == m_level && !sameValue(answer.at(place), m_level->value(before)))
            m_level->edit(index, answer.at(place));
    }
    ColumnValues prompted;
    for (std::size_t place = 0; place < field->promptedColumns.size(); ++place)
        prompted.push_back(field->promptedColumns[place].with(answer.at(own + 1 + place)));
    m_level->keepPrompted(std::move(prompted));
}

} // namespace telvoran
