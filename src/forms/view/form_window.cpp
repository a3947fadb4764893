/*
 * Builds the frame of a modal dialog and takes what its user does one action at a time. The
 * constructor lays out the bars and installs an event filter on the application, which sees the
 * window's keys and clicks before its widgets do. Bound keys, menu entries, buttons and the close
 * box all end in `perform`, which refuses to nest, refreshes the widgets after the action and
 * keeps whatever was thrown. `run` comes last, once the derived view has added its grids and
 * buttons; it blocks until `finish` and then throws the kept exception again.
 */
#include "forms/view/form_window.h"

#include "forms/form_registry.h"
#include "forms/help.h"
#include "forms/view/export/grid_export.h"
#include "forms/view/icons.h"
#include "forms/view/identity_banner.h"
#include "library/controls/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <ranges>

namespace telvoran {

namespace {

constexpr int margin = 14;
constexpr int leastWidth = 480;
constexpr QSize pictureSize(24, 24);

} // namespace

bool isEnter(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

FormWindow::FormWindow(Context& ctx, FormHeading heading)
    : QDialog(QApplication::activeModalWidget()), m_ctx(ctx), m_heading(std::move(heading)), m_body(new QVBoxLayout),
      m_topBar(new QHBoxLayout), m_middle(new QHBoxLayout), m_buttons(new QHBoxLayout)
{
    setWindowTitle(m_heading.caption);

    auto* menuBar = new QMenuBar;
    menuBar->setNativeMenuBar(false);
    // In the order of the enumerators of `Menu`, which `addMenuEntry` uses as indices into
    // `m_menus`.
    for (const char* title : {"&Acciones", "&Ver", "A&yuda"})
        m_menus.push_back(menuBar->addMenu(title));
    addMenuEntry(
        Menu::Help, "Contenido", [this] { help(); }, {}, Icon::Help);
    // Bound apart from the menu entry, since F1 prefers the topic of the focused field and the
    // entry opens the form's own.
    bindKey(Qt::Key_F1, [this] {
        const int topic = focusedHelpTopic();
        showHelp(m_ctx, topic != 0 ? topic : m_heading.helpTopic);
    });
    bindKey(Qt::Key_Escape, [this] { closeRequested(); });

    m_body->setContentsMargins(margin, margin, margin, margin);
    m_body->setSpacing(10);
    m_buttons->setContentsMargins(margin, 0, margin, 10);
    m_buttons->setSpacing(6);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStrut(leastWidth);
    layout->addWidget(menuBar);
    layout->addWidget(makeIdentityBanner(ctx, m_heading));
    m_topBar->setContentsMargins(0, 0, 0, 0);
    m_topBar->setSpacing(6);
    layout->addLayout(m_topBar);
    m_middle->setContentsMargins(0, 0, 0, 0);
    m_middle->setSpacing(0);
    m_middle->addLayout(m_body);
    layout->addLayout(m_middle);
    layout->addLayout(m_buttons);
    addStatusBar();

    // On the application rather than on this window, as a filter here would not see what goes to
    // the child widgets.
    qApp->installEventFilter(this);
}

void FormWindow::addStatusBar()
{
    m_statusBar = new QStatusBar;
    m_statusBar->setSizeGripEnabled(false);
    m_statusBar->setStyleSheet("QStatusBar { border-top: 1px solid palette(mid) } QLabel { padding: 0 8px }");
    // Whatever it comes to show, the window keeps its size.
    m_statusBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_statusBar->setFixedHeight(fontMetrics().height() + 10);

    m_screenId = new QLabel(m_heading.programName);
    m_recordMode = new QLabel;
    m_recordMode->setStyleSheet("font-weight: bold");
    for (QLabel* label : {m_screenId, m_recordMode}) {
        m_statusBar->addPermanentWidget(label);
        label->hide();
    }
    layout()->addWidget(m_statusBar);
}

void FormWindow::addMenuEntry(Menu menu, const QString& label, Action action, const std::vector<QKeySequence>& keys,
                              Icon icon)
{
    // Qt sets what follows a tab in the menu's shortcut column. It is text alone: the key itself
    // works through `bindKey`.
    const QString hint = keys.empty() || keys.front().isEmpty() ? QString() : u'\t' + spanishKeyName(keys.front());
    QAction* entry = m_menus[static_cast<std::size_t>(menu)]->addAction(iconOf(icon), label + hint);
    for (const QKeySequence& key : keys)
        bindKey(key, action);
    connect(entry, &QAction::triggered, this, [this, action = std::move(action)] { perform(action); });
}

void FormWindow::addScreenIdEntry(Action after)
{
    const auto toggle = [this, after = std::move(after)] {
        m_screenId->setVisible(m_screenId->isHidden());
        if (m_heading.screenIdShowsBandCodes)
            showCodesInBanner(*this, !m_screenId->isHidden());
        if (after)
            after();
    };
    addMenuEntry(Menu::Actions, "Panel Id On/Off", toggle, {Qt::Key_F2});
}

void FormWindow::bindKey(const QKeySequence& key, Action action)
{
    // An entry without a key is reached by the menu alone.
    if (!key.isEmpty())
        m_keys.emplace_back(key, std::move(action));
}

QAbstractButton* FormWindow::addButton(Icon icon, const QString& toolTip, Action action, const QString& caption,
                                       ButtonPlace place)
{
    auto* button = new QPushButton(iconOf(icon), caption);
    button->setToolTip(toolTip);
    button->setAccessibleName(caption.isEmpty() ? toolTip : caption);
    // A push button in a QDialog is otherwise a candidate for Enter, which here belongs to
    // `keyPressed`.
    button->setAutoDefault(false);
    button->setIconSize(pictureSize);
    button->setMinimumSize(pictureSize + QSize(20, 12));
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { perform(action); });
    // The bar ends in the stretch from `placeCommandsAtSide`, which must have run before: with the
    // stretch and two buttons the count is 3, and the new button goes in at 2, before the stretch.
    if (place == ButtonPlace::Top)
        m_topBar->insertWidget(m_topBar->count() - 1, button);
    else
        m_buttons->addWidget(button);
    return button;
}

void FormWindow::addButtonGap()
{
    m_buttons->addSpacing(margin);
    m_buttons->addStretch();
}

void FormWindow::placeCommandsAtSide()
{
    // A layout that still has a parent cannot be added to another, so it is taken out and orphaned
    // first. Buttons already in it move along.
    layout()->removeItem(m_buttons);
    m_buttons->setParent(nullptr);
    m_buttons->setDirection(QBoxLayout::TopToBottom);
    m_buttons->setContentsMargins(0, margin, margin, margin);
    m_middle->addLayout(m_buttons);
    // The bar's buttons stand from its left end.
    m_topBar->setContentsMargins(margin, 8, margin, 0);
    m_topBar->addStretch();
}

void FormWindow::showRecordMode(const QString& mode)
{
    m_recordMode->setText(mode);
    m_recordMode->setEnabled(!mode.isEmpty());
    m_recordMode->show();
}

void FormWindow::help()
{
    showHelp(m_ctx, m_heading.helpTopic);
}

void FormWindow::offerGridExports()
{
    for (QTableView* table : findChildren<QTableView*>()) {
        if (auto* grid = dynamic_cast<GridView*>(table))
            grid->onHeadingMenu = [this, grid] { perform([&] { gridmenu(m_ctx, *grid); }); };
    }
}

void FormWindow::run()
{
    offerGridExports();
    // The empty action gives the first refresh, status text and date. Should that throw or finish,
    // the window never shows.
    perform([] {});
    if (!m_finished) {
        // Sized first, since the centring uses the size: 800 by 600 in an area of 1920 by 1040 at
        // the origin goes to 560, 220.
        adjustSize();
        move(screen()->availableGeometry().center() - rect().center());
        exec();
    }
    if (m_failure)
        std::rethrow_exception(m_failure);
}

void FormWindow::perform(const Action& action)
{
    // An action that opens a message box runs an event loop, and what arrives from it for this
    // window must not start a second action in the middle of the first.
    if (m_busy || m_finished)
        return;
    m_busy = true;
    try {
        action();
        if (!m_finished)
            refresh();
        m_statusBar->showMessage(m_ctx.forms->status());
        showTodayInBanner(*this, m_ctx.clock.today());
    } catch (...) {
        m_failure = std::current_exception();
        finish();
    }
    m_busy = false;
}

void FormWindow::finish()
{
    m_finished = true;
    // The base version by name: the override would go back through `perform`, which now refuses
    // everything.
    QDialog::reject();
}

void FormWindow::reject()
{
    perform([this] { closeRequested(); });
}

void FormWindow::showEvent(QShowEvent* event)
{
    // Qt marks a focused list or button only once it has seen a Tab, and here Tab goes to the engine.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QDialog::showEvent(event);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool isKey = event->type() == QEvent::KeyPress;
    const bool isClick = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    // Qt also delivers these events to the native window object, which is no widget; passing that
    // by keeps a key from being handled twice.
    auto* target = isKey || isClick ? qobject_cast<QWidget*>(watched) : nullptr;
    // Message boxes and open menus are windows of their own, and keep their keys and clicks even
    // while this one is busy.
    if (!target || target->window() != this)
        return false;
    if (m_busy)
        return true;
    if (isClick)
        return mousePressed(target);
    // While the menu bar has the keyboard, Esc and the arrows are its own.
    return !qobject_cast<QMenuBar*>(target) && handleKey(target, *static_cast<QKeyEvent*>(event));
}

bool FormWindow::handleKey(QWidget* target, const QKeyEvent& key)
{
    // What a compose sequence or an input method types comes without a key, and is typing alone.
    if (key.key() == 0 || key.key() == Qt::Key_unknown)
        return keyPressed(target, key);
    // Keys of the number pad carry an extra modifier, and match the same bindings without it.
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    // From the newest back, so that a view's own Esc replaces the one from the constructor.
    for (const auto& [bound, action] : m_keys | std::views::reverse) {
        if (bound == pressed) {
            perform(action);
            return true;
        }
    }
    // `keyPressed` is still asked first; an unbound F1 to F12 is swallowed whatever it answers.
    const bool isFunctionKey = key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F12;
    return keyPressed(target, key) || isFunctionKey;
}

} // namespace telvoran
