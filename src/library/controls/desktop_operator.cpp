#include "library/controls/desktop_operator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QSet>
#include <QStatusBar>
#include <QTimer>

namespace telvoran {

namespace {

QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::Question:
        return QMessageBox::Question;
    case BoxIcon::Exclamation:
        return QMessageBox::Warning;
    case BoxIcon::Stop:
        return QMessageBox::Critical;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton qtButton(Answer answer, bool isOkOrCancel)
{
    if (isOkOrCancel)
        return answer == Answer::Yes ? QMessageBox::Ok : QMessageBox::Cancel;
    if (answer == Answer::Cancel)
        return QMessageBox::Cancel;
    return answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No;
}

QWidget* windowOnTop()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : QApplication::activeWindow();
}

/// A box hears only the keys that are pressed while it is open. The key that opened it may still be
/// held down, repeating, or come up over it, and must not answer it.
class KeysPressedInBox : public QObject {
public:
    explicit KeysPressedInBox(QWidget& box) : m_box(box) { QCoreApplication::instance()->installEventFilter(this); }
    ~KeysPressedInBox() override { QCoreApplication::instance()->removeEventFilter(this); }
    KeysPressedInBox(const KeysPressedInBox&) = delete;
    KeysPressedInBox& operator=(const KeysPressedInBox&) = delete;

private:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const bool isPress = event->type() == QEvent::KeyPress;
        if ((!isPress && event->type() != QEvent::KeyRelease) || !receiver->isWidgetType()
            || static_cast<QWidget*>(receiver)->window() != &m_box)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (isPress && !key.isAutoRepeat())
            m_pressed.insert(key.key());
        return !m_pressed.contains(key.key());
    }

    QWidget& m_box;
    QSet<int> m_pressed;
};

int showBox(QString text, const QString& title, BoxIcon icon, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton preselected)
{
    // The ERP's texts break their lines with a carriage return alone.
    text.replace("\r\n", "\n").replace(u'\r', u'\n');
    QMessageBox box(qtIcon(icon), title.isEmpty() ? QCoreApplication::applicationName() : title, text, buttons,
                    windowOnTop());
    // Texts quote file names and replies that come from outside.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(preselected);
    const KeysPressedInBox freshKeys(box);
    // A focused button is what Enter presses, whichever is the default.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    if (QAbstractButton* button = box.button(preselected))
        button->setFocus();
    return box.exec();
}

bool isModifier(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr
           || key == Qt::Key_Meta;
}

bool drivesMenus(const QWidget& receiver, const QKeyEvent& key)
{
    return key.modifiers().testFlag(Qt::AltModifier) || qobject_cast<const QMenuBar*>(&receiver);
}

bool isInput(const QEvent& event)
{
    return event.isInputEvent() || event.type() == QEvent::Close;
}

/// A menu is a window of its own, so this goes on where `QWidget::isAncestorOf` stops.
bool isMenuOf(const QWidget* window, const QWidget& widget)
{
    const QWidget* owner = widget.window();
    while (owner->windowType() == Qt::Popup && owner->parentWidget())
        owner = owner->parentWidget()->window();
    return owner == window && widget.window() != window;
}

} // namespace

DesktopOperator::DesktopOperator()
{
    QCoreApplication::instance()->installEventFilter(this);
}

void DesktopOperator::showStatusIn(QLabel& panel)
{
    panel.setTextFormat(Qt::PlainText);
    m_statusPanel = &panel;
}

void DesktopOperator::skipWaits(bool on)
{
    m_skipsWaits = on;
    if (on)
        endWaitForKey();
}

void DesktopOperator::errorBox(const QString& text)
{
    messageBox(text, {}, BoxIcon::Stop);
}

void DesktopOperator::messageBox(const QString& text, const QString& title, BoxIcon icon)
{
    // The box holds an unattended program: whatever started it should be able to tell why.
    qWarning().noquote() << text;
    const QScopedValueRollback<Wait*> takesInput(m_wait, nullptr);
    showBox(text, title, icon, QMessageBox::Ok, QMessageBox::Ok);
}

