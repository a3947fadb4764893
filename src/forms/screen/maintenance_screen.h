#pragma once

#include "forms/screen/grid_level.h"
#include "forms/screen/record_level.h"

namespace telvoran {

/// What the buttons, keys and menu entries of a screen ask for.
enum class ScreenCommand {
    /// Tab; past a level's last field it confirms.
    NextField,
    /// Enter: as Tab, but it presses a page button that holds the focus, and closes a read-only screen
    /// that is no view. In a multi-line box it is a line break, and moves nothing.
    Enter,
    PreviousField,
    Confirm,
    /// Esc and "Cerrar": on to the next grid, up one level, or out of the header and the screen.
    Escape,
    /// "Salir" and the close box, from any level.
    Exit,
    Delete,
    First,
    Previous,
    Next,
    Last,
    Select,
    /// F4
    Prompt,
};

/// All the behaviour of a maintenance screen. It knows no widget: a view, or a test, tells it what
/// the user does and reads back how it stands.
///
/// Checks run when the focus arrives in a later field, never when one is left. A level is written
/// when the focus passes its last field, and nothing is committed until the focus is back in the
/// header, a header record is deleted, or the screen closes.
///
/// Each tab page remembers the field that last had the focus there. A page with no field that takes
/// the focus gives it to its first button.
class MaintenanceScreen {
public:
    MaintenanceScreen(Context& ctx, ScreenDefinition definition);
    MaintenanceScreen(const MaintenanceScreen&) = delete;
    MaintenanceScreen& operator=(const MaintenanceScreen&) = delete;

    /// `repaint` is called before every box or panel that the screen opens after START, which is
    /// the moment for a window to show.
    void onRepaint(std::function<void()> repaint) { m_session.onRepaint = std::move(repaint); }

    /// Runs START, shows the first record and places the focus. The screen may close on the way.
    void open();
    /// Sends the focus to a field; in a grid, to its cell of the current row or of another.
    void focus(const ColumnInfo& column, std::optional<int> row = {});
    /// Brings a tab page to the front, as a click on its tab does: the focus goes to the first field
    /// of a later page that takes it, or back to the field that last had it on an earlier one.
    void showPage(int page);
    /// The same, but the focus goes back to the field that last had it there on any page, as after
    /// a page button; `backToLast` false makes it the first that takes it.
    void bringPage(int page, bool backToLast);
    /// Gives the field that has the focus the value that the user has typed or picked.
    void type(const Value& value);
    /// What the user is typing is no value yet: half a date, or a day that does not exist. Until a
    /// value is typed, every move out of the field says "Fecha no válida" and does nothing; any other
    /// command drops what was typed.
    void typeIncomplete() { m_isIncomplete = focusedField() != nullptr; }
    void run(ScreenCommand command);
    /// What the user's button, menu entry or key does: nothing while the event is not enabled.
    void run(const ScreenEvent& event);
    /// What a rule or another event does: runs it, enabled or not.
    void raise(const QString& event);

    [[nodiscard]] const ScreenDefinition& definition() const { return m_definition; }
    [[nodiscard]] bool isClosed() const { return m_session.closed; }
    [[nodiscard]] RecordMode mode() const { return m_level->mode(); }
    [[nodiscard]] bool isEnabled(ScreenCommand command) const;
    /// Whether its button is.
    [[nodiscard]] bool isEnabled(const ScreenEvent& event) const;
    [[nodiscard]] int frontPage() const { return m_frontPage; }
    /// Since `typeIncomplete`, and until a value is typed or a command drops it.
    [[nodiscard]] bool isTypingIncomplete() const { return m_isIncomplete; }

    /// The level that holds the focus.
    [[nodiscard]] const ScreenLevel& level() const { return *m_level; }
    /// The same if it is a grid; otherwise null.
    [[nodiscard]] const GridLevel* currentGrid() const { return grid(); }
    /// Null in a level none of whose fields takes the focus, and while a button has it.
    [[nodiscard]] const ScreenField* focusedField() const;
    /// The field that has the focus is a multi-line box that can be typed in: Enter there starts a new
    /// line, and only Tab and Shift+Tab leave it.
    [[nodiscard]] bool takesLineBreaks() const;
    /// The event of the page button that holds the focus; otherwise null.
    [[nodiscard]] const ScreenEvent* focusedButton() const { return m_button; }
    [[nodiscard]] std::optional<ColumnInfo> lastEntered() const { return m_lastEntered; }

    /// A field, by its level and its place there.
    struct Place {
        const ScreenLevel& level;
        int field;
    };
    /// Throws std::logic_error for a column that no field has.
    [[nodiscard]] Place placeOf(const ColumnInfo& column) const;

private:
    [[nodiscard]] GridLevel* grid() const { return dynamic_cast<GridLevel*>(m_level); }
    [[nodiscard]] RecordLevel* record() const { return dynamic_cast<RecordLevel*>(m_level); }
    [[nodiscard]] std::pair<ScreenLevel*, int> find(const ColumnInfo& column) const;
    /// Whether the user's button, entry or key of the event runs it.
    [[nodiscard]] bool works(const ScreenEvent& event) const;
    std::unique_ptr<ScreenLevel> makeLevel(const LevelDefinition& definition, ScreenLevel* above);

    void goTo(ScreenLevel& target, int field = 0);
    bool reach(ScreenLevel& target);
    void switchTo(ScreenLevel& target);
    void land(int field);
    bool advance(int from);
    void settleOn(std::optional<int> field);
    /// The first field of the page that can take the focus, or its grid.
    [[nodiscard]] std::optional<ColumnInfo> firstTakingFocus(int page) const;
    /// On passing over a page's last field onto the next page, the focus stops on the page's button.
    bool stopOnButton(int passedOver, int next);
    bool passed(ScreenLevel::Refusal refusal);
    bool isLeavingIncomplete();
    bool leaveButton(ScreenCommand command);
    [[nodiscard]] std::vector<int> placesOnPage(const ScreenLevel& level, int page) const;
    [[nodiscard]] std::optional<int> pageOf(const ScreenLevel& level, int field) const;
    bool completeLevel();
    bool commit();

    void nextField();
    void previousField();
    void confirm();
    void escape();
    void exit();
    Deletion remove();
    void browse(const std::function<void(RecordLevel&)>& move);
    void prompt();

    ScreenDefinition m_definition;
    ScreenSession m_session;
    std::unique_ptr<ScreenLevel> m_header;
    /// Every level, each before those below it.
    std::vector<ScreenLevel*> m_levels;
    ScreenLevel* m_level = nullptr;
    /// Nothing also while the focus is on its way into the level.
    std::optional<int> m_field;
    int m_frontPage = 0;
    /// For each page, the field that last had the focus there.
    std::vector<std::optional<ColumnInfo>> m_lastOnPage;
    std::optional<ColumnInfo> m_lastEntered;
    const ScreenEvent* m_button = nullptr;
    bool m_isIncomplete = false;
};

} // namespace telvoran
