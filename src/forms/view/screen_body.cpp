/*
 * Builds the widgets of a screen from its declared layout once, in the constructor, and from then
 * on copies the engine's state into them. Building walks the layout recursively and notes editors,
 * grids, swatches and buttons in lists, beside the column, level or event they stand for;
 * showState walks those lists again. What the user does goes out through four callbacks, called
 * untested, so the owner sets them before input arrives. The lists keep references into the
 * screen, which must therefore outlive the body.
 */
#include "forms/view/screen_body.h"

#include "forms/view/field_editor.h"
#include "forms/view/grid_view.h"
#include "forms/view/icons.h"
#include "platform/values/text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <ranges>

namespace telvoran {

namespace {

using Kind = ScreenLayout::Kind;

constexpr int gap = 10;
constexpr int swatchSide = 84;
constexpr int noteCharacters = 28;
/// A label wider than this wraps, so that one long label does not push every field of its stack aside.
constexpr int labelCharacters = 30;

/// Writes the caption of the page in front in bold, and gives every tab the width of its caption in
/// bold, so that no tab moves when another page comes to the front. The window is made wide enough
/// for all of them, since a bar that scrolls moves them too.
class BoldFrontTabs final : public QTabBar {
public:
    BoldFrontTabs()
    {
        setStyleSheet("QTabBar::tab:selected { font-weight: bold }");
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
    }

protected:
    [[nodiscard]] QSize tabSizeHint(int index) const override
    {
        QSize size = QTabBar::tabSizeHint(index);
        // The tab in front is already measured in bold through the style sheet; adding the
        // difference to it as well would count it twice.
        if (index == currentIndex())
            return size;
        QFont bold = font();
        bold.setBold(true);
        const QString caption = tabText(index);
        // If the caption takes 80 pixels plain and 90 bold, a hint of 110 becomes 120.
        // TextShowMnemonic leaves the "&" marks out of both widths.
        size.rwidth() += QFontMetrics(bold).size(Qt::TextShowMnemonic, caption).width()
                         - fontMetrics().size(Qt::TextShowMnemonic, caption).width();
        return size;
    }
};

class PagesWithBoldFront final : public QTabWidget {
public:
    // setTabBar is protected and must run before the first page is added, hence a class with just
    // a constructor.
    PagesWithBoldFront() { setTabBar(new BoldFrontTabs); }
};

// Wraps a layout in a widget for places that take no bare layout, such as a tab page. The margin
// replaces the style's default, so nested blocks do not indent further.
QWidget* holding(QLayout* layout, int margin = 0)
{
    auto* widget = new QWidget;
    layout->setContentsMargins(margin, margin, margin, margin);
    widget->setLayout(layout);
    return widget;
}

QLabel* makeLabel(const QString& caption, bool wraps)
{
    auto* label = new QLabel(caption);
    // The limit is in average characters: at 6 pixels each it is 180, so a caption of 200 pixels
    // wraps and one of 170 keeps its own width.
    const int widest = labelCharacters * label->fontMetrics().averageCharWidth();
    if (wraps && label->fontMetrics().horizontalAdvance(caption) > widest) {
        label->setWordWrap(true);
        label->setFixedWidth(widest);
    }
    return label;
}

QLabel* makeNote(const QString& text)
{
    auto* note = new QLabel(text);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note->setMinimumWidth(noteCharacters * note->fontMetrics().averageCharWidth());
    return note;
}

/// An untouched new-entry row shows nothing for the values that are still empty.
GridView::Cells cellsOf(const GridLevel& level, int row)
{
    const LevelEntry& entry = level.rows()[static_cast<std::size_t>(row)];
    GridView::Cells cells;
    for (std::size_t place = 0; place < level.definition().fields.size(); ++place)
        cells.push_back(entry.values[place].value);

    const bool isUntouched = row == level.lastRow() && !(row == level.row() && level.isChanged());
    // Just the trailing empties go: empty, 5, empty leaves two cells, the first still empty, so
    // that 5 stays in its column.
    while (isUntouched && !level.definition().showsZerosInNewRow && !cells.empty() && isEmpty(cells.back()))
        cells.pop_back();
    return cells;
}

} // namespace

ScreenBody::ScreenBody(const MaintenanceScreen& screen) : m_screen(screen)
{
    setLayout(makeStack({screen.definition().layout}));
    layout()->setContentsMargins(0, 0, 0, 0);
}

// Building.

QGridLayout* ScreenBody::makeStack(const std::vector<ScreenLayout>& items)
{
    auto* stack = new QGridLayout;
    stack->setHorizontalSpacing(gap);
    stack->setVerticalSpacing(7);
    // Column 0 holds the captions that open a line and column 1 the fields, which takes the spare
    // width; other blocks span both.
    stack->setColumnStretch(1, 1);
    for (const ScreenLayout& item : items) {
        if (item.kind == Kind::Field)
            addLine(*stack, {item});
        else if (item.kind == Kind::Row)
            addLine(*stack, item.items);
        else
            stack->addWidget(makeBlock(item), stack->rowCount(), 0, 1, 2);
    }
    stack->setAlignment(Qt::AlignTop);
    return stack;
}

void ScreenBody::addLine(QGridLayout& stack, const std::vector<ScreenLayout>& fields)
{
    // Read once, since adding the caption raises rowCount and the fields must stand in the same
    // row.
    const int row = stack.rowCount();
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    for (const ScreenLayout& item : fields) {
        // A word after a field, such as its unit, stands on its line.
        if (item.kind == Kind::Note) {
            line->addWidget(new QLabel(item.text));
            continue;
        }
        if (item.kind == Kind::Button) {
            line->addWidget(makeArrow(item));
            continue;
        }
        const MaintenanceScreen::Place place = m_screen.placeOf(*item.column);
        QWidget* editor = makeEditor(place, nullptr);
        if (const QString& caption = place.level.field(place.field).label; !caption.isEmpty()) {
            auto* label = makeLabel(caption, line->isEmpty());
            label->setBuddy(editor);
            // A field that opens the line has its caption in column 0, where captions line up down
            // the stack; a later caption stands inside the line after a gap.
            if (line->isEmpty()) {
                stack.addWidget(label, row, 0);
            } else {
                line->addSpacing(gap);
                line->addWidget(label);
            }
        }
        line->addWidget(editor);
    }
    line->addStretch();
    stack.addLayout(line, row, 1);
}

// Calls itself or makeStack for the kinds that hold others. makeStack lays out fields and rows
// itself and does not send them back here, so wrapping a lone one in a stack ends the recursion.
QWidget* ScreenBody::makeBlock(const ScreenLayout& item)
{
    switch (item.kind) {
    case Kind::Note:
        return makeNote(item.text);
    case Kind::Grid:
        return makeGrid(item);
    case Kind::Button:
        return makeButton(item);
    case Kind::Pages:
        return makePages(item);
    case Kind::Swatch: {
        auto* square = new QLabel;
        square->setFixedSize(swatchSide, swatchSide);
        m_swatches.push_back({*item.column, square});
        return square;
    }
    case Kind::Beside: {
        auto* across = new QHBoxLayout;
        across->setSpacing(gap);
        for (const ScreenLayout& each : item.items)
            across->addWidget(makeBlock(each), each.kind == Kind::Note ? 1 : 0);
        return holding(across);
    }
    case Kind::Group: {
        auto* frame = new QGroupBox(item.text);
        frame->setLayout(makeStack(item.items));
        return frame;
    }
    case Kind::Field:
    case Kind::Row:
        return holding(makeStack({item}));
    case Kind::Page:
        return makePage(item);
    case Kind::Stack:
        break;
    }
    return holding(makeStack(item.items));
}

/// The buttons that end a page stand in its lower right corner, however few fields are above them.
QWidget* ScreenBody::makePage(const ScreenLayout& item)
{
    // The base of a reverse iterator is the element after it, so this is the first of the closing
    // buttons. In field, button A, field, button B, button C it is B, and A stays among the
    // fields; a page of buttons alone puts them all in the corner.
    auto ending = std::ranges::find_if(item.items | std::views::reverse, [](const ScreenLayout& each) {
                      return each.kind != Kind::Button;
                  }).base();
    auto* page = new QVBoxLayout;
    page->setSpacing(gap);
    page->addLayout(makeStack(std::vector<ScreenLayout>(item.items.begin(), ending)));
    page->addStretch();
    if (ending != item.items.end()) {
        auto* corner = new QHBoxLayout;
        corner->setSpacing(6);
        corner->addStretch();
        for (; ending != item.items.end(); ++ending)
            corner->addWidget(makePageButton(*ending));
        page->addLayout(corner);
    }
    return holding(page, gap);
}

QWidget* ScreenBody::makePages(const ScreenLayout& item)
{
    m_pages = m_screen.definition().frontPageInBold ? new PagesWithBoldFront : new QTabWidget;
    m_pages->setFocusPolicy(Qt::NoFocus);
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (const ScreenLayout& page : item.items) {
        // The count before addTab is the index the page will get. Buttons built meanwhile record
        // it, which is how showState picks the one on the front page.
        m_page = m_pages->count();
        m_pages->addTab(makeBlock(page), page.text);
    }
    m_page.reset();
    // Connected after the pages are in, since adding the first one already emits this signal.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        // showState also changes the page, and then it equals the engine's, so that is not
        // reported as a click.
        if (page >= 0 && page != m_screen.frontPage())
            onPageClicked(page);
    });
    return m_pages;
}

