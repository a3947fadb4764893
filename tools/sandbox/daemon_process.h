#pragma once

#include "sandbox/company.h"

#include <QProcess>

#include <functional>

// The real program, worked from outside as an operator would: by its keyboard and by the computer's
// clock. It has no switch for tests.

namespace telvoran::sandbox {

/// Under the sanitizers two libraries would be reported, and nothing is suppressed for them: the session
/// bus is not needed, and ODBC's cache of odbc.ini is only lost when its library is unloaded with the driver.
/// Every program of ours that a test starts takes this environment.
void keepLeakCheckToOurCode(QProcessEnvironment& environment);

/// An X server without a monitor, for as long as this lives.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();

    /// The value for DISPLAY.
    [[nodiscard]] QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

/// One of our programs, running in the company's folder. It is killed if it outlives this.
class DaemonProcess {
public:
    /// Long enough for a loaded machine; only a failure ever waits this long.
    static constexpr std::chrono::seconds patience{120};

    /// Starts the program on a display. With `now`, it gets a clock of its own that begins then.
    /// `variables` are added to its environment.
    DaemonProcess(const Company& company, QString display, std::optional<DateTime> now = {},
                  const QString& program = "Telvoran", const Company::SettingList& variables = {});
    ~DaemonProcess();

    /// Sets its own clock, which runs on from there.
    void setClock(const DateTime& now);
    [[nodiscard]] DateTime now() const;

    /// Waits for something to come true. False when the program ends first, or the time-out.
    bool waitUntil(const std::function<bool()>& isDone, std::chrono::seconds timeout = patience);
    /// The same, cutting the daemon's rests short with a key at that pace. A box ends this at once.
    bool hurryUntil(const std::function<bool()>& isDone, std::chrono::milliseconds pace = {},
                    std::chrono::seconds timeout = patience);

    /// Types "666" until the continue question is open.
    bool interrupt();
    /// Presses a key, by its X name, in the open box, and waits for that box to close.
    bool answer(const QString& key);
    /// "666", No, and the wait for its end.
    bool stop();
    /// As a power cut would.
    void kill();

    [[nodiscard]] bool isRunning();
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    /// Waits for its end. Nothing when it crashed, or is still running.
    std::optional<int> exitCode();
    /// The texts of the boxes that it has shown, one a line, and whatever else it has complained of.
    QString complaints();

    /// The X id of its main window or of its open box; empty while there is none.
    [[nodiscard]] QString mainWindow() const { return windowTitled("^Demonio de "); }
    [[nodiscard]] QString openBox() const { return windowTitled("^(Demonio|Certificado Digital)$"); }
    /// The same of any window, by a regular expression.
    [[nodiscard]] QString windowTitled(const QString& pattern) const;
    /// Gives one of its windows the keyboard, and presses keys by their X names.
    void press(const QString& window, const QStringList& keys) const;
    /// Gives it the keyboard and holds a key down for that long, while the X server repeats it.
    void hold(const QString& window, const QString& key, std::chrono::milliseconds duration) const;

private:
    void nudge(const QString& window) const;
    QString xdotool(const QStringList& arguments) const;

    QString m_display;
    QString m_clockFile;
    std::chrono::seconds m_clockOffset{0};
    QProcess m_process;
    /// Kept, since `m_process` forgets it when something else kills the program.
    qint64 m_id = 0;
    QByteArray m_complaints;
};

} // namespace telvoran::sandbox
