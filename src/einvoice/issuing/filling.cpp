#include "einvoice/issuing/filling.h"

#include "einvoice/issuing/cfe_check.h"
#include "einvoice/issuing/cfe_parts.h"
#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/lookups.h"
#include "einvoice/signing/certificate.h"
#include "library/basics.h"
#include "tables/currencies.h"

#include <QRegularExpression>

namespace telvoran {

namespace {

void fillAuthorisation(dgi_CAEDataType& data, const Authorisation& authorisation)
{
    data.cae_id = authorisation.number;
    data.dnro = authorisation.first;
    data.hnro = authorisation.last;
    data.fecvenc = pdgidate(authorisation.due);
}

void fill(auto& part, const SalesDocument& document)
{
    const Amounts amounts = workOutAmounts(document);
    part.tmstfirma = document.stamp;
    fillHeader(part.encabezado, document, amounts);
    fillItems(part.detalle.items, document, amounts);
    fillAuthorisation(part.caedata, document.authorisation);
    fillReferences(part.referencia, document);
}

/// Only tickets and ordinary invoices have classes of VAT to discount from, and a principal.
void fillDomesticSale(auto& part, const SalesDocument& document)
{
    fill(part, document);
    fillGlobalDiscounts(part.dscrcgglobal, part.detalle.items, document);
    fillPrincipal(part.compl_fiscal.compl_fiscal_data, document);
}

bool lacksRequiredData(const Customer& customer)
{
    const bool isCompany =
        customer.customerClass == CustomerClass::Company || customer.customerClass == CustomerClass::ForeignCompany;
    return isCompany
           && (customer.taxId.isEmpty() || customer.address.isEmpty() || customer.name.isEmpty()
               || customer.countryCode.isEmpty());
}

/// Where its kind and amount require a receiver, whether the customer cannot give one that the authority
/// admits, as it is named: an ordinary invoice by a Uruguayan tax id, an export by that in Uruguay and by a
/// document and a country abroad, a ticket by a person's identity card and by any other's document and country.
bool lacksReceiver(const SalesDocument& document)
{
    if (!document.needsReceiver())
        return false;
    const Customer& customer = document.customer;
    if (document.cfeClass == CfeClass::Ticket) {
        return customer.customerClass == CustomerClass::Person ? !customer.hasIdentityCard()
                                                               : !customer.hasForeignDocument();
    }
    if (!document.isExport())
        return !customer.hasUruguayanTaxId();
    return customer.isDomestic() ? !isTaxId(customer.taxId) : !customer.hasForeignDocument();
}

/// `TpoCambio` is required for every currency but the national one, and is written to 3 decimals.
bool lacksExchangeRate(const SalesDocument& document)
{
    return document.exchangeRate && document.exchangeRate->rounded(3) < 0.001_dec;
}

int itemsIn(const dgi_CFEDefType& cfe)
{
    return cfe.etck.detalle.items.count() + cfe.efact.detalle.items.count() + cfe.efact_exp.detalle.items.count()
           + cfe.erem.detalle.items.count() + cfe.erem_exp.detalle.items.count() + cfe.eresg.detalle.items.count()
           + cfe.eboleta.detalle.items.count();
}

bool hasOpenLog(const Row& document)
{
    return document && leavesSigningOpen(document[DOCUME::DocuXML]);
}

constexpr QLatin1String motiveStart{"<Motivos>"};
constexpr QLatin1String motiveEnd{"</Motivos>"};

QString motiveIn(const QString& log)
{
    const qsizetype start = log.indexOf(motiveStart);
    const qsizetype end = log.indexOf(motiveEnd);
    return start < 0 || end < start ? QString() : log.mid(start + motiveStart.size(), end - start - motiveStart.size());
}

/// A ticket names its customer above a threshold of so many indexed units, whose value in pesos is that of the
/// day: without it, whether the ticket must name its customer cannot be told. The day follows.
QString indexValueMissing()
{
    return "La UI (moneda " + QString::number(indexedUnitCurrency) + ") no tiene cotización al ";
}

/// The note of the wait for the indexed unit's value, as `writeMotive` writes it.
const QRegularExpression& waitingNote()
{
    static const QRegularExpression note(u'^' + motiveStart + QRegularExpression::escape(indexValueMissing())
                                         + R"(\d\d/\d\d/\d{4})" + motiveEnd
                                         + R"(\r\n\(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\)$)");
    return note;
}

/// In its log, where the ERP shows it, and once a day on the trail.
void waitForIndexValue(Context& ctx, const DocumentKey& key)
{
    const QString missing = indexValueMissing() + ctx.clock.today().toLongText();
    writeMotive(ctx, key, missing);
    auditWaitingDocument(ctx, key, missing.left(1).toLower() + missing.mid(1));
}

} // namespace

dgi_CFEDefType cfeOf(const SalesDocument& document)
{
    dgi_CFEDefType cfe;
    cfe.version = formatVersion;
    switch (document.cfeClass) {
    case CfeClass::Ticket:
        fillDomesticSale(cfe.etck, document);
        break;
    case CfeClass::Invoice:
        if (document.isExport())
            fill(cfe.efact_exp, document);
        else
            fillDomesticSale(cfe.efact, document);
        break;
    case CfeClass::Remittance:
        if (CfeType::ordinary(document.cfeType) == CfeType::remittance)
            fill(cfe.erem, document);
        else
            fill(cfe.erem_exp, document);
        break;
    case CfeClass::Withholding:
        fill(cfe.eresg, document);
        break;
    case CfeClass::Boleta:
        fill(cfe.eboleta, document);
        break;
    case CfeClass::None:
        break;
    }
    return cfe;
}

void writeMotive(Context& ctx, const DocumentKey& key, const QString& motive)
{
    const Row document = ctx.db.findForUpdate(documentRow(key), {DOCUME::DocuXML});
    if (!hasOpenLog(document) || motiveIn(document[DOCUME::DocuXML]) == motive)
        return;
    const QString text = motiveStart + motive + motiveEnd + "\r\n(" + ctx.clock.now().toLongText() + u')';
    ctx.db.update({DOCUME::DocuXML(text)}, documentRow(key));
}

bool leavesSigningOpen(const QString& log)
{
    return isBlank(log) || waitingNote().match(trimBlanks(log)).hasMatch();
}

FilledCfe fillCfe(Context& ctx, const DocumentKey& key, const Row& row)
{
    ctx.op.status("Procesando Comprobante " + keyText(key));
    if (!hasOpenLog(row))
        return {IssueError::NotFillable};

    const auto document = readSalesDocument(ctx, key, row);
    if (!document)
        return {IssueError::NotFillable};
    return fillCfe(ctx, *document);
}

FilledCfe fillCfe(Context& ctx, const SalesDocument& document)
{
    const DocumentKey& key = document.key;
    if (document.cfeClass == CfeClass::None) {
        auditWaitingDocument(ctx, key, QString("su código de CFE %1 no corresponde a su tipo").arg(document.cfeType));
        return {IssueError::NotFillable};
    }
    if (document.authorisation.number == 0) {
        auditWaitingDocument(ctx, key, "ningún CAE cubre su número y serie");
        return {IssueError::NoAuthorisation};
    }
    // The authority would refuse it as a repetition, and its answer about the number would be the other's.
    if (const IssueError held = checkCfeNumber(ctx, key, {document.cfeType, seriesOf(key.type), key.number});
        held != IssueError::None)
        return {held};
    if (document.cfeClass == CfeClass::Ticket && !document.receiverThreshold && !lacksRequiredData(document.customer)) {
        waitForIndexValue(ctx, key);
        return {IssueError::NoIndexValue};
    }
    if (lacksRequiredData(document.customer) || lacksReceiver(document)) {
        writeMotive(ctx, key, "Faltan Datos del Cliente");
        return {IssueError::MissingCustomerData};
    }
    if (document.isOnBehalf() && !document.principal) {
        auditWaitingDocument(ctx, key, "venta por cuenta ajena sin proveedor");
        return {IssueError::NoPrincipal};
    }
    dgi_CFEDefType cfe = cfeOf(document);
    if (const int items = itemsIn(cfe); items > mostItemsOf(document.cfeClass)) {
        writeMotive(ctx, key,
                    QString("Excede el Máximo de Líneas: %1 de %2").arg(items).arg(mostItemsOf(document.cfeClass)));
        return {IssueError::TooManyLines};
    }
    if (lacksExchangeRate(document)) {
        auditWaitingDocument(ctx, key, "su moneda no tiene cotización");
        return {IssueError::NoExchangeRate};
    }
    if (const auto refusal = refusalOf(cfe, document)) {
        writeMotive(ctx, key, *refusal);
        return {IssueError::Refused};
    }
    return {std::move(cfe), document.stamp};
}

FilledCfe pcargacfe(Context& ctx, const DocumentKey& key)
{
    FilledCfe filled = pgetcertemp(ctx).isEmpty() ? FilledCfe{IssueError::NoCertificate}
                                                  : fillCfe(ctx, key, readDocumentToIssue(ctx, key));
    ctx.db.commit();
    return filled;
}

} // namespace telvoran
