#include "library/controls/printing.h"

#include "library/basics.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cstdint>

namespace telvoran {

namespace {

/// How a character of a listing fills its place in a font of fixed pitch.
enum class InPlace : std::uint8_t {
    Blank,      ///< a control character, which leaves its place blank
    Run,        ///< one code that the font has at the pitch, written with its neighbours
    Alone,      ///< one that the font lays out apart, such as a soft hyphen
    Accented,   ///< a letter that the font has, with accents that no character of the font joins
    Unwritable, ///< what the font lacks, or an accent with no letter: a "?"
};

/// The places of a font of fixed pitch, one for each character.
class Pitch {
public:
    Pitch(const QFont& font, const QPaintDevice* device)
        : m_metrics(font, device), m_place(m_metrics.horizontalAdvance(u'M'))
    {}

    [[nodiscard]] double place() const { return m_place; }

    [[nodiscard]] InPlace of(QStringView character) const
    {
        const QChar first = character.front();
        if (first < u' ')
            return InPlace::Blank;
        if (first.isSurrogate() || !isWritten(first))
            return InPlace::Unwritable;
        if (character.size() > 1)
            return InPlace::Accented;
        return first.category() == QChar::Other_Format ? InPlace::Alone : InPlace::Run;
    }

private:
    /// Whether the font has the character, as wide as a place: one of no width or of a wider font would
    /// move the places after it.
    [[nodiscard]] bool isWritten(QChar character) const
    {
        return (character >= u' ' && character <= u'~')
               || (m_metrics.inFont(character) && qFuzzyCompare(m_metrics.horizontalAdvance(character), m_place));
    }

    QFontMetricsF m_metrics;
    double m_place;
};

/// The listing for a word processor, in the font that it names, by the same rule as on paper: what the
/// font holds in one place is written, a letter with its accents together, and anything else is a "?"
/// or a blank, which keeps every later column where it belongs.
QByteArray richText(const QStringList& lines)
{
    const QString family = "Courier New";
    QFont font(family);
    font.setStyleHint(QFont::TypeWriter);
    const Pitch pitch(font, nullptr);
    const auto code = [](QChar character) {
        const bool isPlain = character >= u' ' && character <= u'z' && character != u'\\';
        return isPlain ? QByteArray(1, character.toLatin1())
                       : "\\u" + QByteArray::number(static_cast<qint16>(character.unicode())) + '?';
    };
    QByteArray text = R"({\rtf1\ansi{\fonttbl{\f0\fmodern )" + family.toLatin1() + R"(;}}\f0\fs18 )";
    for (const QString& line : lines) {
        forEachCharacter(line, [&](QStringView character) {
            switch (pitch.of(character)) {
            case InPlace::Blank:
            case InPlace::Alone:
                text += ' ';
                break;
            case InPlace::Unwritable:
                text += '?';
                break;
            case InPlace::Accented:
            case InPlace::Run:
                // The letter with the accents that go over it. A mark that encloses it, as a keycap's does,
                // or that asks for the emoji form would have the word processor draw it wider, in another font.
                text += code(character.front());
                for (const QChar each : character.sliced(1)) {
                    if (each.category() == QChar::Mark_NonSpacing && (each < u'\ufe00' || each > u'\ufe0f'))
                        text += code(each);
                }
                break;
            }
        });
        text += "\\par\r\n";
    }
    return text + '}';
}

/// A line drawn in the places of a fixed pitch, one for each character. Runs of characters that the
/// font has are written together, and a control character leaves its place blank. A letter with
/// accents that no character of the font joins is written bare, which is what a reader of the page
/// takes, and its accents are drawn over it; any other character that the font lacks, or an accent
/// with no letter, is a "?". A character that the font lays out apart, such as a soft hyphen, is written
/// alone, so that it keeps its place whether it shows or not.
class PlacedText {
public:
    PlacedText(QPainter& painter, const QPaintDevice* device) : m_painter(painter), m_pitch(painter.font(), device) {}

