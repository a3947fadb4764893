#pragma once

#include "forms/mask.h"

#include <QTableView>

#include <functional>
#include <vector>

namespace telvoran {

struct GridHeading {
    QString text;
    Mask mask;
};

/// The grid of every screen and panel: typed values shown through their masks. It holds no state
/// that matters; its owner tells it the rows and the current cell.
class GridView : public QTableView {
public:
    using Cells = std::vector<Value>;

    /// As wide as its columns, and high enough for `visibleRows`.
    GridView(std::vector<GridHeading> headings, int visibleRows, QWidget* parent = nullptr);

    /// Shows `count` rows, which it asks for as it paints them, also under a message box: a row that
    /// has gone meanwhile is given as no cells. The scroll position stays.
    void showRows(int count, std::function<Cells(int row)> cellsOf);
    /// Marks a cell and its row, and scrolls to it if it was not the current one.
    void showCurrent(int row, int column);
    /// Shows a caret in the current cell's text while the grid has the focus, and the characters
    /// between it and the anchor as selected; both count places in the text as shown. A grid that
    /// is never told this shows no caret.
    void showTextCursor(int anchor, int caret);
    /// Brings the current cell back into view, wherever the user has scrolled to.
    void scrollToCurrent();

    [[nodiscard]] const std::vector<GridHeading>& headings() const;
    /// Without the new-entry row, and without those that have gone.
    [[nodiscard]] std::vector<Cells> rows() const;

    /// The last row is a screen's place for typing a new one, and no data.
    bool endsInNewEntryRow = false;

    /// Neither a click nor a key moves the current cell by itself.
    std::function<void(int row, int column)> onCellClicked;
    std::function<void()> onCellDoubleClicked;
    /// A press on a cell, after `onCellClicked`, and a drag from it with the button held: the place
    /// between two characters of the cell's text that the pointer is nearest.
    std::function<void(int character)> onTextPressed;
    std::function<void(int character)> onTextDragged;
    /// A left and a right click on a column's heading.
    std::function<void(int column)> onHeadingClicked;
    std::function<void()> onHeadingMenu;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Model;
    class CellPainter;

    /// Of the cell's text, the place nearest to a point of the viewport, whatever its height.
    [[nodiscard]] int characterAt(const QModelIndex& cell, int x) const;

    Model* m_model;
    CellPainter* m_painter;
    bool m_dragging = false;
    int m_visibleRows;
    int m_naturalWidth = 0;
};

} // namespace telvoran
