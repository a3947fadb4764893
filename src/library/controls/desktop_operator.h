#pragma once

#include "platform/operator.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>

#include <deque>

namespace telvoran {

/// The person at a real desktop: Qt's message boxes, and a keyboard that procedures read.
///
/// A procedure holds the program's one thread, so its waits are what keeps the windows alive. While
/// it waits, the screen that called it is repainted but gets no input: its rules must not be entered
/// a second time.
class DesktopOperator final : public Operator, private QObject {
public:
    DesktopOperator();

    /// Makes `panel` the place of the status message. Its window is one that reads no keys of its
    /// own: all that is typed there waits for `waitForKey`, and its menus work during a wait.
    void showStatusIn(QLabel& panel);

    /// While this is on, every wait for a key ends at once.
    void skipWaits(bool on);

    void errorBox(const QString& text) override;
    void messageBox(const QString& text, const QString& title, BoxIcon icon) override;
    Answer ask(const Question& question) override;
    /// Shown also in the status bar of the modal window on top, if that has one.
    void status(const QString& text) override;
    /// A key that types nothing, such as an arrow, is the null character.
    std::optional<QChar> waitForKey(std::chrono::milliseconds timeout) override;
    void pause(std::chrono::milliseconds duration) override;

private:
    struct Wait {
        QEventLoop loop;
        bool endsAtKey = false;
    };

    bool eventFilter(QObject* receiver, QEvent* event) override;
    [[nodiscard]] bool isRepeat(const QKeyEvent& press) const;
    bool takeKey(const QKeyEvent& key);
    void wait(std::chrono::milliseconds duration, bool endsAtKey);
    void endWaitForKey();

    QPointer<QLabel> m_statusPanel;
    std::deque<QChar> m_keys;
    Wait* m_wait = nullptr;
    bool m_skipsWaits = false;
    struct {
        int key = 0;
        quint64 time = 0;
    } m_lastRelease;
};

} // namespace telvoran
