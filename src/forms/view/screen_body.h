#pragma once

#include "forms/screen/maintenance_screen.h"

#include <QWidget>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QTabWidget;

namespace telvoran {

class FieldEditor;
class GridView;

/// The fields, grids and tab pages of a screen, laid out as its declaration says. It shows the
/// engine's state and passes on what the user does; it decides nothing.
class ScreenBody : public QWidget {
public:
    explicit ScreenBody(const MaintenanceScreen& screen);

    /// Shows the values, the page and the focus that the engine has. While the user is typing, the
    /// text and the cursor of that field are left alone.
    void showState(bool isTyping);

    /// Null where no field has the focus.
    [[nodiscard]] FieldEditor* focusedEditor() const;
    /// The field whose editor that widget is, or is part of; otherwise null.
    [[nodiscard]] const ScreenField* fieldAt(QWidget* widget) const;
    /// How far Page Up and Page Down move in the grid that has the focus.
    [[nodiscard]] int rowsInView() const;

    /// Nothing while what is typed is no value yet.
    std::function<void(const std::optional<Value>&)> onTyped;
    std::function<void(const ColumnInfo& column, int row)> onCellClicked;
    std::function<void(int page)> onPageClicked;
    std::function<void(const ScreenEvent& event)> onButtonClicked;

private:
    /// In a grid one editor serves a whole column, and shows over the cell that has the focus.
    struct Editor {
        MaintenanceScreen::Place place;
        FieldEditor* editor;
        GridView* grid;
    };
    struct Grid {
        const GridLevel& level;
        GridView* view;
        int rowsInView;
    };
    struct Swatch {
        ColumnInfo column;
        QLabel* square;
    };
    /// Pages may each have a button of the same event, as "Sigue".
    struct Button {
        const ScreenEvent& event;
        QAbstractButton* button;
        std::optional<int> page;
    };

    QGridLayout* makeStack(const std::vector<ScreenLayout>& items);
    void addLine(QGridLayout& stack, const std::vector<ScreenLayout>& fields);
    QWidget* makeBlock(const ScreenLayout& item);
    QWidget* makePages(const ScreenLayout& item);
    QWidget* makePage(const ScreenLayout& item);
    QWidget* makeGrid(const ScreenLayout& item);
    QWidget* makeButton(const ScreenLayout& item);
    QAbstractButton* makePageButton(const ScreenLayout& item);
    /// A button placed on a line of fields: a small arrow, which chooses for the field before it.
    QWidget* makeArrow(const ScreenLayout& item);
    QWidget* makeEditor(MaintenanceScreen::Place place, GridView* grid);

    void showGrid(const Grid& grid);
    void showEditor(const Editor& shown, bool isTyping);
    void coverCurrentCell();
    [[nodiscard]] bool isFocused(const Editor& candidate) const;

    const MaintenanceScreen& m_screen;
    std::vector<Editor> m_editors;
    std::vector<Grid> m_grids;
    std::vector<Swatch> m_swatches;
    std::vector<Button> m_buttons;
    QTabWidget* m_pages = nullptr;
    /// The page being built.
    std::optional<int> m_page;
};

} // namespace telvoran
