#include "einvoice/issuing/filling.h"

#include "einvoice/issuing/cfe_check.h"
#include "einvoice/issuing/cfe_parts.h"
#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/lookups.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/signing/certificate.h"
#include "library/basics.h"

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

bool hasEmptyLog(const Row& document)
{
    return document && isBlank(document[DOCUME::DocuXML]);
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
    if (!hasEmptyLog(ctx.db.findForUpdate(documentRow(key), {DOCUME::DocuXML})))
        return;
    const QString text = "<Motivos>" + motive + "</Motivos>\r\n(" + ctx.clock.now().toLongText() + u')';
    ctx.db.update({DOCUME::DocuXML(text)}, documentRow(key));
}

FilledCfe fillCfe(Context& ctx, const DocumentKey& key, const Row& row)
{
    ctx.op.status("Procesando Comprobante " + keyText(key));
    if (!hasEmptyLog(row))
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
    const CfeRecord* record = knownCfeRecord(ctx);
    if (!record)
        return {IssueError::NoRecord};
    const CfeNumber number{document.cfeType, seriesOf(key.type), key.number};
    const int failuresBefore = ctx.db.failures();
    const auto held = holderOfCfeNumber(ctx, *record, key, number);
    if (ctx.db.failures() != failuresBefore)
        return {IssueError::NotFillable};
    if (held) {
        const QString holder = trimBlanks(held->holder.type) + u' ' + QString::number(held->holder.number);
        // A holder whose row no longer holds the signing is named by its key then.
        auditWaitingDocument(
            ctx, key, "su CFE " + cfeNumberText(number) + (held->foundToday ? " ya es de " : " ya fue de ") + holder);
        return {IssueError::NumberHeld};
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
