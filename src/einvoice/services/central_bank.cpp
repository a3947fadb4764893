/*
 * Asks a quotation web service for one currency's rate on one day, posting a SOAP envelope through
 * callws and reading the number in the reply's TCC element.
 */
#include "einvoice/services/central_bank.h"

#include "einvoice/services/web_service.h"
#include "einvoice/signing/authority_actions.h"
#include "library/xml_text.h"
#include "platform/values/text.h"

namespace telvoran {

Decimal xgetCot(Context& ctx, Date date, const QString& companyTaxId)
{
    // Asked here although callws asks again: callws would give just an empty reply, and -1 could
    // not be told from a day without a rate.
    if (!xHayWS(ctx))
        return -1;
    const QString dollarCode = "2225";
    // Both ends of the range take %3, so the answer covers a single day.
    const QString request =
        QStringLiteral(R"(<soapenv:Envelope xmlns:soapenv="%1" xmlns:cot="Cotiza">)"
                       "\n<soapenv:Header/><soapenv:Body><cot:wsbcucotizaciones.Execute><cot:Entrada>"
                       "<cot:Moneda><cot:item>%2</cot:item></cot:Moneda>"
                       "<cot:FechaDesde>%3</cot:FechaDesde><cot:FechaHasta>%3</cot:FechaHasta>"
                       "<cot:Grupo>?</cot:Grupo>"
                       "</cot:Entrada></cot:wsbcucotizaciones.Execute></soapenv:Body></soapenv:Envelope>")
            .arg(soapNamespace, dollarCode, date.toIso());
    const QString url = addressOf(ctx, {"BcuUrl", "BcuHost", {}, "/wscotizaciones/servlet/awsbcucotizaciones"});
    const QString reply = callws(ctx, url, "Cotizaaction/AWSBCUCOTIZACIONES.Execute", companyTaxId, request);
    return leadingNumber(valueOf(reply, "TCC"));
}

} // namespace telvoran
