/*
 * Builds a fixed-size window around one bar and keeps the bar's range and value at 1 or more.
 */
#include "library/controls/progress_window.h"

#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace telvoran {

barra_de_progreso::barra_de_progreso()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_bar(new QProgressBar)
{
    (new QVBoxLayout(this))->addWidget(m_bar);
    setFixedSize(380, sizeHint().height() + 12);
    move(screen()->availableGeometry().center() - rect().center());
}

void barra_de_progreso::set_progress(int value)
{
    m_bar->setValue(std::clamp(value, 1, m_bar->maximum()));
    m_bar->repaint();
}

void barra_de_progreso::set_max(int maximum)
{
    // A maximum of 0 would turn the bar into a busy indicator and give the clamp in `set_progress`
    // crossed bounds.
    m_bar->setMaximum(std::max(maximum, 1));
}

} // namespace telvoran
