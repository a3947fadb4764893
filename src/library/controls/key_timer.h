#pragma once

#include <QString>
#include <QTimer>

namespace telvoran {

/// Types keys after a delay, once, into whatever then has the focus.
class zovtimer {
public:
    zovtimer();

    /// Replaces what an earlier start left pending.
    void start(const QString& keys, std::chrono::milliseconds delay);
    void stop() { m_timer.stop(); }
    [[nodiscard]] bool isPending() const { return m_timer.isActive(); }

private:
    void type() const;

    QTimer m_timer;
    QString m_keys;
};

} // namespace telvoran
