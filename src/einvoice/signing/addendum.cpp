#include "einvoice/signing/addendum.h"

#include "einvoice/xml/cover.h"
#include "einvoice/xml/namespaces.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <QRegularExpression>

namespace telvoran {

using namespace Qt::StringLiterals;

namespace {

/// Escaped, and without the control characters that no XML document may hold.
QString addendumText(const QString& text)
{
    return escapeXml(text).removeIf([](QChar c) { return c < u' ' && c != u'\t' && c != u'\n' && c != u'\r'; });
}

} // namespace

QString addendumCopy(const QString& envelope, const QString& observations, const QString& notes)
{
    const QString cover =
        coverOfOneCfe(trimBlanks(valueOf(envelope, u"DocRecep"_s)), trimBlanks(valueOf(envelope, u"RUCEmisor"_s)),
                      trimBlanks(valueOf(envelope, u"Idemisor"_s)), valueOf(envelope, u"Fecha"_s),
                      valueOf(envelope, u"X509Certificate"_s));
    return uR"(<?xml version="1.0" encoding="UTF-8"?>
<EnvioCFE_entreEmpresas version="1.0" xmlns="%1">
%2
<CFE_Adenda>
%3
<Adenda>
<Observaciones>%4</Observaciones>
<Notas>%5</Notas>
</Adenda>
</CFE_Adenda>
</EnvioCFE_entreEmpresas>)"_s.arg(cfeNamespace, cover, gettoken(envelope, u"CFE"_s), addendumText(observations),
                                  addendumText(notes));
}

QString addendumPath(const QString& envelopeFile)
{
    constexpr auto anyCase = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression extension(uR"(\.xml$)"_s, anyCase);
    static const QRegularExpression filedFolders(uR"([\\/]ACEPTADS([\\/][^\\/]*)?(?=[\\/][^\\/]*$))"_s, anyCase);
    return QString(envelopeFile).remove(extension).remove(filedFolders) + u"AD.xml"_s;
}

bool xAdenda(const QString& envelopeFile, const QString& observations, const QString& notes)
{
    const auto envelope = readFile(envelopeFile);
    return envelope
           && writeFile(addendumPath(envelopeFile),
                        addendumCopy(QString::fromUtf8(*envelope), observations, notes).toUtf8());
}

} // namespace telvoran
