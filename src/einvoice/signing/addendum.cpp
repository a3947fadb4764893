/*
 * Makes the customer's copy of a signed envelope: the CFE goes in as it stands, under a new cover
 * and followed by an addendum of observations and notes. xAdenda reads the file, has addendumCopy
 * build the text, and writes it where addendumPath says.
 */
#include "einvoice/signing/addendum.h"

#include "einvoice/store/file_names.h"
#include "einvoice/xml/cover.h"
#include "einvoice/xml/namespaces.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QRegularExpression>

namespace telvoran {

namespace {

/// Escaped, and without the control characters that no XML document may hold.
QString addendumText(const QString& text)
{
    return escapeXml(text).removeIf([](QChar c) { return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r'; });
}

} // namespace

QString addendumCopy(const QString& envelope, const QString& observations, const QString& notes)
{
    // The cover is built from values of the signed envelope itself, so the copy names the same
    // parties and certificate.
    const QString cover = coverOfOneCfe(
        trimBlanks(valueOf(envelope, "DocRecep")), trimBlanks(valueOf(envelope, "RUCEmisor")),
        trimBlanks(valueOf(envelope, "Idemisor")), valueOf(envelope, "Fecha"), valueOf(envelope, "X509Certificate"));
    // All the values go in by a single arg call: chained calls would also replace a "%1" that an
    // operator typed into the notes.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<EnvioCFE_entreEmpresas version="1.0" xmlns="%1">
%2
<CFE_Adenda>
%3
<Adenda>
<Observaciones>%4</Observaciones>
<Notas>%5</Notas>
</Adenda>
</CFE_Adenda>
</EnvioCFE_entreEmpresas>)")
        .arg(cfeNamespace, cover, gettoken(envelope, "CFE"), addendumText(observations), addendumText(notes));
}

QString addendumPath(const QString& envelopeFile)
{
    // Removes ACEPTADS and at most one folder below it, while the lookahead leaves the file name:
    // "x/ACEPTADS/01/a.xml" becomes "x/a.xml" before the name is changed.
    static const QRegularExpression filedFolders(R"([\\/]ACEPTADS([\\/][^\\/]*)?(?=[\\/][^\\/]*$))",
                                                 QRegularExpression::CaseInsensitiveOption);
    return addendumFileName(QString(envelopeFile).remove(filedFolders));
}

bool xAdenda(const QString& envelopeFile, const QString& observations, const QString& notes)
{
    const auto envelope = readFile(envelopeFile);
    // An envelope that cannot be read ends it here, with nothing written.
    return envelope
           && writeFile(addendumPath(envelopeFile),
                        addendumCopy(QString::fromUtf8(*envelope), observations, notes).toUtf8());
}

} // namespace telvoran
