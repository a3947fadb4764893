#include "labels/label_layout.h"

#include "labels/bar_code.h"
#include "library/basics.h"
#include "library/controls/printing.h"
#include "platform/values/text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace telvoran {

namespace {

constexpr qreal pointsPerInch = 72;
constexpr qreal leftEdge = 4;
constexpr qreal rightEdge = labelSize.width() - leftEdge;
constexpr const char* amountPicture = "9999999.99";

/// A place on a line, in points from the label's top left corner. What is drawn there stays between its top
/// and its bottom, where the rows above and below begin.
struct Slot {
    qreal baseline;
    qreal left = leftEdge;
    qreal right = rightEdge;
    Qt::AlignmentFlag alignment = Qt::AlignLeft;
    qreal top = 0;
    qreal bottom = labelSize.height();
};

/// An accent of the Latin, Greek and Cyrillic letters, which a fixed-pitch font may draw beside its letter
/// rather than over it. The signs of other scripts are left to the font, which joins them to their letters.
bool isDiacritic(QChar code)
{
    const char16_t unit = code.unicode();
    return (unit >= 0x0300 && unit <= 0x036f) || (unit >= 0x1ab0 && unit <= 0x1aff)
           || (unit >= 0x1dc0 && unit <= 0x1dff) || (unit >= 0x20d0 && unit <= 0x20ff)
           || (unit >= 0xfe20 && unit <= 0xfe2f);
}

QFont fontOf(const char* family, QFont::StyleHint hint)
{
    QFont font(family);
    font.setStyleHint(hint);
    font.setBold(true);
    return font;
}

/// Draws in points, on a device of any resolution.
class Sheet {
public:
    Sheet(QPainter& page, QFont font)
        : m_page(page), m_font(std::move(font)), m_dotsPerPoint(page.device()->logicalDpiX() / pointsPerInch)
    {}

    /// A text that is too wide for its slot is narrowed, never cut, and one that is too tall for it, as a
    /// script with signs above and below its letters may be, is made smaller. An accent written apart is
    /// joined to its letter, or else drawn over it, where the font would draw it over the next one.
    void write(const QString& text, qreal size, const Slot& slot, QFont::Weight weight = QFont::Bold)
    {
        // Fonts come in whole pixels, so one large size is measured and then scaled.
        constexpr int drawnSize = 100;
        m_font.setPixelSize(drawnSize);
        m_font.setWeight(weight);
        const QString whole = composed(trimBlanks(text));
        QString shown;
        std::vector<std::pair<qsizetype, QString>> accented;
        forEachCharacter(whole, [&](QStringView character) {
            const bool hasAccents = character.size() > 1 && !character.front().isSurrogate()
                                    && std::all_of(character.begin() + 1, character.end(), isDiacritic);
            if (hasAccents)
                accented.emplace_back(shown.size(), character.toString());
            shown += hasAccents ? character.first(1) : character;
        });
        const QFontMetricsF metrics(m_font);
        const qreal drawnWidth = metrics.horizontalAdvance(shown);
        if (drawnWidth <= 0)
            return;

        // What the letters cover above and below the baseline, in the font's fallbacks too.
        QPainterPath letters;
        letters.addText(QPointF(), m_font, whole);
        const QRectF ink = letters.boundingRect();
        qreal scale = size / drawnSize;
        if (ink.top() < 0)
            scale = std::min(scale, (slot.baseline - slot.top) / -ink.top());
        if (ink.bottom() > 0)
            scale = std::min(scale, (slot.bottom - slot.baseline) / ink.bottom());

        const qreal room = slot.right - slot.left;
        const qreal width = std::min(drawnWidth * scale, room);
        const qreal before = slot.alignment == Qt::AlignRight ? 1 : slot.alignment == Qt::AlignHCenter ? 0.5 : 0;
        m_page.save();
        m_page.scale(m_dotsPerPoint, m_dotsPerPoint);
        m_page.translate(slot.left + before * (room - width), slot.baseline);
        m_page.scale(width / drawnWidth, scale);
        m_page.setFont(m_font);
        m_page.drawText(QPointF(), shown);
        for (const auto& [place, character] : accented) {
            const QPointF letter(metrics.horizontalAdvance(shown.left(place)), 0);
            drawAccents(m_page, letter, metrics.horizontalAdvance(shown.mid(place, 1)), character);
        }
        m_page.restore();
    }

