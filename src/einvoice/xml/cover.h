#pragma once

#include <QString>

namespace telvoran {

/// The cover of an envelope that is put together as text around one signed CFE, of which not a byte
/// may change. The values are XML text already.
inline QString coverOfOneCfe(const QString& receiverTaxId, const QString& issuerTaxId, const QString& envelopeNumber,
                             const QString& stamp, const QString& certificate)
{
    return QStringLiteral(R"(<Caratula version="1.0">
<RutReceptor>%1</RutReceptor>
<RUCEmisor>%2</RUCEmisor>
<Idemisor>%3</Idemisor>
<CantCFE>1</CantCFE>
<Fecha>%4</Fecha>
<X509Certificate>%5</X509Certificate>
</Caratula>)")
        .arg(receiverTaxId, issuerTaxId, envelopeNumber, stamp, certificate);
}

} // namespace telvoran
