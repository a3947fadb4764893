#include "einvoice/issuing/envelope.h"

#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/filling.h"
#include "einvoice/issuing/lookups.h"
#include "einvoice/issuing/sales_document.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/authority.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/xml/cover.h"
#include "einvoice/xml/namespaces.h"
#include "installation/audit.h"
#include "installation/company.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "tables/installation.h"

// No two documents may share an envelope number: the authority refuses one that it has on record. Series
// "A" keeps the kind's code followed by the document number in seven digits, and the other series, which
// repeat those numbers, share the range above them: a block of numbers for each day of signing, in which
// the next free one is taken. A number is free until a row holds it, so a pass repeated after a crash draws
// the same one, and once drawn it is read back from the log, where the stored envelope keeps it. Only the
// daemon draws, and only one daemon of a company runs.

namespace telvoran {

namespace {

constexpr qint64 firstNumberOfOtherSeries = 2'840'000'000; // above 282 * 10,000,000 + 9,999,999
constexpr qint64 lastEnvelopeNumber = 9'999'999'999;       // the schema's ten digits
constexpr int numbersPerDay = 200'000;

qint64 numberOfSeriesA(int codeOfKind, int documentNumber)
{
    return codeOfKind * qint64{10'000'000} + documentNumber;
}

qint64 numberInReference(const QString& reference)
{
    const auto underscore = reference.indexOf(u'_');
    return underscore < 0 ? 0 : reference.mid(underscore + 1).toLongLong();
}

/// The numbers of one day of signing. Every row that holds one of them has that day as its `DocuFirmaF`:
/// in `DocuIdResp` from its signing until the authority's reply id replaces it, and in `DocuSobre` from its
/// filing on. A reference is the day of filing, "_" and the number in ten digits, so that the index on
/// `DOCUME (DocuFirmaF, DocuSobre)` orders the references of one day of filing by their numbers.
class DayOfNumbers {
public:
    static std::optional<DayOfNumbers> of(Date signedOn)
    {
        const Date firstDayOfOtherSeries(2020, 1, 1);
        const qint64 first = firstNumberOfOtherSeries + qint64{signedOn - firstDayOfOtherSeries} * numbersPerDay;
        if (signedOn < firstDayOfOtherSeries || first + numbersPerDay - 1 > lastEnvelopeNumber)
            return std::nullopt;
        return DayOfNumbers(signedOn, first);
    }

    /// The highest number that a row holds, below the first when none does; nothing when not all could be read.
    [[nodiscard]] std::optional<qint64> highestHeld(Context& ctx) const
    {
        const int failuresBefore = ctx.db.failures();
        const qint64 highest = std::max(highestFiled(ctx), highestUnfiled(ctx));
        return ctx.db.failures() == failuresBefore ? std::optional(highest) : std::nullopt;
    }

    [[nodiscard]] qint64 last() const { return m_first + numbersPerDay - 1; }

private:
    DayOfNumbers(Date day, qint64 first) : m_day(day), m_first(first) {}

    [[nodiscard]] bool holds(qint64 number) const { return number >= m_first && number <= last(); }
    [[nodiscard]] qint64 orNone(qint64 number) const { return holds(number) ? number : m_first - 1; }

    /// Its numbers as filed on a day, given as the references' text up to the number.
    [[nodiscard]] std::pair<QString, QString> referencesUnder(const QString& prefix) const
    {
        return {prefix + QString::number(m_first), prefix + QString::number(last())};
    }

    /// A document is filed on the day it is signed, but for a time stamp kept from an earlier attempt, a file
    /// written after midnight or after a crash: only then are the days of filing looked for one by one.
    [[nodiscard]] qint64 highestFiled(Context& ctx) const
    {
        const QString sameDay = m_day.toCompact() + u'_';
        const auto [lowest, highest] = referencesUnder(sameDay);
        const Rows found = ctx.db.all(
            "SELECT 0, MAX(DocuSobre) FROM DOCUME WHERE DocuFirmaF = ? AND DocuSobre BETWEEN ? AND ?"
            " UNION ALL SELECT 1, MAX(DocuSobre) FROM DOCUME WHERE DocuFirmaF = ? AND DocuSobre > ? AND DocuSobre < ?"
            " UNION ALL SELECT 2, MIN(DocuSobre) FROM DOCUME WHERE DocuFirmaF = ? AND DocuSobre > ?",
            {m_day, DOCUME::DocuSobre(lowest), DOCUME::DocuSobre(highest), m_day, DOCUME::DocuSobre(QString()),
             DOCUME::DocuSobre(sameDay), m_day, DOCUME::DocuSobre(afterAll(sameDay))});
        qint64 number = m_first - 1;
        bool filedOnOtherDays = false;
        for (const Row& row : found) {
            if (row.number(0).isZero())
                number = numberIn(row.text(1));
            else
                filedOnOtherDays = filedOnOtherDays || !isBlank(row.text(1));
        }
        return filedOnOtherDays ? highestFiledOnAnyDay(ctx) : number;
    }