    /// Each module is a whole number of the printer's dots: bars of uneven widths do not scan.
    void drawBars(const BarCode& code, qreal top, qreal bottom)
    {
        const auto count = static_cast<int>(code.modules.size());
        const int pageWidth = dots(labelSize.width());
        const int module = std::max(1, pageWidth / std::max(1, count + 2 * code.quietZone));
        const int left = (pageWidth - count * module) / 2;

        const auto begin = code.modules.begin();
        for (auto bar = begin; bar != code.modules.end();) {
            const auto space = std::find(bar, code.modules.end(), false);
            m_page.fillRect(left + static_cast<int>(bar - begin) * module, dots(top),
                            static_cast<int>(space - bar) * module, dots(bottom - top), Qt::black);
            bar = std::find(space, code.modules.end(), true);
        }
    }

private:
    [[nodiscard]] int dots(qreal points) const { return qRound(points * m_dotsPerPoint); }

    QPainter& m_page;
    QFont m_font;
    qreal m_dotsPerPoint;
};

BarCode barCodeOf(const Label& label)
{
    constexpr qint64 highestEanArticle = 9'999'999;
    const QString code = trimBlanks(label.alternativeCode);
    if (ProductCode(label.product).article <= highestEanArticle) {
        if (BarCode ean = xean13(code.left(12)); !ean.modules.empty())
            return ean;
    }
    return code39(code);
}

/// A code that no symbol can hold is still printed, to be keyed in.
void drawFoot(Sheet& sheet, const Label& label, qreal top)
{
    const BarCode code = barCodeOf(label);
    sheet.drawBars(code, top, 63);
    sheet.write(code.modules.empty() ? label.alternativeCode : code.text, 6.5,
                {.baseline = 69, .alignment = Qt::AlignHCenter, .top = 63}, QFont::Normal);
}

QString threeDigits(qint64 number)
{
    return padLeft(QString::number(number), 3, u'0');
}

/// The colour is left out: all colours of a size share their label.
QString codeLine(const Label& label)
{
    const ProductCode code(label.product);
    return QString::number(code.article) + u'/' + threeDigits(code.size());
}

Decimal totalFinanced(const Label& label)
{
    return label.instalment * label.instalments;
}

} // namespace

void drawPriceLabel(QPainter& page, const Label& label)
{
    Sheet sheet(page, fontOf("Courier New", QFont::Monospace));
    // Each row lies between the lowest point of the row above and the highest of the row below.
    const auto row = [](qreal baseline, qreal top, qreal bottom) {
        return [=](qreal left = leftEdge, qreal right = rightEdge, Qt::AlignmentFlag alignment = Qt::AlignLeft) {
            return Slot{baseline, left, right, alignment, top, bottom};
        };
    };
    const auto codes = row(11, 0, 13);
    const auto cash = row(20, 13, 22);
    const auto instalments = row(29, 22, 31);
    const auto description = row(39, 31, 43);

    sheet.write(threeDigits(label.family), 8, codes());
    sheet.write(codeLine(label), 10, codes(30, rightEdge, Qt::AlignRight));

    sheet.write("Contado:", 8, cash());
    sheet.write(formatPicture(label.cashPrice, amountPicture), 8, cash(60, rightEdge, Qt::AlignRight));

    sheet.write(formatPicture(label.instalments, "9999"), 8, instalments(leftEdge, 19, Qt::AlignRight), QFont::Normal);
    sheet.write("*", 8, instalments(21));
    sheet.write(formatPicture(label.instalment, amountPicture), 8, instalments(27, 71, Qt::AlignRight));
    sheet.write("PTF", 8, instalments(77));
    sheet.write(formatPicture(totalFinanced(label), amountPicture), 8, instalments(94, rightEdge, Qt::AlignRight));

    sheet.write(label.description, 10, description());
    drawFoot(sheet, label, 43);
}

void drawPlainLabel(QPainter& page, const Label& label)
{
    Sheet sheet(page, fontOf("Arial", QFont::SansSerif));
    sheet.write(label.description, 9, {.baseline = 12, .bottom = 15});
    const QString price = label.cashPrice > 0 ? "$ " + label.cashPrice.toString(2) : QString();

    if (isBlank(label.alternativeCode)) {
        sheet.write(price, 30, {.baseline = 49, .alignment = Qt::AlignHCenter});
        sheet.write(codeLine(label), 7, {67}, QFont::Normal);
        return;
    }

    sheet.write(codeLine(label), 7, {21, leftEdge, 60}, QFont::Normal);
    sheet.write("Fam. " + threeDigits(label.family), 7, {29, leftEdge, 60}, QFont::Normal);
    sheet.write(price, 17, {29, 62, rightEdge, Qt::AlignRight});
    const bool isFinanced = label.instalments > 0 && label.instalment > 0;
    if (isFinanced) {
        const QString plan = QString("%1 cuotas de $ %2   PTF $ %3")
                                 .arg(label.instalments)
                                 .arg(label.instalment.toString(2), totalFinanced(label).toString(2));
        sheet.write(plan, 7, {.baseline = 38, .alignment = Qt::AlignRight}, QFont::Normal);
    }
    drawFoot(sheet, label, isFinanced ? 42 : 34);
}

} // namespace telvoran