QWidget* ScreenBody::makeGrid(const ScreenLayout& item)
{
    // The cast throws if the column does not belong to a grid level.
    const auto& level = dynamic_cast<const GridLevel&>(m_screen.placeOf(*item.column).level);
    std::vector<GridHeading> headings;
    for (const ScreenField& field : level.definition().fields)
        headings.push_back({field.label, field.mask});

    auto* view = new GridView(std::move(headings), item.visibleRows);
    view->onCellClicked = [this, &level](int row, int column) { onCellClicked(level.field(column).column, row); };
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { coverCurrentCell(); });
    view->endsInNewEntryRow = true;
    m_grids.push_back({level, view, item.visibleRows});
    // One hidden editor per column, in the viewport; showEditor shows the focused one and
    // coverCurrentCell lays it over the cell.
    for (int place = 0; place < level.fieldCount(); ++place)
        makeEditor({level, place}, view)->hide();
    return view;
}

QWidget* ScreenBody::makeButton(const ScreenLayout& item)
{
    auto* line = new QHBoxLayout;
    line->addStretch();
    line->addWidget(makePageButton(item));
    return holding(line);
}

QAbstractButton* ScreenBody::makePageButton(const ScreenLayout& item)
{
    const auto& events = m_screen.definition().events;
    // The layout must name an event of this screen, since the result is used unchecked. The
    // reference points into the definition, and showState compares its address with the focused
    // button.
    const ScreenEvent& event = *std::ranges::find(events, item.text, &ScreenEvent::name);
    const QString caption = event.buttonCaption();
    auto* button = new QPushButton(iconOf(event.icon), caption);
    button->setToolTip(event.toolTip);
    button->setAccessibleName(caption.isEmpty() ? event.toolTip : caption);
    // Otherwise Enter in a dialog could press it.
    button->setAutoDefault(false);
    // No tab stop: the engine says when it has the focus.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, &event] { onButtonClicked(event); });
    m_buttons.push_back({event, button, m_page});
    return button;
}

