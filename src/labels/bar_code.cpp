#include "labels/bar_code.h"

#include "library/basics.h"
#include "platform/values/text.h"

#include <algorithm>
#include <array>

namespace telvoran {

namespace {

/// Bars and spaces alternate, and a symbol begins with a bar: their widths are all that there is to it.
std::vector<bool> modulesOf(const QString& widths)
{
    std::vector<bool> modules;
    bool dark = true;
    for (const QChar width : widths) {
        modules.insert(modules.end(), static_cast<std::size_t>(width.digitValue()), dark);
        dark = !dark;
    }
    return modules;
}

QString eanWidths(QChar digit, bool mirrored)
{
    constexpr std::array widthsOfDigit{"3211", "2221", "2122", "1411", "1132", "1231", "1114", "1312", "1213", "3112"};
    QString widths = widthsOfDigit.at(static_cast<std::size_t>(digit.digitValue()));
    if (mirrored)
        std::ranges::reverse(widths);
    return widths;
}

/// Five bars and four spaces, three of them wide. Empty for a character that Code 39 lacks.
QString code39Widths(QChar character)
{
    // Forty characters in four rows: the column tells which two bars are wide, and the row which space.
    constexpr QStringView rows = u"1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *";
    constexpr std::array bars{"31113", "13113", "33111", "11313", "31311", "13311", "11133", "31131", "13131", "11331"};
    constexpr std::array spaces{"1311", "1131", "1113", "3111"};
    // Four more have narrow bars only.
    constexpr QStringView others = u"$/+%";
    constexpr std::array spacesOfOthers{"3331", "3313", "3133", "1333"};

    const auto woven = [](const QString& ofBars, const QString& ofSpaces) {
        QString widths = ofBars.first(1);
        for (qsizetype place = 0; place < ofSpaces.size(); ++place)
            widths.append(ofSpaces[place]).append(ofBars[place + 1]);
        return widths;
    };
    if (rows.contains(character)) {
        const auto place = static_cast<std::size_t>(rows.indexOf(character));
        return woven(bars.at(place % bars.size()), spaces.at(place / bars.size()));
    }
    if (others.contains(character))
        return woven("11111", spacesOfOthers.at(static_cast<std::size_t>(others.indexOf(character))));
    return {};
}

} // namespace

BarCode xean13(const QString& digits)
{
    constexpr int half = 6;
    if (digits.size() != 2 * half || !std::ranges::all_of(digits, isDigit))
        return {};

    // The first digit has no bars of its own: it is told by which of the next six are mirrored.
    constexpr std::array mirroring{"------", "--M-MM", "--MM-M", "--MMM-", "-M--MM",
                                   "-MM--M", "-MMM--", "-M-M-M", "-M-MM-", "-MM-M-"};
    const QString text = digits + QString::number(xEAN13B(digits));
    const QString mirrored = mirroring.at(static_cast<std::size_t>(text.front().digitValue()));

    QString left;
    QString right;
    for (int place = 0; place < half; ++place) {
        left += eanWidths(text[1 + place], mirrored[place] == u'M');
        right += eanWidths(text[1 + half + place], false);
    }
    return {.modules = modulesOf("111" + left + "11111" + right + "111"), .quietZone = 11, .text = text};
}

BarCode code39(const QString& text)
{
    constexpr QChar startAndStop = u'*';
    QStringList characters;
    for (const QChar character : QString(startAndStop + text + startAndStop))
        characters << code39Widths(character);
    if (text.isEmpty() || text.contains(startAndStop) || characters.contains(QString()))
        return {};
    return {.modules = modulesOf(characters.join(u'1')), .quietZone = 10, .text = text};
}

} // namespace telvoran
