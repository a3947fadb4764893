/*
 * Shows rows of masked cells in a table that stores none of them: the owner gives a row count and
 * a function, and the model calls that function whenever a cell is wanted. Clicks and drags are
 * reported through callbacks and do not move the current cell; the owner does that with
 * `showCurrent` and `showTextCursor`. After the first `showTextCursor` the delegate draws the
 * cells' text itself, and `characterAt` measures with the same geometry, so a click finds the
 * character seen under it.
 */
#include "forms/view/grid_view.h"

#include "forms/view/field_editor.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace telvoran {

namespace {

constexpr int cellMargins = 18;
constexpr int rowMargins = 8;

} // namespace

class GridView::Model : public QAbstractTableModel {
public:
    Model(std::vector<GridHeading> headings, QObject* parent)
        : QAbstractTableModel(parent), m_headings(std::move(headings))
    {}

    [[nodiscard]] const std::vector<GridHeading>& headings() const { return m_headings; }
    [[nodiscard]] Cells cellsOf(int row) const { return m_cellsOf(row); }

    /// Rows come and go at the end, since a reset would lose the scroll position.
    void setRows(int count, std::function<Cells(int)> cellsOf)
    {
        // Replaced before the signals, as the view may ask for the new rows while it handles them.
        m_cellsOf = std::move(cellsOf);
        if (count > m_count) {
            // From 3 rows to 5 this announces rows 3 to 4; from 5 to 3 the branch below removes
            // the same two. An equal count signals nothing, so `showRows` repaints by itself.
            beginInsertRows({}, m_count, count - 1);
            m_count = count;
            endInsertRows();
        } else if (count < m_count) {
            beginRemoveRows({}, count, m_count - 1);
            m_count = count;
            endRemoveRows();
        }
    }

    [[nodiscard]] int rowCount(const QModelIndex& = {}) const override { return m_count; }

    [[nodiscard]] int columnCount(const QModelIndex& = {}) const override
    {
        return static_cast<int>(m_headings.size());
    }

    [[nodiscard]] QVariant headerData(int column, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        const GridHeading& heading = m_headings[static_cast<std::size_t>(column)];
        return role == Qt::DisplayRole ? QVariant(heading.text) : style(heading, role);
    }

    [[nodiscard]] QVariant data(const QModelIndex& cell, int role) const override
    {
        // Copying from an empty grid asks for a cell that is none.
        if (!cell.isValid())
            return {};
        const auto column = static_cast<std::size_t>(cell.column());
        if (role != Qt::DisplayRole)
            return style(m_headings[column], role);
        // The whole row is fetched for one cell. A row shorter than the headings leaves its last
        // columns blank.
        const Cells cells = m_cellsOf(cell.row());
        return column < cells.size() ? m_headings[column].mask.format(cells[column]) : QString();
    }

private:
    static QVariant style(const GridHeading& heading, int role)
    {
        if (role != Qt::TextAlignmentRole)
            return {};
        const bool isNumber = heading.mask.kind() == Mask::Kind::Number;
        return static_cast<int>(Qt::AlignVCenter | (isNumber ? Qt::AlignRight : Qt::AlignLeft));
    }

    std::vector<GridHeading> m_headings;
    std::function<Cells(int)> m_cellsOf;
    int m_count = 0;
};

/// In a grid that shows a caret, paints the text of the cells itself, and so knows where each of
/// their characters stands.
class GridView::CellPainter : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct TextPlace {
        QString text;
        QFont font;
        QRect rect;
        /// Where the text begins, the left of its first character.
        int left = 0;