    [[nodiscard]] qint64 highestFiledOnAnyDay(Context& ctx) const
    {
        qint64 highest = m_first - 1;
        QString after;
        for (;;) {
            const QString next = ctx.db
                                     .first("SELECT MIN(DocuSobre) FROM DOCUME WHERE DocuFirmaF = ? AND DocuSobre > ?",
                                            {m_day, DOCUME::DocuSobre(after)})
                                     .text();
            if (isBlank(next))
                return highest;
            const auto underscore = next.indexOf(u'_');
            if (underscore < 0) {
                after = next;
                continue;
            }
            const QString prefix = next.left(underscore + 1);
            highest = std::max(highest, highestFiledUnder(ctx, prefix));
            after = afterAll(prefix);
        }
    }

    [[nodiscard]] qint64 highestFiledUnder(Context& ctx, const QString& prefix) const
    {
        const auto [lowest, highest] = referencesUnder(prefix);
        return numberIn(
            ctx.db
                .first("SELECT MAX(DocuSobre) FROM DOCUME WHERE DocuFirmaF = ? AND DocuSobre BETWEEN ? AND ?",
                       {m_day, DOCUME::DocuSobre(lowest), DOCUME::DocuSobre(highest)})
                .text());
    }

    /// The number of a reference as read, when it is one of the day's.
    [[nodiscard]] qint64 numberIn(const QString& reference) const
    {
        return orNone(numberInReference(trimBlanks(reference)));
    }

    /// A text above every reference that begins with the prefix, which ends in "_".
    static QString afterAll(const QString& prefix) { return prefix.chopped(1) + u'`'; }

    /// The rows signed but not yet filed are few: the last one's until its file is written, and those that
    /// the outside provider signed until the next pass.
    [[nodiscard]] qint64 highestUnfiled(Context& ctx) const
    {
        qint64 highest = m_first - 1;
        // Two seeks, for a planner without statistics reads the whole day for an OR.
        const Rows unfiled = ctx.db.all("SELECT DocuTip, DocuNro, DocuStatDG, DocuIdResp FROM DOCUME"
                                        " WHERE DocuFirmaF = ? AND DocuSobre = ?"
                                        " UNION ALL SELECT DocuTip, DocuNro, DocuStatDG, DocuIdResp FROM DOCUME"
                                        " WHERE DocuFirmaF = ? AND DocuSobre IS NULL",
                                        {m_day, DOCUME::DocuSobre(QString()), m_day});
        for (const Row& row : unfiled) {
            const qint64 held = row[DOCUME::DocuIdResp];
            // The authority's reply id may have replaced the number before the reference was written.
            const bool mayHaveLostIt = !holds(held) && row.as<DgiState>(DOCUME::DocuStatDG) != DgiState::Unsigned
                                       && seriesOf(row[DOCUME::DocuTip]) != u"A";
            if (mayHaveLostIt) {
                const DocumentKey key{row[DOCUME::DocuTip], row[DOCUME::DocuNro]};
                highest = std::max(highest, orNone(envelopeNumberIn(
                                                ctx.db.find(documentRow(key), {DOCUME::DocuXML})[DOCUME::DocuXML])));
            } else {
                highest = std::max(highest, orNone(held));
            }
        }
        return highest;
    }

