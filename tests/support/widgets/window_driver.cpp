/*
 * Plays the user of a Qt program: finds widgets by the captions a user reads, sends them key and
 * mouse events, and reads back what they show. WindowDriver filters the application's events for
 * modal windows being shown, and runs on each the script queued for its title. Scripts run from
 * the event loop, while the code that opened the window may still be waiting for it to close. A
 * lookup that finds nothing throws, and for a scripted window that becomes a test failure.
 */
#include "support/widgets/window_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace telvoran {

namespace {

[[noreturn]] void missing(const QString& what)
{
    throw std::runtime_error("The window has no " + what.toStdString());
}

template <typename Widget, typename Test>
Widget* visibleChild(const QWidget* window, Test test)
{
    for (Widget* child : window->findChildren<Widget*>()) {
        // findChildren also descends into dialogs that have this window as parent, so a child must
        // belong to the window itself; being visible leaves out pages behind.
        if (child->window() == window && child->isVisible() && test(*child))
            return child;
    }
    return nullptr;
}

// The grid that holds the focus goes first, also when the focus is in an editor inside it; failing
// that, the first visible one is taken.
QTableView* gridOf(const QWidget* window)
{
    for (QWidget* inner = window->focusWidget(); inner && inner != window; inner = inner->parentWidget()) {
        if (auto* grid = qobject_cast<QTableView*>(inner))
            return grid;
    }
    auto* grid = visibleChild<QTableView>(window, [](const QTableView&) { return true; });
    if (!grid)
        missing("grid");
    return grid;
}

QPoint centreOfCell(QTableView* grid, int row, int column)
{
    const QModelIndex cell = grid->model()->index(row, column);
    if (!cell.isValid())
        missing(QString("cell %1, %2").arg(row).arg(column));
    // A cell scrolled out of view has its rectangle outside the viewport, where a click would miss
    // it. The point is in the viewport's coordinates, so clicks go to the viewport and not to the
    // grid.
    grid->scrollTo(cell);
    return grid->visualRect(cell).center();
}

} // namespace

// An open popup, such as a menu, takes the keys before the window does. The target is worked out
// anew for each event, since any key may move the focus, open a popup or close the window.
QWidget* DrivenWindow::keyTarget() const
{
    if (!isOpen())
        throw std::runtime_error("A key for a window that has closed");
    QWidget* window = QApplication::activePopupWidget();
    if (!window) {
        window = m_window;
        window->activateWindow();
    }
    // Lets the activation and other pending events take effect before the focus is read.
    QCoreApplication::processEvents();
    return window->focusWidget() ? window->focusWidget() : window;
}

void DrivenWindow::press(const QString& keys)
{
    for (const QString& name : keys.split(u' ', Qt::SkipEmptyParts)) {
        // Qt reports Shift+Tab as a key of its own, Backtab, and widgets look for that one.
        const QKeyCombination key = QKeySequence::fromString(name == "Shift+Tab" ? "Shift+Backtab" : name)[0];
        if (key.key() == Qt::Key_unknown)
            throw std::runtime_error("No key is called " + name.toStdString());
        // Only the space carries text here, so letters meant for a field go through type().
        QKeyEvent event(QEvent::KeyPress, key.key(), key.keyboardModifiers(), key.key() == Qt::Key_Space ? " " : "");
        QApplication::sendEvent(keyTarget(), &event);
        // The press may have closed the window, as Return on a default button does, and then
        // nothing is left to get the release.
        if (isOpen()) {
            QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
            QApplication::sendEvent(keyTarget(), &release);
        }
    }
}

void DrivenWindow::type(const QString& text)
{
    for (const QChar character : text) {
        // Qt's codes for the Latin letters are those of the capitals: "a" goes as Key_A with the
        // text "a".
        QKeyEvent event(QEvent::KeyPress, character.toUpper().unicode(), Qt::NoModifier, character);
        QApplication::sendEvent(keyTarget(), &event);
    }
}

void DrivenWindow::click(const QString& button)
{
    auto* found = visibleChild<QAbstractButton>(m_window, [&](const QAbstractButton& candidate) {
        // The mark of the access key is dropped, so "&Aceptar" is found as "Aceptar".
        return candidate.toolTip() == button || candidate.text().remove(u'&') == button;
    });
    if (!found)
        missing("button " + button);
    // Near the left edge, where a check box has its box.
    QTest::mouseClick(found, Qt::LeftButton, {}, QPoint(8, found->height() / 2));
}

void DrivenWindow::choose(const QString& entry)
{
    for (const QMenu* menu : m_window->findChildren<QMenu*>()) {
        for (QAction* action : menu->actions()) {
            // A menu text may hold its shortcut after a tab: "Copiar\tCtrl+C" is found as
            // "Copiar".
            if (action->text().section(u'\t', 0, 0) == entry)
                return action->trigger();
        }
    }
    missing("menu entry " + entry);
}

void DrivenWindow::clickCell(int row, int column)
{
    QTableView* grid = gridOf(m_window);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOfCell(grid, row, column));
}

void DrivenWindow::doubleClickCell(int row, int column)
{
    clickCell(row, column);
    // Sought again, because the first click may have moved the focus and with it the grid that
    // gridOf() picks.
    QTableView* grid = gridOf(m_window);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centreOfCell(grid, row, column));
}