        /// The left of the character at that place, and the right of the last for the place after it.
        [[nodiscard]] int x(int place) const { return left + QFontMetrics(font).horizontalAdvance(text.left(place)); }
    };

    /// The option is the view's, with the cell's rectangle.
    [[nodiscard]] TextPlace place(QStyleOptionViewItem option, const QModelIndex& cell) const
    {
        initStyleOption(&option, cell);
        const QStyle* style = styleOf(option);
        // The style keeps this margin inside the rectangle that it gives for the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
        const QRect rect =
            style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget).adjusted(margin, 0, -margin, 0);
        const int width = QFontMetrics(option.font).horizontalAdvance(option.text);
        const bool right = (option.displayAlignment & Qt::AlignRight) != 0;
        // `rect.right()` is the last pixel inside, hence the 1: with a left of 10 and a width of
        // 100 it is 109, and a text 30 wide begins at 80. A right-aligned text wider than the cell
        // begins left of it and is clipped in `paint`.
        return {option.text, option.font, rect, right ? rect.right() + 1 - width : rect.left()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& cell) const override
    {
        if (!cursor)
            return QStyledItemDelegate::paint(painter, option, cell);

        // Every cell's text is drawn here, so that the caret stands where the characters do.
        const TextPlace text = place(option, cell);
        // The style draws the cell without its text. Calling the base `paint` instead would read
        // the text from the model again and draw it twice.
        QStyleOptionViewItem background(option);
        initStyleOption(&background, cell);
        background.text.clear();
        styleOf(option)->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const bool highlighted = (option.state & QStyle::State_Selected) != 0;
        const QColor ink = option.palette.color(group, highlighted ? QPalette::HighlightedText : QPalette::Text);
        const int length = static_cast<int>(text.text.size());
        const auto drawn = [&](int from, int to) {
            return QRect(text.x(from), text.rect.top(), text.x(to) - text.x(from), text.rect.height());
        };
        constexpr int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

        painter->save();
        // A pixel more on either side leaves room for the caret before the first character and
        // after the last.
        painter->setClipRect(text.rect.adjusted(-1, 0, 1, 0));
        painter->setFont(text.font);
        painter->setPen(ink);
        painter->drawText(drawn(0, length), flags, text.text);

        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (view && view->hasFocus() && cell == view->currentIndex()) {
            const auto [anchor, caret] = *cursor;
            // The anchor lies after the caret when the selection runs backwards, and either may
            // exceed the text: anchor 5 and caret 2 in a text of 3 characters select from 2 to 3.
            const int from = std::clamp(std::min(anchor, caret), 0, length);
            const int to = std::clamp(std::max(anchor, caret), 0, length);
            // The selected characters stand out of the highlight of their row, inverted.
            if (to > from) {
                painter->fillRect(drawn(from, to).adjusted(0, 1, 0, -1), ink);
                painter->setPen(option.palette.color(group, highlighted ? QPalette::Highlight : QPalette::Base));
                painter->drawText(drawn(from, to), flags, text.text.mid(from, to - from));
                painter->setPen(ink);
            }
            const int x = text.x(std::clamp(caret, 0, length));
            painter->drawLine(x, text.rect.top() + 2, x, text.rect.bottom() - 2);
        }
        painter->restore();
    }

    static const QStyle* styleOf(const QStyleOptionViewItem& option)
    {
        return option.widget ? option.widget->style() : QApplication::style();
    }

    /// The anchor and the caret of the current cell.
    std::optional<std::pair<int, int>> cursor;
};

GridView::GridView(std::vector<GridHeading> headings, int visibleRows, QWidget* parent)
    : QTableView(parent), m_model(new Model(std::move(headings), this)), m_painter(new CellPainter(this)),
      m_visibleRows(visibleRows)
{
    setModel(m_model);
    setItemDelegate(m_painter);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    // A click on a heading, the scroll bar or the room below the rows must not take the focus from a field.
    setFocusPolicy(Qt::TabFocus);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setStyleSheet("QTableView::item { padding: 0 3px }");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalHeader()->hide();
    // The font alone decides the height, 16 + 8 = 24 for a font 16 high, so the style's minimum is
    // put out of the way.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + rowMargins);

    QHeaderView* header = horizontalHeader();
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
    disconnect(header, &QHeaderView::sectionEntered, this, nullptr);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (onHeadingClicked)
            onHeadingClicked(column);
    });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this] {
        if (onHeadingMenu)
            onHeadingMenu();
    });

    int column = 0;
    for (const GridHeading& heading : m_model->headings()) {
        const int content = contentWidth(heading.mask, fontMetrics());
        // The wider of mask and heading counts: a content of 60 and a heading of 75 give 75 + 18 =
        // 93.
        setColumnWidth(column++, std::max(content, fontMetrics().horizontalAdvance(heading.text)) + cellMargins);
    }
    m_naturalWidth = header->length();
}

void GridView::showRows(int count, std::function<Cells(int)> cellsOf)
{
    m_model->setRows(count, std::move(cellsOf));
    viewport()->update();
}

