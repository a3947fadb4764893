/*
 * Waits on a single-shot timer and then sends a key press and release for each character straight
 * to the focused widget.
 */
#include "library/controls/key_timer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace telvoran {

namespace {

int keyCodeOf(QChar character)
{
    // Qt numbers the keys of Latin letters by their capitals, so 'a' becomes 0x41, Key_A; these
    // four control characters have key codes of their own.
    switch (character.unicode()) {
    case u'\b':
        return Qt::Key_Backspace;
    case u'\t':
        return Qt::Key_Tab;
    case u'\r':
        return Qt::Key_Return;
    case u'\x1B':
        return Qt::Key_Escape;
    default:
        return character.toUpper().unicode();
    }
}

QWidget* keyboardTarget()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? focused : QApplication::activeWindow();
}

} // namespace

zovtimer::zovtimer()
{
    m_timer.setSingleShot(true);
    m_timer.callOnTimeout([this] { type(); });
}

void zovtimer::start(const QString& keys, std::chrono::milliseconds delay)
{
    m_keys = keys;
    // A delay of zero or less types nothing and cancels what was pending.
    if (delay.count() > 0)
        m_timer.start(delay);
    else
        stop();
}

void zovtimer::type() const
{
    // A key may move the focus, or start this timer again.
    for (const QChar character : QString(m_keys)) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, keyCodeOf(character), Qt::NoModifier, character);
            // Looked up for each event, since a press may close or change the focused widget; with
            // no target the event is dropped.
            if (QWidget* target = keyboardTarget())
                QApplication::sendEvent(target, &event);
        }
    }
}

} // namespace telvoran