QWidget* ScreenBody::makeArrow(const ScreenLayout& item)
{
    const auto& events = m_screen.definition().events;
    const ScreenEvent& event = *std::ranges::find(events, item.text, &ScreenEvent::name);
    auto* button = new QToolButton;
    // Without a picture of its own it points at the field that it chooses for.
    if (event.icon == Icon::None)
        button->setArrowType(Qt::RightArrow);
    else
        button->setIcon(iconOf(event.icon));
    button->setToolTip(event.toolTip);
    button->setAccessibleName(event.toolTip.isEmpty() ? event.label : event.toolTip);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, &event] { onButtonClicked(event); });
    m_buttons.push_back({event, button, m_page});
    return button;
}

QWidget* ScreenBody::makeEditor(MaintenanceScreen::Place place, GridView* grid)
{
    const ScreenField& field = place.level.field(place.field);
    // A grid's editor is a child of the viewport because visualRect gives positions in viewport
    // coordinates.
    FieldEditor* editor = FieldEditor::create(field.mask, place.level.context().clock, grid ? grid->viewport() : this);
    editor->widget()->setToolTip(field.toolTip);
    editor->widget()->setAccessibleName(field.label.isEmpty() ? field.column.name : trimBlanks(field.label));
    // Text that is not a value yet goes out as nothing. In a field without the focus,
    // showState(false) puts the engine's value back over the change.
    editor->onEdited = [this, editor] {
        // A drop or a pop-up can change a field that the engine has not let the focus into.
        if (editor == focusedEditor())
            onTyped(editor->isValid() ? std::optional(editor->value()) : std::nullopt);
        else
            showState(false);
    };
    m_editors.push_back({place, editor, grid});
    return editor->widget();
}

// Showing.

