#pragma once

#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace telvoran {

/// The daemon's picture, filling its frame: the installation's "demonioDGI.bmp", or else our own.
class DaemonPicture final : public QWidget {
public:
    DaemonPicture();

private:
    void paintEvent(QPaintEvent* event) override;

    QPixmap m_installed;
};

/// The daemon's face.
QIcon daemonIcon();

} // namespace telvoran
