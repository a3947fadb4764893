#include "einvoice/store/whose_record.h"

namespace telvoran {

QString issuerNamedIn(const QString& fileName)
{
    const bool named =
        fileName.startsWith(u"sob_", Qt::CaseInsensitive) || fileName.startsWith(u"rep_", Qt::CaseInsensitive);
    const qsizetype end = fileName.indexOf(u'_', 4);
    return named && end > 4 ? fileName.mid(4, end - 4) : QString();
}

bool isTheCompanys(const SignedCfe& signing, const QString& company)
{
    // The outside provider's inbox is named by a word, not by a file of the tree.
    const bool inTheTree = signing.envelopeFile.endsWith(u".xml", Qt::CaseInsensitive);
    return !inTheTree || issuerNamedIn(signing.envelopeFile) == company;
}

bool isTheCompanys(const SignedReport& report, const QString& company)
{
    return issuerNamedIn(report.file) == company;
}

std::optional<QString> otherOwnerOf(const CfeRecord& record, const QString& company)
{
    if (!record.namedCompany().isEmpty())
        return record.namedCompany() == company ? std::nullopt : std::optional(record.namedCompany());
    const std::set<QString> issuers = record.issuersNamed();
    if (issuers.contains(company) || (issuers.empty() && record.holdsNothing()))
        return std::nullopt;
    // The first that names a company, rather than a file that names none.
    return issuers.empty() ? QString() : *issuers.rbegin();
}

} // namespace telvoran
