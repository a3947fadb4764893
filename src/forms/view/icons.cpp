/*
 * Paints the application's pictures in code and hands each back as one QIcon. iconOf takes a path
 * from strokesOf and a pen colour from colourOf, and strokes the path onto pixmaps of five sizes.
 * The path is laid out on a square of 24 units, with y growing downwards, and the painter's
 * scaling fits it to each pixmap. A new picture needs a case in strokesOf, or it comes out blank;
 * without one in colourOf it is slate.
 */
#include "forms/view/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace telvoran {

namespace {

/// Every picture is drawn on a square of this side.
constexpr int side = 24;

constexpr QColor green(0x1E, 0x8E, 0x4E);
constexpr QColor red(0xC0, 0x39, 0x2B);
constexpr QColor blue(0x1F, 0x63, 0xB0);
constexpr QColor slate(0x3C, 0x4B, 0x5C);

QColor colourOf(Icon icon)
{
    switch (icon) {
    case Icon::Confirm:
    case Icon::Add:
        return green;
    case Icon::Exit:
    case Icon::Delete:
        return red;
    case Icon::Refresh:
    case Icon::Help:
    case Icon::Select:
        return blue;
    default:
        return slate;
    }
}

/// The strokes of one picture.
class Strokes : public QPainterPath {
public:
    // Each call starts a subpath of its own, so chained calls lift the pen in between. An outline
    // closes only if its last point repeats the first.
    Strokes& line(std::initializer_list<QPointF> points)
    {
        addPolygon(QPolygonF(QList<QPointF>(points)));
        return *this;
    }

