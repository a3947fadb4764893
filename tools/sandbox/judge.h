#pragma once

#include "sandbox/parsed_xml.h"

#include <QString>

namespace telvoran::sandbox {

// The judge of what the program writes: xmlsec and the tax authority's published schemas, which share no
// code with it. Each check returns what is wrong, or an empty text. All may be called from any thread.

/// The authority's schemas, by message.
enum class Schema { Envelope, InterCompanyEnvelope, Cfe, DailyReport, EnvelopeAck, CfeAck };

/// Whether `DGI_SCHEMA_DIR` names the folder of the schemas.
bool schemasAvailable();

/// Validates a whole document. Without the schemas it finds fault only with one that is not well-formed.
QString schemaFault(const ParsedXml& document, Schema schema);
QString schemaFault(const QString& xml, Schema schema);

/// Verifies the enveloped signature of an element, cut out as a document of its own, by the certificate it carries.
QString signatureFault(const ParsedXml& element);
/// Verifies every element of that name, of which there must be one at least.
QString signatureFault(const QString& xml, const char* elementName);

/// Verifies that the WS-Security signature of a SOAP message covers its body, by the token it carries.
QString soapSignatureFault(const ParsedXml& message);

/// The tax id that the subject of a SOAP message's token names after "RUC": the firm that asks. Empty when the
/// message carries no such token.
QString signerTaxId(const ParsedXml& message);

/// Both checks on a signed file of any kind, which its root element tells.
QString signedDocumentFault(const QString& xml);

/// Sets xmlsec up, once; for a tool that calls the library itself.
void startXmlSec();

} // namespace telvoran::sandbox
