#pragma once

#include <QMainWindow>

namespace telvoran {

class Program;

/// The daemon's window: a menu, a picture and the status message.
class Telvoran final : public QMainWindow {
public:
    explicit Telvoran(Program& program);

    /// Shows the window and runs the daemon, until the operator ends it. Gives the exit code.
    int run();

private:
    void addMenus();
    void runLoop();
    void requestStop(bool requested);
    /// Closing stops the loop and leads to the continue question, so that the logout is never skipped.
    void closeEvent(QCloseEvent* event) override;

    Program& m_program;
    bool m_stopRequested = false;
};

} // namespace telvoran
