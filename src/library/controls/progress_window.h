#pragma once

#include <QWidget>

class QProgressBar;

namespace telvoran {

/// A small window with one progress bar, centred on the screen, which the user cannot close.
class barra_de_progreso final : public QWidget {
public:
    barra_de_progreso();

    /// Shows the value at once, also while the caller keeps the thread; 0 is shown as 1.
    void set_progress(int value);
    void set_max(int maximum);
    void set_title(const QString& title) { setWindowTitle(title); }

private:
    QProgressBar* m_bar;
};

} // namespace telvoran
