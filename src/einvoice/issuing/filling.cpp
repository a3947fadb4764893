#include "einvoice/issuing/filling.h"

#include "einvoice/issuing/cfe_parts.h"
#include "einvoice/issuing/date_texts.h"
#include "einvoice/signing/certificate.h"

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

bool hasEmptyLog(const Row& document)
{
    return document && isBlank(document[DOCUME::DocuXML]);
}

void logMissingData(Context& ctx, const DocumentKey& key)
{
    if (!hasEmptyLog(ctx.db.findForUpdate(documentRow(key), {DOCUME::DocuXML})))
        return;
    const QString motive = "<Motivos>Faltan Datos del Cliente</Motivos>\r\n(" + ctx.clock.now().toLongText() + u')';
    ctx.db.update({DOCUME::DocuXML(motive)}, documentRow(key));
}

FilledCfe checkAndFill(Context& ctx, const DocumentKey& key)
{
    if (pgetcertemp(ctx).isEmpty())
        return {IssueError::NoCertificate};
    ctx.op.status("Procesando Comprobante " + keyText(key));
    if (!hasEmptyLog(ctx.db.find(documentRow(key), {DOCUME::DocuXML})))
        return {IssueError::NotFillable};

    const auto document = readSalesDocument(ctx, key);
    if (!document || document->cfeClass == CfeClass::None)
        return {IssueError::NotFillable};
    if (document->authorisation.number == 0)
        return {IssueError::NoAuthorisation};
    if (lacksRequiredData(document->customer)) {
        logMissingData(ctx, key);
        return {IssueError::MissingCustomerData};
    }
    if (document->isOnBehalf() && !document->principal)
        return {IssueError::NoPrincipal};
    return {IssueError::None, cfeOf(*document), document->stamp};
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

FilledCfe pcargacfe(Context& ctx, const DocumentKey& key)
{
    FilledCfe filled = checkAndFill(ctx, key);
    ctx.db.commit();
    return filled;
}

} // namespace telvoran