    Date m_day;
    qint64 m_first;
};

Columns signingColumns()
{
    return {DOCUME::DocuStatDG, DOCUME::DocuFirmaT, DOCUME::DocuFirmaF, DOCUME::DocuIdResp,
            DOCUME::DocuSobre,  DOCUME::DocuDigest, DOCUME::DocuXML};
}

QString newEnvelope(const Cover& cover, dgi_CFEDefType&& cfe, const QString& stamp)
{
    dgi_EnvioCFE envelope;
    envelope.version = formatVersion;
    envelope.caratula.version = formatVersion;
    envelope.caratula.rutreceptor = cover.receiverTaxId;
    envelope.caratula.rucemisor = cover.issuerTaxId;
    envelope.caratula.idemisor = cover.number;
    envelope.caratula.cantcfe = 1;
    envelope.caratula.fecha = stamp;
    envelope.caratula.x509certificate = cover.certificate;
    envelope.cfes.add(std::move(cfe));
    return envelope.toXml();
}

QString envelopeAround(const QString& signedCfe, const Cover& cover, const QString& stamp)
{
    const QString coverText =
        coverOfOneCfe(cover.receiverTaxId, cover.issuerTaxId, QString::number(cover.number), stamp, cover.certificate);
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8" ?>
<EnvioCFE version="1.0" xmlns="%1">
%2
%3</EnvioCFE>)")
        .arg(cfeNamespace, coverText, signedCfe);
}

/// Commits the envelope, whose signature has that digest, with further values, unless another program has changed
/// the row since it was read: the write itself locks the row and tests it. An envelope that the log would cut is not
/// stored.
StoredEnvelope store(Context& ctx, const DocumentKey& key, const Cover& cover, const QString& envelope,
                     const QString& digest, ColumnValues values, const Row& document)
{
    if (!DOCUME::DocuXML.fits(envelope))
        return {IssueError::NoEnvelope};
    values.insert(values.end(),
                  {DOCUME::DocuXML(envelope), DOCUME::DocuDigest(digest), DOCUME::DocuIdResp(cover.number)});
    const bool completes = document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Signed;
    // The row is compared as it was read, where a null is zero or blank. Compared as it stands, the state would
    // also lead a server without statistics to walk all documents of that state rather than go by the key.
    const Sql statement = "UPDATE DOCUME SET " + equalities(values, ", ")
                          + " WHERE DocuTip = ? AND DocuNro = ? AND COALESCE(DocuStatDG, 0) = ?"
                            " AND COALESCE(DocuXML, '') = ?"
                          + (completes ? " AND RTRIM(COALESCE(DocuSobre, '')) = ''" : "");
    Parameters parameters(values.begin(), values.end());
    parameters.insert(parameters.end(), {DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number),
                                         DOCUME::DocuStatDG(document.as<DgiState>(DOCUME::DocuStatDG)),
                                         DOCUME::DocuXML(document[DOCUME::DocuXML])});
    if (!ctx.db.executeAndCommit(statement, parameters))
        return {IssueError::NoEnvelope};
    return {.envelope = envelope, .digest = digest};
}

/// The signing as the record took it in; nothing when it could not.
std::optional<SignedCfe> noteSigning(Context& ctx, const DocumentKey& key, const QString& envelope, Date signedOn,
                                     qint64 number)
{
    CfeRecord* record = knownCfeRecord(ctx);
    auto signing = signingIn(gettoken(envelope, "CFE"));
    if (!record || !signing)
        return std::nullopt;
    signing->document = key;
    signing->signedOn = signedOn;
    signing->envelopeNumber = number;
    if (record->noteSigned(*signing))
        return signing;
    auditOnceADay(ctx, workstationUser,
                  QString("Sin Firmar: no se pudo escribir el registro de CFE firmados ") + CfeRecord::fileName);
    return std::nullopt;
}

} // namespace

PreparedCover prepareCover(Context& ctx, const DocumentKey& key, int codeOfKind)
{
    const QString certificate = pgetcertemp(ctx);
    if (certificate.isEmpty()) {
        const QString lack = companyCertificateLack(ctx);
        ctx.op.errorBox("No se encontró Certificado Digital" + (lack.isEmpty() ? QString() : ": " + lack));
        return {IssueError::NoCertificate};
    }
    const int failuresBefore = ctx.db.failures();
    const QString issuer = pgetruc(ctx);
    if (ctx.db.failures() != failuresBefore)
        return {IssueError::NoCertificate};
    // Signed, it would spend its number on a file that the authority refuses.
    if (const QString fault = issuerTaxIdFault(ctx, issuer); !fault.isEmpty()) {
        auditWaitingDocument(ctx, key, fault);
        return {IssueError::WrongIssuer};
    }
    // The receiver is the test service's only while the flag is there, which a folder that cannot be read hides.
    const auto forTests = fileSeen(testServiceFlagFile);
    if (!forTests) {
        auditOnceADay(ctx, erpDaemonUser, unreadableFlagLine(testServiceFlagFile));
        return {IssueError::NoEnvelope};
    }
    return {.cover = {.receiverTaxId = ctx.settings.text(*forTests ? "DgiRutPrueba" : "DgiRut"),
                      .issuerTaxId = issuer,
                      .number = seriesOf(key.type) == u"A" ? numberOfSeriesA(codeOfKind, key.number) : 0,
                      .certificate = certificate}};
}

