#include "library/qr_code.h"

#include "library/little_endian.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <qrencode.h>

#include <memory>

namespace telvoran {

namespace {

constexpr int modulePixels = 3;
constexpr int quietModules = 4;

bool isDark(const QRcode& code, int x, int y)
{
    const int column = x / modulePixels - quietModules;
    const int row = y / modulePixels - quietModules;
    return column >= 0 && column < code.width && row >= 0 && row < code.width
           && (code.data[row * code.width + column] & 1U) != 0;
}

/// 24 bits a pixel, the bottom row first, each row padded to four bytes.
QByteArray bitmapOf(const QRcode& code)
{
    const int side = (code.width + 2 * quietModules) * modulePixels;
    LittleEndian pixels;
    for (int y = side - 1; y >= 0; --y) {
        for (int x = 0; x < side; ++x)
            pixels.raw(QByteArray(3, isDark(code, x, y) ? '\x00' : '\xFF'));
        pixels.zeros(side % 4);
    }

    constexpr int headersSize = 54;
    constexpr int pixelsPerMetre = 3780;
    LittleEndian file;
    file.raw("BM").u32(headersSize + pixels.size()).u32(0).u32(headersSize);
    file.u32(40).u32(side).u32(side).u16(1).u16(24).u32(0).u32(pixels.size());
    file.u32(pixelsPerMetre).u32(pixelsPerMetre).zeros(8);
    return file.bytes() + pixels.bytes();
}

} // namespace

bool xQRBitMap(const QString& text, const QString& destination)
{
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(text.toUtf8().constData(), 0, QR_ECLEVEL_M), QRcode_free);
    return code && writeFile(destination, bitmapOf(*code));
}

QString xGetHash(const QString& xml, int cfeType, const QString& series, int number)
{
    const QString header = "<TipoCFE>" + formatNumber(cfeType, 3) + "</TipoCFE>\n<Serie>" + trimBlanks(series)
                           + "</Serie>\n<Nro>" + QString::number(number) + "</Nro>\n";
    return valueOf(getEnvToken(xml, header, "CFE"), "DigestValue");
}

} // namespace telvoran
