#include "forms/view/grid_view.h"

#include "forms/view/field_editor.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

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
        m_cellsOf = std::move(cellsOf);
        if (count > m_count) {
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

GridView::GridView(std::vector<GridHeading> headings, int visibleRows, QWidget* parent)
    : QTableView(parent), m_model(new Model(std::move(headings), this)), m_visibleRows(visibleRows)
{
    setModel(m_model);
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
    if (cell != currentIndex() || !selectionModel()->isSelected(cell))
        selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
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
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (cell.isValid() && onCellClicked)
        onCellClicked(cell.row(), cell.column());
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() && onCellDoubleClicked)
        onCellDoubleClicked();
}

void GridView::keyPressEvent(QKeyEvent* event)
{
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
        painter.drawRect(visualRect(currentIndex()).adjusted(1, 1, -2, -2));
    }
}

void GridView::resizeEvent(QResizeEvent* event)
{
    // Spare room goes to the widest column, which is the description.
    const auto widest = std::ranges::max_element(headings(), {}, [](const GridHeading& h) { return h.mask.width(); });
    const int column = static_cast<int>(widest - headings().begin());
    const int spare = std::max(viewport()->width(), m_naturalWidth) - horizontalHeader()->length();
    if (event->size().width() != event->oldSize().width())
        setColumnWidth(column, columnWidth(column) + spare);
    QTableView::resizeEvent(event);
}

} // namespace telvoran