std::optional<qint64> drawEnvelopeNumber(Context& ctx, Date signedOn)
{
    const auto day = DayOfNumbers::of(signedOn);
    if (!day)
        return std::nullopt;
    const auto highest = day->highestHeld(ctx);
    if (!highest || *highest == day->last())
        return std::nullopt;
    return *highest + 1;
}

qint64 envelopeNumberIn(const QString& log)
{
    return valueOf(gettoken(log, "Caratula"), "Idemisor").toLongLong();
}

Row readSigningColumns(Context& ctx, const DocumentKey& key)
{
    return ctx.db.find(documentRow(key), signingColumns());
}

bool awaitsSignature(const Row& document)
{
    return document && document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned
           && leavesSigningOpen(document[DOCUME::DocuXML]);
}

bool awaitsFile(const Row& document)
{
    return document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Signed && isBlank(document[DOCUME::DocuSobre]);
}

QString storedQuery(const Row& document)
{
    return gettoken(document[DOCUME::DocuXML], "ConsultaCFE");
}

StoredEnvelope signAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document)
{
    // A clock set back would date the signature before the sale, and put it in a day's report that has gone.
    // Nothing else is looked at before the clock is right.
    if (const Date issued = document[DOCUME::DocuFchEmi], stamped = pgetisodate(signatureStamp(ctx, document));
        stamped < issued) {
        auditWaitingDocument(ctx, key, "la firma del " + stamped.toText() + " precede a su emisión " + issued.toText());
        return {IssueError::BeforeIssueDate};
    }
    FilledCfe filled = fillCfe(ctx, key, document);
    if (filled.error != IssueError::None)
        return {filled.error};
    const Date signedOn = pgetisodate(filled.stamp);
    if (cover.number == 0) {
        const auto drawn = drawEnvelopeNumber(ctx, signedOn);
        if (!drawn)
            return {IssueError::NoEnvelope};
        cover.number = *drawn;
    }
    const QString envelope = xCryptoSign(ctx, newEnvelope(cover, std::move(filled.cfe), filled.stamp), "CFE");
    const QString digest = xGetDigest(envelope);
    if (digest.isEmpty())
        return {IssueError::NoCertificate};
    if (!DOCUME::DocuXML.fits(envelope)) {
        writeMotive(ctx, key,
                    QString("Excede el Largo del Registro: %1 de %2 Caracteres")
                        .arg(envelope.size())
                        .arg(DOCUME::DocuXML.width));
        ctx.db.commit();
        return {IssueError::NoEnvelope};
    }
    // In the record before its row, so that no kill leaves a signing of ours that the record lacks.
    auto signing = noteSigning(ctx, key, envelope, signedOn, cover.number);
    if (!signing)
        return {IssueError::NoRecord};
    StoredEnvelope stored = store(ctx, key, cover, envelope, digest,
                                  {DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuFirmaT(filled.stamp),
                                   DOCUME::DocuFirmaF(signedOn), DOCUME::DocuSobre(QString())},
                                  document);
    stored.signedOn = signedOn;
    stored.number = cover.number;
    stored.signing = std::move(signing);
    return stored;
}

StoredEnvelope rewrapAndStore(Context& ctx, const DocumentKey& key, Cover cover, const Row& document)
{
    const QString log = document[DOCUME::DocuXML];
    QString cfe = gettoken(log, "CFE");
    if (!cfe.isEmpty() && xGetDigest(cfe).isEmpty()) {
        // Signed here, it is a signing of its number like any other.
        const QString identity = gettoken(cfe, "IdDoc");
        const CfeNumber number{valueOf(identity, "TipoCFE").toInt(), trimBlanks(valueOf(identity, "Serie")),
                               valueOf(identity, "Nro").toInt()};
        if (const IssueError held = checkCfeNumber(ctx, key, number); held != IssueError::None)
            return {held};
        cfe = xCryptoSign(ctx, cfe, "CFE");
    }
    if (xGetDigest(cfe).isEmpty())
        return {IssueError::NoEnvelope};
    if (const qint64 stored = envelopeNumberIn(log); stored > 0)
        cover.number = stored;
    else if (cover.number == 0)
        cover.number = drawEnvelopeNumber(ctx, document[DOCUME::DocuFirmaF]).value_or(0);
    if (cover.number == 0)
        return {IssueError::NoEnvelope};
    const QString envelope = envelopeAround(cfe, cover, trimBlanks(document[DOCUME::DocuFirmaT]));
    StoredEnvelope stored = store(ctx, key, cover, envelope, xGetDigest(envelope), {}, document);
    stored.signedOn = document[DOCUME::DocuFirmaF];
    stored.number = cover.number;
    return stored;
}

} // namespace telvoran
