#pragma once

#include <QStringList>

#include <memory>

class QPainter;
class QPointF;
class QPrinter;

namespace telvoran {

enum class DocumentFormat { Printed = 0, Rtf = 1 };

/// Draws the accents of a letter that no character of the font joins, over the letter drawn bare at
/// `at` in a place `width` wide, whatever the font knows of placing them on it.
void drawAccents(QPainter& painter, QPointF at, double width, QStringView character);

/// Prints lines of text, in a fixed-pitch font that is as small as the longest line needs.
class TextPrinter {
public:
    /// On the default printer.
    TextPrinter();
    ~TextPrinter();

    [[nodiscard]] QPrinter& device() { return *m_device; }

    /// Names the next document. With the format "RTF" it goes into a file of that name, not to the printer.
    void outputfile(const QString& name, const QString& format = {});

    /// Lets the user pick the printer; false when that is cancelled.
    bool choosePrinter();

    /// With `hasHeading`, the first line heads every page. False when nothing could be printed.
    bool print(const QStringList& lines, bool hasHeading = false);

    /// Prints a text as it stands, without asking.
    bool lpr(const QString& text);

    /// Prints one line on a printer that the user picks, and goes back to the default one.
    bool xxprint(const QString& text);

private:
    std::unique_ptr<QPrinter> m_device;
    DocumentFormat m_format = DocumentFormat::Printed;
};

} // namespace telvoran
