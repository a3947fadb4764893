/*
 * Decides what a sales document is to the tax authority from the leading letters of its type and
 * its CFE code: the letters give a family, the code a sub-document, and the two must agree. It
 * also writes and reads back the key that leads the additional text, and works out the amount
 * above which a receiver must be named.
 */
#include "einvoice/issuing/document_rules.h"

#include "library/program.h"
#include "rates/currency.h"

#include <algorithm>
#include <vector>

namespace telvoran {

namespace {

constexpr int kindWidth = VDTIPO::VDTiTip.width;
constexpr int typeWidth = DOCUME::DocuTip.width;
constexpr int keyNumberWidth = 8;

bool beginsWithAny(const QString& type, std::initializer_list<QStringView> prefixes)
{
    return std::ranges::any_of(prefixes, [&](QStringView prefix) { return type.startsWith(prefix); });
}

// The blank after the name is part of the mark, so a program whose name merely begins with this
// one's does not match in `namesThisProgram`.
QString programMark()
{
    return " [ " + getprogramname() + u' ';
}

/// The classes that a type's first letters allow; `Ticket` stands for both tickets and invoices.
CfeClass familyOf(const QString& type)
{
    if (beginsWithAny(type, {u"REMI", u"NDRE"}))
        return CfeClass::Remittance;
    if (beginsWithAny(type, {u"FC", u"NC", u"DC"}))
        return CfeClass::Ticket;
    if (beginsWithAny(type, {u"ERES", u"ERDE"}))
        return CfeClass::Withholding;
    return type.startsWith(u"EB") ? CfeClass::Boleta : CfeClass::None;
}

/// The class of the sub-document whose schema admits a type code. Exports are invoices and remittances.
CfeClass partOf(int cfeType)
{
    static const std::vector<std::pair<std::vector<int>, CfeClass>> parts{
        {{101, 102, 103, 131, 132, 133}, CfeClass::Ticket},
        {{111, 112, 113, 121, 122, 123, 141, 142, 143}, CfeClass::Invoice},
        {{124, 181}, CfeClass::Remittance},
        {{182}, CfeClass::Withholding},
        {{151, 152, 153}, CfeClass::Boleta},
    };
    if (cfeType / 100 != 1 && cfeType / 100 != 2) // ordinary and contingency codes
        return CfeClass::None;
    for (const auto& [codes, part] : parts) {
        // Contingency codes are looked up as their ordinary ones: 212 becomes 112 and gives
        // Invoice.
        if (std::ranges::find(codes, CfeType::ordinary(cfeType)) != codes.end())
            return part;
    }
    return CfeClass::None;
}

} // namespace

Decimal nonBillableRate()
{
    return 99.99_dec;
}

Decimal nonBillableNegativeRate()
{
    return 99.98_dec;
}

QString kindOf(const QString& type)
{
    return fit(type, kindWidth);
}

QString seriesOf(const QString& type)
{
    return trimBlanks(fit(type, typeWidth).mid(kindWidth));
}

int pgete2(Context& ctx, const QString& type)
{
    const Row kind = ctx.db.findRemembered({VDTIPO::VDTiTip(kindOf(type))});
    if (kind)
        cancelCheck(ctx.op);
    return kind[VDTIPO::VDocuDGI];
}

bool isSignedByDaemon(const QString& type)
{
    // The letters alone decide, so no type code has to be looked up first.
    const CfeClass family = familyOf(type);
    return family != CfeClass::None && family != CfeClass::Boleta;
}

int issuedCfeType(const QString& type, int codeOfKind, const QString& customerTaxId, CustomerClass customerClass)
{
    // Any one of the three is enough: a person with a tax id still takes tickets, so an "NCRF"
    // note of code 112 to that person is issued as 102.
    const bool takesTickets =
        customerClass == CustomerClass::Person || customerClass == CustomerClass::Foreigner || isBlank(customerTaxId);
    const bool creditsTicket = type.startsWith(u"NCRF") && codeOfKind == CfeType::invoiceCreditNote && takesTickets;
    return creditsTicket ? CfeType::ticketCreditNote : codeOfKind;
}

CfeClass cfeClassOf(const QString& type, int cfeType)
{
    const CfeClass family = familyOf(type);
    const CfeClass part = partOf(cfeType);
    // This family covers two sub-documents, so the code picks between them: an "FC" type gives
    // Ticket with 101, Invoice with 111 and None with 181.
    if (family == CfeClass::Ticket)
        return part == CfeClass::Ticket || part == CfeClass::Invoice ? part : CfeClass::None;
    return part == family ? part : CfeClass::None;
}

int mostItemsOf(CfeClass cfeClass)
{
    // Every class but Ticket gets the lower limit, None included.
    return cfeClass == CfeClass::Ticket ? 700 : 200;
}

QString keyText(const DocumentKey& key)
{
    // `keyInAdditionalText` cuts the text at these same two widths, so both must change together.
    return fit(key.type, typeWidth) + formatNumber(key.number, keyNumberWidth);
}

QString additionalText(const DocumentKey& key, int customer)
{
    return keyText(key) + formatNumber(customer, 7) + programMark() + xGetVersion() + " ] ZOV Consultores";
}

bool namesThisProgram(const QString& text)
{
    return text.contains(programMark());
}

std::optional<DocumentKey> keyInAdditionalText(const QString& text)
{
    // Text that is too short or has no number in that place converts to 0, and so names no
    // document.
    const DocumentKey key{text.left(typeWidth), text.mid(typeWidth, keyNumberWidth).toInt()};
    return key.number > 0 ? std::optional(key) : std::nullopt;
}

std::optional<Decimal> receiverThreshold(Context& ctx, Date day)
{
    // The last day of the higher limit is included: at a unit value of 6, 31 October 2022 gives
    // 60,000 and the next day 30,000.
    const int indexedUnits = day <= Date(2022, 10, 31) ? 10'000 : 5'000;
    const Decimal value = pgetbase(ctx, indexedUnitCurrency, day);
    if (value <= 0)
        return std::nullopt;
    return value * indexedUnits;
}

} // namespace telvoran
