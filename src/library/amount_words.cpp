/*
 * Spells an amount out in Spanish by splitting its whole part into groups of three digits and
 * joining their words with "mil", "millon" and "billon". `wholeWords` cuts the number at the
 * millions, `thousandsWords` at the thousands, and `groupWords` looks the rest up in the tables.
 * `xLetra` checks the range and appends the cents; the other two functions only restyle its text.
 */
#include "library/amount_words.h"

#include "platform/values/text.h"

namespace telvoran {

namespace {

// The words end in a blank, so the parts join without separators and `wholeWords` trims once at
// the end.
constexpr const char* hundredsWords[] = {"",
                                         "ciento ",
                                         "doscientos ",
                                         "trescientos ",
                                         "cuatrocientos ",
                                         "quinientos ",
                                         "seiscientos ",
                                         "setecientos ",
                                         "ochocientos ",
                                         "novecientos "};
constexpr const char* tensWords[] = {"",           "",         "veinte ",  "treinta ", "cuarenta ",
                                     "cincuenta ", "sesenta ", "setenta ", "ochenta ", "noventa "};
constexpr const char* wordsBelowTwenty[] = {"",        "un ",        "dos ",        "tres ",      "cuatro ",
                                            "cinco ",  "seis ",      "siete ",      "ocho ",      "nueve ",
                                            "diez ",   "once ",      "doce ",       "trece ",     "catorce ",
                                            "quince ", "dieciseis ", "diecisiete ", "dieciocho ", "diecinueve "};

/// A number below 1000, in the form that stands before "mil": "veintiun ".
QString groupWords(qint64 group)
{
    // Exactly 100 is "cien"; 101 to 199 take "ciento" from the table.
    if (group == 100)
        return "cien ";
    const QString hundreds = hundredsWords[group / 100];
    const qint64 rest = group % 100;
    if (rest < 20)
        return hundreds + wordsBelowTwenty[rest];
    if (rest % 10 == 0)
        return hundreds + tensWords[rest / 10];
    // 21 to 29 are one word, "veinti" + "un "; from 31 on the ten stands apart, as in "cuarenta y
    // cinco ".
    return hundreds + (rest < 30 ? "veinti" : tensWords[rest / 10] + QString("y ")) + wordsBelowTwenty[rest % 10];
}

/// A number below a million.
QString thousandsWords(qint64 number)
{
    return (number >= 1000 ? groupWords(number / 1000) + "mil " : QString()) + groupWords(number % 1000);
}

QString wholeWords(qint64 whole)
{
    constexpr qint64 million = 1'000'000;
    // At most 999, as `groupWords` needs, because `xLetra` refuses 1e15 and above.
    const qint64 billions = whole / million / million;
    const qint64 millions = whole / million % million;

    QString words;
    if (billions > 0)
        words += groupWords(billions) + (billions == 1 ? "billon, " : "billones, ");
    if (millions > 0)
        words += thousandsWords(millions) + (millions % 1000 == 1 ? "millon, " : "millones, ");
    words = trimRight(words + thousandsWords(whole % million));
    // "un" is right only before another word, so a number that ends in it gets an "o": 21 gives
    // "veintiuno".
    return words.endsWith(u"un") ? words + u'o' : words;
}

} // namespace

QString xLetra(const Decimal& amount)
{
    // Rounding comes before the range check, since it can carry an amount up to the limit.
    const Decimal rounded = amount.rounded(2);
    if (rounded < 0 || rounded >= 1e15_dec)
        return {};
    // This tests the unrounded amount: 0 gives "cero", but 0.004 has no words and gives the empty
    // text.
    const QString words = amount.isZero() ? "cero" : wholeWords(rounded.toInteger());
    if (words.isEmpty())
        return {};
    return words + " con " + formatNumber((rounded - rounded.truncated()) * 100, 2) + "/100.";
}

QString xLetter(const Decimal& amount)
{
    // "¢" has the code 0xA2, which is "ó" in code page 850. The plural "illones," does not match
    // and stays without an accent, as Spanish has it.
    return xLetra(amount).replace("illon,", "ill¢n,");
}

QString xUpperLetter(const Decimal& amount)
{
    return xLetra(amount).toUpper().replace(" Y ", " y ").replace(" CON ", " con ");
}

} // namespace telvoran
