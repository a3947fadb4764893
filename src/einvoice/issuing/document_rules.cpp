#include "einvoice/issuing/document_rules.h"

#include "library/program.h"
#include "rates/currency.h"

#include <algorithm>

namespace telvoran {

namespace {

constexpr int kindWidth = VDTIPO::VDTiTip.width;
constexpr int typeWidth = DOCUME::DocuTip.width;
constexpr int keyNumberWidth = 8;

bool beginsWithAny(const QString& type, std::initializer_list<QStringView> prefixes)
{
    return std::ranges::any_of(prefixes, [&](QStringView prefix) { return type.startsWith(prefix); });
}

QString programMark()
{
    return " [ " + getprogramname() + u' ';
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
    const Row kind = ctx.db.find({VDTIPO::VDTiTip(kindOf(type))});
    if (kind)
        cancelCheck(ctx.op);
    return kind[VDTIPO::VDocuDGI];
}

CfeClass cfeClassOf(const QString& type, const QString& customerTaxId, CustomerClass customerClass)
{
    if (beginsWithAny(type, {u"REMI", u"NDRE"}))
        return CfeClass::Remittance;
    if (beginsWithAny(type, {u"FC", u"NC", u"DC"})) {
        const bool isConsumer = customerClass == CustomerClass::Person || customerClass == CustomerClass::Foreigner;
        return isConsumer || isBlank(customerTaxId) ? CfeClass::Ticket : CfeClass::Invoice;
    }
    if (beginsWithAny(type, {u"ERES", u"ERDE"}))
        return CfeClass::Withholding;
    return type.startsWith(u"EB") ? CfeClass::Boleta : CfeClass::None;
}

int issuedCfeType(const QString& type, int codeOfKind, CfeClass cfeClass)
{
    const bool creditsTicket =
        type.startsWith(u"NCRF") && codeOfKind == CfeType::invoiceCreditNote && cfeClass == CfeClass::Ticket;
    return creditsTicket ? CfeType::ticketCreditNote : codeOfKind;
}

qint64 envelopeNumber(int codeOfKind, int documentNumber)
{
    return codeOfKind * qint64{10'000'000} + documentNumber;
}

QString keyText(const DocumentKey& key)
{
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
    const DocumentKey key{text.left(typeWidth), text.mid(typeWidth, keyNumberWidth).toInt()};
    return key.number > 0 ? std::optional(key) : std::nullopt;
}

Decimal receiverThreshold(Context& ctx, Date day)
{
    const int indexedUnits = day <= Date(2022, 10, 31) ? 10'000 : 5'000;
    return pgetbase(ctx, indexedUnitCurrency, day) * indexedUnits;
}

} // namespace telvoran
