/*
 * Paints the daemon's picture and its icon. The widget shows the installed bitmap if it loaded;
 * otherwise it draws a scene of 600 by 320 units from back to front: sky gradient, town, stars and
 * moon, devil, invoice. The drawing functions know only scene units, so paintEvent must set the
 * transform before it calls them. The face is drawn around its own origin, which lets the devil
 * and the icon share it.
 */
#include "app/daemon_picture.h"

#include "platform/os/files.h"

#include <QPainter>
#include <QPainterPath>

// A small devil who carries sealed invoices through the night. Drawn rather than stored, so that it is
// sharp at any size.

namespace telvoran {

namespace {

constexpr QSizeF scene{600, 320};

constexpr QColor dusk{0x2B, 0x4A, 0x7C};
constexpr QColor night{0x10, 0x1C, 0x38};
constexpr QColor skin{0xE0, 0x52, 0x44};
constexpr QColor shade{0xB8, 0x3A, 0x30};
constexpr QColor paper{0xFB, 0xF7, 0xEC};
constexpr QColor ink{0xA9, 0xB4, 0xC8};
constexpr QColor gold{0xF2, 0xC1, 0x4E};

QPen stroke(const QColor& colour, qreal width)
{
    return {colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin};
}

// The width and height are radii, as addEllipse takes them: 56 by 50 gives a face 112 wide and 100
// high.
void fillEllipse(QPainter& painter, const QColor& colour, QPointF centre, qreal width, qreal height)
{
    QPainterPath path;
    path.addEllipse(centre, width, height);
    painter.fillPath(path, colour);
}

void fillBox(QPainter& painter, const QColor& colour, const QRectF& box, qreal corner = 0)
{
    QPainterPath path;
    path.addRoundedRect(box, corner, corner);
    painter.fillPath(path, colour);
}

// The middle point is the control point of a quadratic curve, which bends towards it without
// reaching it. The mouth, from height 22 by way of 38 back to 22, gets no lower than 30.
QPainterPath curve(QPointF from, QPointF through, QPointF to)
{
    QPainterPath path(from);
    path.quadTo(through, to);
    return path;
}

void drawSky(QPainter& painter)
{
    for (const QPointF star : {QPointF(40, 48),
                               {96, 112},
                               {150, 34},
                               {262, 26},
                               {330, 44},
                               {448, 30},
                               {566, 128},
                               {28, 170},
                               {476, 104},
                               {584, 40}})
        fillEllipse(painter, ink, star, 1.5, 1.5);
    QPainterPath moon;
    moon.addEllipse({528, 62}, 26, 26);
    QPainterPath shadow;
    shadow.addEllipse({540, 54}, 23, 23);
    // Cutting the second circle out of the first leaves a crescent open to the upper right, with
    // the sky showing through the gap.
    painter.fillPath(moon.subtracted(shadow), gold);
}

void drawTown(QPainter& painter)
{
    qreal left = 0;
    for (const int height : {46, 74, 38, 58, 30, 44, 34, 52, 40, 88, 50, 66}) {
        // Twelve houses at steps of 50 fill the scene's 600 units. Each is 51 wide, so that
        // neighbours overlap and no seam shows between them.
        const QRectF house(left, scene.height() - height, 51, height);
        fillBox(painter, night, house);
        // Only houses above 45 get a window. The remainder varies its place: height 46 puts it 10
        // from the left, height 74 puts it 15.
        if (height > 45)
            fillBox(painter, gold.darker(130), {house.topLeft() + QPointF(10 + height % 23, 12), QSizeF(6, 8)});
        left += 50;
    }
}

/// Centred on the origin, within 70 units of it.
void drawFace(QPainter& painter)
{
    // The side of -1 or 1 mirrors the horn. Both come before the head, which covers their bases.
    for (const qreal side : {-1.0, 1.0}) {
        QPainterPath horn = curve({side * 18, -42}, {side * 40, -48}, {side * 46, -70});
        horn.quadTo({side * 60, -44}, {side * 42, -22});
        painter.fillPath(horn, paper);
    }
    fillEllipse(painter, skin, {0, 0}, 56, 50);
    for (const qreal side : {-1.0, 1.0}) {
        // The eyes sit 4 to the right of centre and the pupils 8, so the face looks towards the
        // invoice.
        fillEllipse(painter, paper, {4 + side * 20, -5}, 12, 14);
        fillEllipse(painter, night, {8 + side * 20, -3}, 5.5, 6.5);
    }
    painter.strokePath(curve({-14, 22}, {5, 38}, {24, 22}), stroke(night, 4));
}

void drawDaemon(QPainter& painter)
{
    QPainterPath tail({190, 250});
    tail.cubicTo({130, 276}, {104, 236}, {122, 200});
    painter.strokePath(tail, stroke(shade, 7));
    QPainterPath tip;
    tip.addPolygon(QPolygonF({{106, 198}, {134, 176}, {136, 212}}));
    painter.fillPath(tip, shade);

    // Tail and legs start inside the body's ellipse and are drawn before it, so that it hides
    // their ends.
    for (const qreal leg : {198.0, 232.0})
        painter.strokePath(curve({leg, 250}, {leg - 2, 290}, {leg + 10, 284}), stroke(shade, 16));
    fillEllipse(painter, shade, {215, 218}, 44, 48);
    painter.strokePath(curve({240, 204}, {280, 224}, {318, 196}), stroke(shade, 15));

    painter.save();
    painter.translate(215, 136);
    drawFace(painter);
    painter.restore();
}

void drawInvoice(QPainter& painter)
{
    painter.save();
    painter.translate(372, 160);
    painter.rotate(7);
    fillBox(painter, paper, {-58, -78, 116, 156}, 6);
    fillBox(painter, dusk, {-44, -62, 52, 10}, 3);
    for (const qreal line : {-34.0, -18.0, -2.0, 14.0}) {
        fillBox(painter, ink, {-44, line, 56, 5}, 2);
        fillBox(painter, ink, {24, line, 20, 5}, 2);
    }
    fillEllipse(painter, gold, {24, 50}, 19, 19);
    QPainterPath tick({15, 50});
    tick.lineTo(22, 57);
    tick.lineTo(34, 43);
    painter.strokePath(tick, stroke(dusk, 4));
    painter.restore();
    // The hand is drawn after the restore, in scene units where the arm ends, and last, so that it
    // lies over the paper's edge.
    fillEllipse(painter, skin, {314, 197}, 12, 12);
}

} // namespace

DaemonPicture::DaemonPicture() : m_installed(realPath("demonioDGI.bmp")) {}

void DaemonPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A pixmap that failed to load is null. An installed one is stretched over the whole frame.
    if (!m_installed.isNull()) {
        painter.drawPixmap(rect(), m_installed);
        return;
    }

    QLinearGradient sky(0, 0, 0, height());
    sky.setStops({{0, night}, {1, dusk}});
    painter.fillRect(rect(), sky);

    // The smaller ratio keeps the scene whole, and any spare height stays above it as sky. At 1200
    // by 320 the scale is 1: the town alone is stretched to double width, while the rest keeps its
    // shape, centred 300 from the left.
    const qreal scale = std::min(width() / scene.width(), height() / scene.height());
    const qreal top = height() - scene.height() * scale;
    painter.setTransform(QTransform::fromTranslate(0, top).scale(width() / scene.width(), scale));
    drawTown(painter);
    painter.setTransform(QTransform::fromTranslate((width() - scene.width() * scale) / 2, top).scale(scale, scale));
    drawSky(painter);
    drawDaemon(painter);
    drawInvoice(painter);
}

QIcon daemonIcon()
{
    QPixmap image(128, 128);
    // A new pixmap's contents are undefined until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin lies below the middle to make room for the horns: they reach up to 4 and the chin
    // down to 124, within the 128.
    painter.translate(64, 74);
    drawFace(painter);
    painter.end();
    return image;
}

} // namespace telvoran