Answer DesktopOperator::ask(const Question& question)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    buttons.setFlag(QMessageBox::Cancel, question.offersCancel);
    if (question.isOkOrCancel)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    const QScopedValueRollback<Wait*> takesInput(m_wait, nullptr);
    const int chosen = showBox(question.text, question.title, question.icon, buttons,
                               qtButton(question.preselected, question.isOkOrCancel));
    if (chosen == QMessageBox::Cancel)
        return Answer::Cancel;
    return chosen == QMessageBox::Yes || chosen == QMessageBox::Ok ? Answer::Yes : Answer::No;
}

void DesktopOperator::status(const QString& text)
{
    if (const QWidget* window = windowOnTop()) {
        if (auto* bar = window->findChild<QStatusBar*>({}, Qt::FindDirectChildrenOnly))
            bar->showMessage(text);
    }
    if (m_statusPanel && m_statusPanel->text() != text) {
        m_statusPanel->setText(text);
        // The work that the message announces may keep the thread for long.
        m_statusPanel->repaint();
    }
}

std::optional<QChar> DesktopOperator::waitForKey(std::chrono::milliseconds timeout)
{
    const bool needsNoWait = m_skipsWaits || !m_keys.empty();
    wait(needsNoWait ? std::chrono::milliseconds::zero() : timeout, true);
    if (m_keys.empty())
        return std::nullopt;
    const QChar key = m_keys.front();
    m_keys.pop_front();
    return key;
}

void DesktopOperator::pause(std::chrono::milliseconds duration)
{
    wait(duration, false);
}

void DesktopOperator::wait(std::chrono::milliseconds duration, bool endsAtKey)
{
    Wait current;
    current.endsAtKey = endsAtKey;
    const QScopedValueRollback<Wait*> waiting(m_wait, &current);
    if (duration.count() <= 0) {
        current.loop.processEvents();
        return;
    }
    QTimer::singleShot(duration, Qt::PreciseTimer, &current.loop, &QEventLoop::quit);
    current.loop.exec();
}

void DesktopOperator::endWaitForKey()
{
    if (m_wait && m_wait->endsAtKey)
        m_wait->loop.quit();
}

bool DesktopOperator::isRepeat(const QKeyEvent& press) const
{
    // An X server repeats a key as a release and a press of the same moment, and Qt tells them from a real
    // release only when it already has the press. Events made by a program may carry no moment at all.
    return press.isAutoRepeat()
           || (press.key() == m_lastRelease.key && press.timestamp() == m_lastRelease.time && press.timestamp() != 0);
}

bool DesktopOperator::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const auto& release = *static_cast<QKeyEvent*>(event);
        m_lastRelease = {release.key(), release.timestamp()};
    }
    if (!isInput(*event) || !receiver->isWidgetType())
        return false;
    const auto& widget = *static_cast<QWidget*>(receiver);
    const auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;

    const QWidget* home = m_statusPanel ? m_statusPanel->window() : nullptr;
    if (widget.window() == home)
        return key && !drivesMenus(widget, *key) && takeKey(*key);
    if (!m_wait || isMenuOf(home, widget))
        return false;

    if (key)
        takeKey(*key);
    // An accepted override keeps the key from the screen's shortcuts; an ignored close does not close.
    event->setAccepted(event->type() != QEvent::Close);
    return true;
}

bool DesktopOperator::takeKey(const QKeyEvent& key)
{
    if (isModifier(key.key()))
        return false;
    // A key held down repeats for as long as it is held: it ends one wait, not every wait that it lasts through.
    if (isRepeat(key))
        return true;
    if (key.key() == Qt::Key_Escape)
        m_keys.push_back(escapeKey);
    else
        m_keys.push_back(key.text().isEmpty() ? QChar() : key.text().front());
    endWaitForKey();
    return true;
}

} // namespace telvoran