    void draw(QPointF start, const QString& line)
    {
        QString run;
        QPointF runStart;
        QPointF at = start;
        const auto writeRun = [&] {
            if (!run.isEmpty())
                m_painter.drawText(runStart, run);
            run.clear();
        };
        forEachCharacter(line, [&](QStringView character) {
            const InPlace placed = m_pitch.of(character);
            if (placed == InPlace::Run) {
                if (run.isEmpty())
                    runStart = at;
                run += character.front();
            } else {
                writeRun();
                if (placed == InPlace::Unwritable)
                    m_painter.drawText(at, QString(u'?'));
                if (placed == InPlace::Alone || placed == InPlace::Accented)
                    m_painter.drawText(at, QString(character.front()));
                if (placed == InPlace::Accented)
                    drawAccents(m_painter, at, m_pitch.place(), character);
            }
            at.rx() += m_pitch.place();
        });
        writeRun();
    }

private:
    QPainter& m_painter;
    Pitch m_pitch;
};

QFont fontThatFits(const QStringList& lines, const QPrinter& printer, double width)
{
    constexpr double usualSize = 9;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(usualSize);
    const double place = QFontMetricsF(font, &printer).horizontalAdvance(u'M');
    double widest = width;
    for (const QString& line : lines)
        widest = std::max(widest, static_cast<double>(characterCount(line)) * place);
    font.setPointSizeF(usualSize * width / widest);
    return font;
}

} // namespace

void drawAccents(QPainter& painter, QPointF at, double width, QStringView character)
{
    // Accents that the font stacks in one place overlap: taken by parity, two of them would cancel.
    QPainterPath accented;
    accented.setFillRule(Qt::WindingFill);
    QPainterPath bare;
    accented.addText(at, painter.font(), character.toString());
    bare.addText(at, painter.font(), character.first(1).toString());
    const QPainterPath accents = accented.subtracted(bare);
    const double centring = at.x() + width / 2 - accents.boundingRect().center().x();
    painter.fillPath(accents.translated(centring, 0), painter.pen().color());
}

TextPrinter::TextPrinter() : m_device(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TextPrinter::~TextPrinter() = default;

void TextPrinter::outputfile(const QString& name, const QString& format)
{
    m_device->setDocName(isBlank(name) ? "dummy" : trimBlanks(name));
    m_format = trimBlanks(format).toUpper() == u"RTF" ? DocumentFormat::Rtf : DocumentFormat::Printed;
}

bool TextPrinter::choosePrinter()
{
    return QPrintDialog(m_device.get(), QApplication::activeModalWidget()).exec() == QDialog::Accepted;
}

bool TextPrinter::print(const QStringList& lines, bool hasHeading)
{
    if (std::exchange(m_format, DocumentFormat::Printed) == DocumentFormat::Rtf) {
        const QString name = m_device->docName();
        return writeFile(name.endsWith(u".rtf", Qt::CaseInsensitive) ? name : name + ".rtf", richText(lines));
    }

    QPainter painter;
    if (!painter.begin(m_device.get()))
        return false;
    const double margin = 0.4 * m_device->resolution();
    const QRectF area = QRectF(0, 0, m_device->width(), m_device->height()).adjusted(margin, margin, -margin, -margin);
    painter.setFont(fontThatFits(lines, *m_device, area.width()));
    const double lineHeight = QFontMetricsF(painter.font(), m_device.get()).lineSpacing();
    PlacedText placed(painter, m_device.get());

    double y = area.top();
    const auto printLine = [&](const QString& line) { placed.draw(QPointF(area.left(), y += lineHeight), line); };
    const auto beginPage = [&] {
        y = area.top();
        if (!hasHeading)
            return;
        printLine(lines.value(0));
        y += lineHeight / 3;
        painter.drawLine(QLineF(area.left(), y, area.right(), y));
    };

    beginPage();
    for (const QString& line : lines.mid(hasHeading ? 1 : 0)) {
        if (y + lineHeight > area.bottom() && m_device->newPage())
            beginPage();
        printLine(line);
    }
    return painter.end();
}

bool TextPrinter::lpr(const QString& text)
{
    return print(linesOf(text));
}

bool TextPrinter::xxprint(const QString& text)
{
    const bool printed = choosePrinter() && print({text});
    m_device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printed;
}

} // namespace telvoran
