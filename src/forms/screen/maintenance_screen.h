#pragma once

#include "forms/screen/grid_level.h"
#include "forms/screen/record_level.h"

namespace telvoran {

/// What the buttons, keys and menu entries of a screen ask for.
enum class ScreenCommand {
    /// Tab or Enter; past a level's last field it confirms.
    NextField,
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
    /// "Sigue" and "Inicio": the tab page after the front one, or the one before it.
    NextPage,
    PreviousPage,
};

/// All the behaviour of a maintenance screen. It knows no widget: a view, or a test, tells it what
/// the user does and reads back how it stands.
///
/// Checks run when the focus arrives in a later field, never when one is left. A level is written
/// when the focus passes its last field, and nothing is committed until the focus is back in the
/// header, a header record is deleted, or the screen closes.
class MaintenanceScreen {
public:
    MaintenanceScreen(Context& ctx, ScreenDefinition definition);
    MaintenanceScreen(const MaintenanceScreen&) = delete;
    MaintenanceScreen& operator=(const MaintenanceScreen&) = delete;

    /// `repaint` is called before every box or panel that the screen opens.
    void onRepaint(std::function<void()> repaint) { m_session.repaint = std::move(repaint); }

    /// Runs START, shows the first record and places the focus. The screen may close on the way.
    void open();
    /// Sends the focus to a field; in a grid, to its cell of the current row or of another.
    void focus(const ColumnInfo& column, std::optional<int> row = {});
    /// Brings a tab page to the front, and the focus into it.
    void showPage(int page);
    /// Gives the field that has the focus the value that the user has typed or picked.
    void type(const Value& value);
    void run(ScreenCommand command);
    void run(const ScreenEvent& event);

    [[nodiscard]] const ScreenDefinition& definition() const { return m_definition; }
    [[nodiscard]] bool isClosed() const { return m_session.closed; }
    [[nodiscard]] RecordMode mode() const { return m_level->mode(); }
    [[nodiscard]] bool isEnabled(ScreenCommand command) const;
    [[nodiscard]] int frontPage() const { return m_frontPage; }

    /// The level that holds the focus.
    [[nodiscard]] const ScreenLevel& level() const { return *m_level; }
    /// The same if it is a grid; otherwise null.
    [[nodiscard]] const GridLevel* currentGrid() const { return grid(); }
    /// Null in a level none of whose fields takes the focus.
    [[nodiscard]] const ScreenField* focusedField() const;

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
    std::unique_ptr<ScreenLevel> makeLevel(const LevelDefinition& definition, ScreenLevel* above);

    void goTo(ScreenLevel& target, int field = 0);
    bool reach(ScreenLevel& target);
    void switchTo(ScreenLevel& target);
    void land(int field);
    bool advance(int from);
    void settleOn(std::optional<int> field);
    bool passed(ScreenLevel::Refusal refusal);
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
};

} // namespace telvoran