    /// Degrees run counter-clockwise from three o'clock.
    Strokes& arc(QPointF centre, qreal radius, qreal from = 0, qreal sweep = 360)
    {
        // arcTo takes the square around the circle: centre (12, 12) with radius 8 gives the square
        // from (4, 4) to (20, 20).
        const QRectF bounds(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        // Without this move, arcTo would first draw a line from wherever the previous stroke
        // ended, and the two wheels of the lorry would be joined.
        arcMoveTo(bounds, from);
        arcTo(bounds, from, sweep);
        return *this;
    }

    Strokes& box(qreal x, qreal y, qreal width, qreal height)
    {
        addRoundedRect(x, y, width, height, 1.5, 1.5);
        return *this;
    }
};

Strokes strokesOf(Icon icon)
{
    Strokes s;
    switch (icon) {
    case Icon::Confirm:
        return s.line({{4, 13}, {9.5, 18.5}, {20, 6}});
    case Icon::Exit:
        return s.line({{6, 6}, {18, 18}}).line({{18, 6}, {6, 18}});
    case Icon::Refresh:
        // The arc runs from 30 to 340 degrees and leaves a gap of 50. It starts near (18.9, 8),
        // which is where the corner of the arrowhead at (19.5, 8.5) sits.
        return s.arc({12, 12}, 8, 30, 310).line({{19.5, 3}, {19.5, 8.5}, {14, 8.5}});
    case Icon::Help:
        // The negative sweep runs clockwise, from 170 to -80 degrees, and ends near (12.5, 12.3),
        // where the short stem takes over. The last circle is so small that the pen, 2.2 wide,
        // fills it to a dot.
        return s.arc({12, 12}, 9.5).arc({12, 9.5}, 2.8, 170, -250).line({{12.3, 12.3}, {12, 13.5}}).arc({12, 17}, 0.2);
    case Icon::Add:
        return s.line({{12, 5}, {12, 19}}).line({{5, 12}, {19, 12}});
    case Icon::Delete:
        s.line({{4, 7}, {20, 7}}).line({{9, 7}, {9, 3.5}, {15, 3.5}, {15, 7}});
        return s.line({{6, 7}, {7, 21}, {17, 21}, {18, 7}}).line({{10, 11}, {10, 17}}).line({{14, 11}, {14, 17}});
    case Icon::Select:
        return s.arc({10.5, 10.5}, 6.5).line({{15.5, 15.5}, {20.5, 20.5}});
    case Icon::First:
        return s.line({{7, 6}, {7, 18}}).line({{17, 6}, {11, 12}, {17, 18}});
    case Icon::Previous:
        return s.line({{15, 6}, {9, 12}, {15, 18}});
    case Icon::Next:
        return s.line({{9, 6}, {15, 12}, {9, 18}});
    case Icon::Last:
        return s.line({{17, 6}, {17, 18}}).line({{7, 6}, {13, 12}, {7, 18}});
    case Icon::Copy:
        return s.box(9, 9, 11, 11).line({{5, 15}, {4, 15}, {4, 4}, {15, 4}, {15, 5}});
    case Icon::List:
        for (const qreal y : {6, 12, 18})
            s.arc({4.5, y}, 0.3).line({{9, y}, {20, y}});
        return s;
    case Icon::Print:
        s.line({{7, 17}, {3, 17}, {3, 9}, {21, 9}, {21, 17}, {17, 17}});
        return s.line({{7, 9}, {7, 3}, {17, 3}, {17, 9}}).box(7, 14, 10, 7);
    case Icon::NextPage:
        return s.line({{4, 12}, {19, 12}}).line({{13.5, 6.5}, {19, 12}, {13.5, 17.5}});
    case Icon::FirstPage:
        s.line({{3, 12}, {12, 3.5}, {21, 12}}).line({{6, 10}, {6, 20.5}, {18, 20.5}, {18, 10}});
        return s.line({{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}});
    case Icon::Supplier:
        s.box(2.5, 6, 11.5, 10).line({{14, 9}, {18, 9}, {21.5, 13}, {21.5, 16}, {14, 16}});
        return s.arc({7, 18.5}, 2.2).arc({17.5, 18.5}, 2.2);
    case Icon::ReplicateWeight:
        // One weight handed on to another.
        for (const qreal x : {0, 11})
            s.line({{x + 3.5, 13}, {x + 9.5, 13}, {x + 11, 20.5}, {x + 2, 20.5}, {x + 3.5, 13}})
                .arc({x + 6.5, 10.5}, 1.8);
        return s.line({{8, 5}, {16, 5}}).line({{13.5, 2.8}, {16, 5}, {13.5, 7.2}});
    case Icon::Models:
        // A factory.
        s.line({{3, 21}, {3, 11}, {8, 8}, {8, 11}, {13, 8}, {13, 11}, {17, 8.5}});
        return s.line({{17, 11}, {17, 3.5}, {21, 3.5}, {21, 21}, {3, 21}});
    case Icon::ChooseFromMaster:
        s.box(8.5, 2.5, 7, 5.5).line({{12, 8}, {12, 15}}).line({{5, 15}, {5, 11.5}, {19, 11.5}, {19, 15}});
        return s.box(2.5, 15, 5, 5.5).box(9.5, 15, 5, 5.5).box(16.5, 15, 5, 5.5);
    case Icon::Barcode:
        for (const qreal x : {3.0, 5.8, 9.5, 10.7, 14.0, 17.5, 18.7, 21.3})
            s.line({{x, 5}, {x, 19}});
        return s;
    case Icon::None:
        break;
    }
    return s;
}

} // namespace

QIcon iconOf(Icon icon)
{
    QIcon result;
    // Without this early return, None would give an icon holding five transparent pixmaps, which
    // no longer counts as null.
    if (icon == Icon::None)
        return result;

    for (const int pixels : {16, side, 32, 48, 72}) {
        QPixmap picture(pixels, pixels);
        // A new pixmap's contents are undefined, so it has to be cleared before anything is
        // painted on it.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(qreal(pixels) / side, qreal(pixels) / side);
        painter.strokePath(strokesOf(icon), QPen(colourOf(icon), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The painter must let go of the pixmap before the icon takes it; otherwise it would stay
        // active until the end of the loop body.
        painter.end();
        result.addPixmap(picture);
    }
    return result;
}

} // namespace telvoran
