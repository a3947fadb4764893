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

namespace telvoran {

namespace {

QByteArray richText(const QStringList& lines)
{
    QByteArray text = R"({\rtf1\ansi{\fonttbl{\f0\fmodern Courier New;}}\f0\fs18 )";
    for (const QString& line : lines) {
        for (const QChar character : line) {
            const bool isPlain = character >= u' ' && character <= u'z' && character != u'\\';
            text += isPlain ? QByteArray(1, character.toLatin1())
                            : "\\u" + QByteArray::number(static_cast<qint16>(character.unicode())) + '?';
        }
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
    PlacedText(QPainter& painter, const QPaintDevice* device)
        : m_painter(painter), m_metrics(painter.font(), device), m_place(m_metrics.horizontalAdvance(u'M'))
    {}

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
            const QChar first = character.front();
            if (first < u' ') {
                writeRun();
            } else if (character.size() == 1 && first.category() != QChar::Other_Format && isWritten(first)) {
                if (run.isEmpty())
                    runStart = at;
                run += first;
            } else {
                writeRun();
                const bool hasLetter = !first.isSurrogate() && isWritten(first);
                m_painter.drawText(at, QString(hasLetter ? first : u'?'));
                if (hasLetter)
                    drawAccents(at, character);
            }
            at.rx() += m_place;
        });
        writeRun();
    }

private:
    /// Over the place, whatever the font knows of placing them on this letter.
    void drawAccents(QPointF at, QStringView character)
    {
        QPainterPath accented;
        QPainterPath bare;
        accented.addText(at, m_painter.font(), character.toString());
        bare.addText(at, m_painter.font(), character.first(1).toString());
        const QPainterPath accents = accented.subtracted(bare);
        const double centring = at.x() + m_place / 2 - accents.boundingRect().center().x();
        m_painter.fillPath(accents.translated(centring, 0), m_painter.pen().color());
    }

    /// Whether the font has the character, as wide as a place: one of no width or of a wider font would
    /// move the places after it.
    [[nodiscard]] bool isWritten(QChar character) const
    {
        return (character >= u' ' && character <= u'~')
               || (m_metrics.inFont(character) && qFuzzyCompare(m_metrics.horizontalAdvance(character), m_place));
    }

    QPainter& m_painter;
    QFontMetricsF m_metrics;
    double m_place;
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