void ScreenBody::showState(bool isTyping)
{
    // The page comes first, so that the focused field is on a visible page when it is entered.
    if (m_pages)
        m_pages->setCurrentIndex(m_screen.frontPage());
    for (const Swatch& swatch : m_swatches) {
        const QString colour = trimBlanks(toText(m_screen.placeOf(swatch.column).level.value(swatch.column)));
        // The column's text goes into the style sheet as it is, so it has to be a colour that Qt
        // reads there.
        swatch.square->setStyleSheet("border: 1px solid palette(dark); border-radius: 3px; background: "
                                     + (colour.isEmpty() ? "palette(base)" : colour));
    }
    for (const Button& button : m_buttons)
        button.button->setEnabled(m_screen.isEnabled(button.event));
    // Grids before editors, since showGrid sets the current cell that coverCurrentCell measures.
    for (const Grid& grid : m_grids)
        showGrid(grid);
    for (const Editor& editor : m_editors)
        showEditor(editor, isTyping);
    coverCurrentCell();

    // Entering again in the middle of typing is avoided, unless the keyboard focus is elsewhere in
    // the window.
    if (FieldEditor* editor = focusedEditor(); editor && !(isTyping && window()->focusWidget() == editor->widget()))
        editor->enter();
    // The button of the page in front, where every page has one of the event.
    for (const Button& button : m_buttons) {
        if (&button.event == m_screen.focusedButton() && (!button.page || button.page == m_screen.frontPage()))
            button.button->setFocus();
    }
}

void ScreenBody::showGrid(const Grid& grid)
{
    // A copy, since the view also paints under a box that opens in the middle of a reload.
    std::vector<GridView::Cells> rows;
    for (int row = 0; row <= grid.level.lastRow(); ++row)
        rows.push_back(cellsOf(grid.level, row));
    grid.view->showRows(grid.level.lastRow() + 1,
                        [rows = std::move(rows)](int row) { return rows.at(static_cast<std::size_t>(row)); });

    if (&grid.level != m_screen.currentGrid())
        return grid.view->clearSelection();
    const ScreenField* field = m_screen.focusedField();
    // Without a focused field the first column is marked and the grid takes the keyboard itself.
    grid.view->showCurrent(grid.level.row(), field ? m_screen.placeOf(field->column).field : 0);
    grid.view->scrollToCurrent();
    if (!field)
        grid.view->setFocus();
}

void ScreenBody::showEditor(const Editor& shown, bool isTyping)
{
    const auto& [level, place] = shown.place;
    shown.editor->setValue(level.value(level.field(place).column));
    if (const auto& tipColumn = level.field(place).tipColumn)
        shown.editor->widget()->setToolTip(trimBlanks(toText(level.value(*tipColumn))));
    if (!isTyping)
        shown.editor->endTyping();
    // In a grid the editor shows just where the focus is; outside one it stays visible and the
    // level says whether it can be entered.
    if (shown.grid)
        shown.editor->widget()->setVisible(isFocused(shown));
    else
        shown.editor->setEditable(level.canEnter(place));
    // The others leave before showState enters the focused one.
    if (!isFocused(shown))
        shown.editor->leave();
}

void ScreenBody::coverCurrentCell()
{
    for (const Editor& editor : m_editors) {
        if (editor.grid && isFocused(editor))
            editor.editor->widget()->setGeometry(editor.grid->visualRect(editor.grid->currentIndex()));
    }
}

bool ScreenBody::isFocused(const Editor& candidate) const
{
    // Compared by address, so both sides must refer to the same definition's fields.
    return &candidate.place.level.field(candidate.place.field) == m_screen.focusedField();
}

FieldEditor* ScreenBody::focusedEditor() const
{
    const auto found = std::ranges::find_if(m_editors, [this](const Editor& editor) { return isFocused(editor); });
    return found == m_editors.end() ? nullptr : found->editor;
}

const ScreenField* ScreenBody::fieldAt(QWidget* widget) const
{
    const auto found = std::ranges::find(m_editors, FieldEditor::of(widget), &Editor::editor);
    return found == m_editors.end() ? nullptr : &found->place.level.field(found->place.field);
}

int ScreenBody::rowsInView() const
{
    const auto found = std::ranges::find(m_grids, m_screen.currentGrid(), [](const Grid& grid) { return &grid.level; });
    // 0 when no grid is current: a null pointer matches no level's address.
    return found == m_grids.end() ? 0 : found->rowsInView;
}

} // namespace telvoran
