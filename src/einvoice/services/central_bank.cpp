#include "einvoice/services/central_bank.h"

#include "einvoice/services/web_service.h"
#include "einvoice/signing/authority_actions.h"
#include "library/xml_text.h"
#include "platform/values/text.h"

namespace telvoran {

using namespace Qt::StringLiterals;

Decimal xgetCot(Context& ctx, Date date, const QString& companyTaxId)
{
    if (!xHayWS(ctx))
        return -1;
    const QString dollarCode = u"2225"_s;
    const QString request = uR"(<soapenv:Envelope xmlns:soapenv="%1" xmlns:cot="Cotiza">)"
                            u"\n<soapenv:Header/><soapenv:Body><cot:wsbcucotizaciones.Execute><cot:Entrada>"
                            u"<cot:Moneda><cot:item>%2</cot:item></cot:Moneda>"
                            u"<cot:FechaDesde>%3</cot:FechaDesde><cot:FechaHasta>%3</cot:FechaHasta>"
                            u"<cot:Grupo>?</cot:Grupo>"
                            u"</cot:Entrada></cot:wsbcucotizaciones.Execute></soapenv:Body></soapenv:Envelope>"_s.arg(
                                soapNamespace, dollarCode, date.toIso());
    const QString url =
        addressOf(ctx, {u"BcuUrl"_s, u"BcuHost"_s, {}, u"/wscotizaciones/servlet/awsbcucotizaciones"_s});
    const QString reply = callws(ctx, url, u"Cotizaaction/AWSBCUCOTIZACIONES.Execute"_s, companyTaxId, request);
    return leadingNumber(valueOf(reply, u"TCC"_s));
}

} // namespace telvoran