void GridView::showCurrent(int row, int column)
{
    const QModelIndex cell = m_model->index(row, column);
    // Setting the current cell scrolls to it, so repeating the call for an unchanged cell would
    // undo the user's scrolling. The selection is tested as well, since a current cell need not be
    // selected.
    if (cell != currentIndex() || !selectionModel()->isSelected(cell))
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GridView::showTextCursor(int anchor, int caret)
{
    const auto cursor = std::pair(anchor, caret);
    if (std::exchange(m_painter->cursor, cursor) != cursor)
        viewport()->update();
}

int GridView::characterAt(const QModelIndex& cell, int x) const
{
    QStyleOptionViewItem option;
    // The same option and the same `place` as in painting, so the answer fits the text on screen.
    initViewItemOption(&option);
    option.rect = visualRect(cell);
    const CellPainter::TextPlace text = m_painter->place(option, cell);
    int nearest = 0;
    // Places run from 0 to the length, the last being after the text. With places at 10, 18, 26
    // and 34, an x of 23 gives 2; at 22, halfway, the lower place 1 stays. An x outside the text
    // gives the nearer end.
    for (int place = 1; place <= text.text.size(); ++place) {
        if (std::abs(text.x(place) - x) < std::abs(text.x(nearest) - x))
            nearest = place;
    }
    return nearest;
}

void GridView::scrollToCurrent()
{
    scrollTo(currentIndex());
}

const std::vector<GridHeading>& GridView::headings() const
{
    return m_model->headings();
}

std::vector<GridView::Cells> GridView::rows() const
{
    std::vector<Cells> rows;
    // The row for a new entry is left out: of 5 rows, 0 to 3 remain. With no rows at all the limit
    // is -1, and nothing is read.
    for (int row = 0; row < m_model->rowCount() - (endsInNewEntryRow ? 1 : 0); ++row) {
        if (Cells cells = m_model->cellsOf(row); cells.size() == headings().size())
            rows.push_back(std::move(cells));
    }
    return rows;
}

QSize GridView::sizeHint() const
{
    const int rows = m_visibleRows * verticalHeader()->defaultSectionSize();
    return {m_naturalWidth + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
            rows + horizontalHeader()->sizeHint().height() + 2 * frameWidth()};
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    // QTableView's own handler is not called, so the click by itself changes neither current cell
    // nor selection; that is left to `onCellClicked`.
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (!cell.isValid())
        return;
    // Where the text stands before the click, which may scroll the cell into view.
    const int character = onTextPressed ? characterAt(cell, event->position().toPoint().x()) : 0;
    // Any button counts here, while the text answers to the left one alone. The cell comes first,
    // so the owner knows which one the character belongs to.
    if (onCellClicked)
        onCellClicked(cell.row(), cell.column());
    m_dragging = event->button() == Qt::LeftButton;
    if (m_dragging && onTextPressed)
        onTextPressed(character);
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    // Measured in the current cell, wherever the pointer is, so a drag out of its side runs to
    // that end of the text. The button is tested again in case its release went elsewhere.
    if (m_dragging && (event->buttons() & Qt::LeftButton) && currentIndex().isValid() && onTextDragged)
        onTextDragged(characterAt(currentIndex(), event->position().toPoint().x()));
}

void GridView::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends a double click in place of a second press, so the press is handled here first.
    // `onCellDoubleClicked` gets no cell, as `onCellClicked` has just been given it.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && onCellDoubleClicked)
        onCellDoubleClicked();
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // Other keys stop here, so the arrows cannot move the current cell without the owner.
    if (event->matches(QKeySequence::Copy))
        QTableView::keyPressEvent(event);
}

void GridView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The style's own mark of the current cell is lost in the highlight of its row.
    if (hasFocus() && currentIndex().isValid()) {
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::HighlightedText));
        // An outline is drawn a pixel wider and higher than its rectangle, so -2 leaves one free
        // pixel on the right and below, as 1 does on the left and above.
        painter.drawRect(visualRect(currentIndex()).adjusted(1, 1, -2, -2));
    }
}

void GridView::resizeEvent(QResizeEvent* event)
{
    // Spare room goes to the widest column, which is the description.
    const auto widest = std::ranges::max_element(headings(), {}, [](const GridHeading& h) { return h.mask.width(); });
    const int column = static_cast<int>(widest - headings().begin());
    // Negative when the view narrows. With a natural width of 400, a viewport of 500 adds 100;
    // going to 450 takes 50 back, and going to 300 takes another 50, down to 400 and no further.
    const int spare = std::max(viewport()->width(), m_naturalWidth) - horizontalHeader()->length();
    if (event->size().width() != event->oldSize().width())
        setColumnWidth(column, columnWidth(column) + spare);
    QTableView::resizeEvent(event);
}

} // namespace telvoran
