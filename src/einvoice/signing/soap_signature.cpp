#include "einvoice/signing/authority_actions.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"

#include <QStringList>

namespace telvoran {

using namespace Qt::StringLiterals;

namespace {

const QString securityStandard = u"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-"_s;
const QString extensionNamespace = securityStandard + u"wssecurity-secext-1.0.xsd"_s;
const QString tokenType = securityStandard + u"x509-token-profile-1.0#X509v3"_s;
const QString tokenEncoding = securityStandard + u"soap-message-security-1.0#Base64Binary"_s;
const QString envelopeDeclarations = uR"(xmlns:dgi="%1" xmlns:s="%2" xmlns:u="%3wssecurity-utility-1.0.xsd")"_s.arg(
    webServiceNamespace, soapNamespace, securityStandard);

const SignatureForm bodyForm{
    .declarations = {},
    .canonicalization = u"http://www.w3.org/2001/10/xml-exc-c14n#"_s,
    .referenceUri = u"#TheBody"_s,
    .transforms = {},
};

/// The body declares every namespace in scope, as its canonical form does.
QString bodyOf(const AuthorityAction& action, const QString& payload)
{
    const bool reception = action.service == AuthorityService::Reception;
    const QString operation = (reception ? u"WS_eFactura.%1"_s : u"WS_eFactura_Consultas.%1"_s).arg(action.operation);
    const QString content = reception ? u"<dgi:xmlData>%1</dgi:xmlData>"_s.arg(canonicalText(payload)) : payload;
    return uR"(<s:Body xmlns="%1" %2 %3 u:Id="TheBody"><dgi:%4><dgi:%5>%6</dgi:%5></dgi:%4></s:Body>)"_s.arg(
        xmlSignatureNamespace, envelopeDeclarations, schemaDeclarations, operation, action.wrapper, content);
}

} // namespace

QString xCryptoUtils::SignSoap(const QString& payload, const QString& actionKey) const
{
    const AuthorityAction* action = findAction(actionKey);
    if (!action || action->wrapper.isEmpty() || !payload.isValidUtf16())
        return {};
    const QString body = bodyOf(*action, payload);
    const auto parts = signText(body, bodyForm, privatekey);
    if (!parts)
        return {};
    return QStringList{
        uR"(<?xml version="1.0" encoding="UTF-8"?>)"_s,
        u"<s:Envelope %1>"_s.arg(envelopeDeclarations),
        uR"(<s:Header><o:Security xmlns:o="%1">)"_s.arg(extensionNamespace),
        uR"(<o:BinarySecurityToken u:Id="TheX509Certificate" ValueType="%1" EncodingType="%2">%3</o:BinarySecurityToken>)"_s
            .arg(tokenType, tokenEncoding, x509certificate),
        uR"(<Signature xmlns="%1">%2)"_s.arg(xmlSignatureNamespace, parts->signedInfo),
        parts->signatureValue,
        uR"(<KeyInfo><o:SecurityTokenReference><o:Reference ValueType="%1" URI="#TheX509Certificate"/>)"_s.arg(
            tokenType),
        u"</o:SecurityTokenReference></KeyInfo></Signature>"_s,
        u"</o:Security></s:Header>"_s,
        body,
        u"</s:Envelope>"_s,
    }
        .join(u'\n');
}

} // namespace telvoran