void DrivenWindow::clickHeading(int column, Qt::MouseButton button)
{
    QHeaderView* header = gridOf(m_window)->horizontalHeader();
    // The position allows for sideways scrolling: a section at 100 that is 80 wide is clicked at
    // 140.
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5);
    QTest::mouseClick(header->viewport(), button, {}, centre);
    if (button == Qt::RightButton) {
        // The simulated right click brings no context menu event with it, so one is sent by hand.
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, header->mapToGlobal(centre));
        QApplication::sendEvent(header->viewport(), &event);
    }
}

// An accessible name wins over a label. A label counts only when it has a buddy, so a plain text
// that reads the same is passed over.
QWidget* DrivenWindow::field(const QString& caption) const
{
    if (auto* named = visibleChild<QWidget>(m_window, [&](const QWidget& w) { return w.accessibleName() == caption; }))
        return named;
    const auto* label =
        visibleChild<QLabel>(m_window, [&](const QLabel& l) { return l.buddy() && l.text() == caption; });
    if (!label)
        missing("field " + caption);
    return label->buddy();
}

QString DrivenWindow::text(const QString& caption) const
{
    QWidget* widget = field(caption);
    if (const auto* list = qobject_cast<QComboBox*>(widget))
        return list->currentText();
    if (const auto* memo = qobject_cast<QPlainTextEdit*>(widget))
        return memo->toPlainText();
    if (const auto* box = qobject_cast<QAbstractButton*>(widget))
        return box->isChecked() ? "Sí" : "No";
    // Read as a Qt property, which serves line edits and other widgets alike; a widget without it
    // gives an empty text.
    return widget->property("text").toString();
}

QString DrivenWindow::focus() const
{
    // This is the window's own record of its focus, which it keeps even while another window is
    // active.
    const QWidget* focused = m_window->focusWidget();
    if (!focused)
        return {};
    // The user sees no focus on a widget that is not shown, such as one on a page behind.
    if (m_window->isVisible() && !focused->isVisible())
        return "hidden " + focused->accessibleName();
    if (qobject_cast<const QTableView*>(focused))
        return "grid";
    const auto* label = visibleChild<QLabel>(m_window, [&](const QLabel& l) { return l.buddy() == focused; });
    // A panel shows a filter's operator beside its label, and names the field by both.
    if (!label || focused->accessibleName().startsWith(label->text()))
        return focused->accessibleName();
    return label->text();
}

// Takes every column of the model, in the model's order, even those the grid hides or has moved:
// cells 12 and "Ana" give "12|Ana".
QStringList DrivenWindow::rows() const
{
    const QAbstractItemModel* model = gridOf(m_window)->model();
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

bool DrivenWindow::shows(const QString& text) const
{
    return visibleChild<QLabel>(m_window, [&](const QLabel& label) { return label.text() == text; })
           || visibleChild<QStatusBar>(m_window, [&](const QStatusBar& bar) { return bar.currentMessage() == text; })
           || visibleChild<QLineEdit>(m_window, [&](const QLineEdit& line) { return line.text() == text; });
}

void DrivenWindow::screenshot(const QString& name) const
{
    const QString folder = qEnvironmentVariable("TELVORAN_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    // With a popup open, keyTarget() leads to the popup, and that is what the picture shows.
    EXPECT_TRUE(keyTarget()->window()->grab().save(folder + u'/' + name + ".png"));
}

WindowDriver::WindowDriver()
{
    qApp->installEventFilter(this);
}

WindowDriver::~WindowDriver()
{
    for (const auto& expected : m_expected)
        ADD_FAILURE() << "This window never opened: " << expected.first.toStdString();
}

// Windows must open in the order in which they were expected, since only the front of the queue is
// compared.
void WindowDriver::expect(const QString& title, Script script)
{
    m_expected.emplace_back(title, std::move(script));
}

bool WindowDriver::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = event->type() == QEvent::Show && !event->spontaneous() ? qobject_cast<QWidget*>(watched) : nullptr;
    // The show event comes before the dialog is ready for work, so the script waits for the next
    // turn of the event loop. With the window as context, the call is dropped if the window is
    // destroyed first.
    if (window && window->isWindow() && window->isModal())
        QTimer::singleShot(0, window, [this, window] { drive(window); });
    return false;
}

void WindowDriver::drive(QWidget* window)
{
    // Copied now, because the window may be gone by the time a failure is reported.
    const std::string title = window->windowTitle().toStdString();
    DrivenWindow driven(window);
    try {
        if (m_expected.empty() || m_expected.front().first != window->windowTitle())
            throw std::runtime_error("The window was not expected");
        const Script script = std::move(m_expected.front().second);
        // Leaves the queue before the script runs: the script may open another modal window, whose
        // own drive() then runs inside this one and must find its title in front.
        m_expected.pop_front();
        script(driven);
        if (driven.isOpen())
            throw std::runtime_error("The script left the window open");
    } catch (const std::exception& error) {
        // Caught here because an exception must not pass through Qt's event loop.
        ADD_FAILURE() << title << ": " << error.what();
    }
    // Hiding ends a dialog's event loop, whatever the dialog thinks of being closed.
    if (driven.isOpen())
        window->hide();
}

} // namespace telvoran
