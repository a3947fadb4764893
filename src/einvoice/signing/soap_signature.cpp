/*
 * Builds the signed SOAP request for a web service action. The body is written first and signed as
 * a string, and the same string then goes into the envelope behind a header with the certificate
 * and the signature. The header's references work by identifier, so "TheBody" and
 * "TheX509Certificate" must match wherever they occur.
 */
#include "einvoice/signing/authority_actions.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/signature_parts.h"

#include <QStringList>

namespace telvoran {

namespace {

// The constants below are built from this one at start-up, in the order written, so it has to stay
// first.
const QString securityStandard = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-";
const QString extensionNamespace = securityStandard + "wssecurity-secext-1.0.xsd";
const QString tokenType = securityStandard + "x509-token-profile-1.0#X509v3";
const QString tokenEncoding = securityStandard + "soap-message-security-1.0#Base64Binary";
const QString envelopeDeclarations =
    QStringLiteral(R"(xmlns:dgi="%1" xmlns:s="%2" xmlns:u="%3wssecurity-utility-1.0.xsd")")
        .arg(webServiceNamespace, soapNamespace, securityStandard);

// The declarations are empty because exclusive canonicalisation keeps only the namespaces that
// `SignedInfo` itself uses, here the default one.
const SignatureForm bodyForm{
    .declarations = {},
    .canonicalization = "http://www.w3.org/2001/10/xml-exc-c14n#",
    .referenceUri = "#TheBody",
    .transforms = {},
};

/// The body declares every namespace in scope, as its canonical form does.
QString bodyOf(const AuthorityAction& action, const QString& payload)
{
    const bool reception = action.service == AuthorityService::Reception;
    const QString operation = (reception ? "WS_eFactura." : "WS_eFactura_Consultas.") + action.operation.toString();
    // A reception carries its document as escaped text inside `xmlData`; for other services the
    // payload goes in as markup, unchanged.
    const QString content =
        reception ? QStringLiteral("<dgi:xmlData>%1</dgi:xmlData>").arg(canonicalText(payload)) : payload;
    // Canonical form puts the default namespace first, then the prefixes in alphabetical order,
    // then the attributes: dgi, s, u, xsd, xsi, `u:Id`. Filling all places in one `arg` call keeps
    // a "%1" within the payload from being taken for a placeholder.
    return QStringLiteral(R"(<s:Body xmlns="%1" %2 %3 u:Id="TheBody"><dgi:%4><dgi:%5>%6</dgi:%5></dgi:%4></s:Body>)")
        .arg(xmlSignatureNamespace, envelopeDeclarations, schemaDeclarations, operation, action.wrapper, content);
}

} // namespace

QString xCryptoUtils::SignSoap(const QString& payload, const QString& actionKey) const
{
    const AuthorityAction* action = findAction(actionKey);
    // An unpaired surrogate has no UTF-8 form and would be replaced on conversion, so such a
    // payload is refused.
    if (!action || action->wrapper.isEmpty() || !payload.isValidUtf16())
        return {};
    const QString body = bodyOf(*action, payload);
    const auto parts = signText(body, bodyForm, privatekey);
    if (!parts)
        return {};
    // The line feeds of the join fall between elements, outside both `SignedInfo` and the body,
    // and so leave the digest and the signature intact.
    return QStringList{
        R"(<?xml version="1.0" encoding="UTF-8"?>)",
        QStringLiteral("<s:Envelope %1>").arg(envelopeDeclarations),
        QStringLiteral(R"(<s:Header><o:Security xmlns:o="%1">)").arg(extensionNamespace),
        QStringLiteral(R"(<o:BinarySecurityToken u:Id="TheX509Certificate" ValueType="%1" EncodingType="%2">)"
                       "%3</o:BinarySecurityToken>")
            .arg(tokenType, tokenEncoding, x509certificate),
        QStringLiteral(R"(<Signature xmlns="%1">%2)").arg(xmlSignatureNamespace, parts->signedInfo),
        parts->signatureValue,
        QStringLiteral(R"(<KeyInfo><o:SecurityTokenReference><o:Reference ValueType="%1" URI="#TheX509Certificate"/>)")
            .arg(tokenType),
        "</o:SecurityTokenReference></KeyInfo></Signature>",
        "</o:Security></s:Header>",
        body,
        "</s:Envelope>",
    }
        .join(u'\n');
}

} // namespace telvoran
