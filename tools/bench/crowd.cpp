#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/store/cfe_record.h"
#include "einvoice/store/file_names.h"
#include "sandbox/sales.h"

#include <QCryptographicHash>

namespace telvoran::bench {

namespace {

constexpr int rounds = 11;
constexpr int documentsPerRound = 20;
constexpr int rowsOfTheOtherKind = 100'000;

/// The signings of the rows, filed and accepted, as the program's record of what was signed holds them.
void noteSignings(Site& site, Date today, int first, qint64 firstEnvelope)
{
    std::vector<SignedCfe> signings;
    signings.reserve(rowsOfTheOtherKind);
    for (int each = 0; each < rowsOfTheOtherKind; ++each) {
        const QString reference = today.toCompact() + '_' + QString::number(firstEnvelope + each);
        const QByteArray digest = QCryptographicHash::hash(QByteArray::number(each), QCryptographicHash::Sha1);
        signings.push_back({.cfe = {111, "A", first + each},
                            .authorisation = 90'123'456'789,
                            .issued = today,
                            .stamp = today.toIso() + "T10:00:00-03:00",
                            .signedOn = today,
                            .document = {"FCDOT A", first + each},
                            .digest = QString::fromLatin1(digest.toBase64()),
                            .envelopeNumber = firstEnvelope + each,
                            .envelopeReference = reference,
                            .envelopeFile = envelopeFileName(site.company.taxId(), reference),
                            .state = DgiState::Accepted});
    }
    Context& ctx = site.enter();
    ensure(CfeRecord::of(ctx).noteBuilt(signings, {}, ctx.clock.now()), "the record holds the other kind's CFEs");
}

/// From here on FCDOT shares FCFAC's range as well as its type 111, and holds that many signed documents, each
/// filed under its own reference and held by the record of what was signed. Their numbers lie above those that
/// FCFAC signs.
void crowd(Site& site)
{
    Database& db = site.db();
    const Date today = site.company.today();
    db.execute("UPDATE CAETIPO SET CAETInicio = 1 WHERE VDTiTip = 'FCDOT'");
    const DocumentKey first = sandbox::addManySales(db, today, 1).front();
    constexpr int number = 600'000;
    constexpr qint64 envelope = qint64{111} * 10'000'000 + number;
    db.execute("DELETE FROM DOCULI WHERE DocuTip = ? AND DocuNro = ?", {DOCULI::DocuTip(first.type), first.number});
    db.execute("UPDATE DOCUME SET DocuTip = 'FCDOT A', DocuNro = ?, DocuStatDG = ?, DocuFirmaF = ?, DocuIdResp = ?,"
               " DocuSobre = ? WHERE DocuTip = ? AND DocuNro = ?",
               {number, DgiState::Accepted, today, envelope,
                DOCUME::DocuSobre(today.toCompact() + '_' + QString::number(envelope)), DOCUME::DocuTip(first.type),
                first.number});
    copyRows(db, DOCUME::table, "DocuTip = 'FCDOT A'", rowsOfTheOtherKind - 1,
             {{DOCUME::DocuNro, "DocuNro + n"},
              {DOCUME::DocuIdResp, "DocuIdResp + n"},
              {DOCUME::DocuSobre, QString("'%1_' || (DocuIdResp + n)").arg(today.toCompact())}});
    ensure(site.count("DOCUME WHERE DocuTip = 'FCDOT A'") == rowsOfTheOtherKind, "the other kind holds its rows");
    noteSignings(site, today, number, envelope);
}

/// Signs and files invoices one by one, as the loop does.
class Signing {
public:
    explicit Signing(Dialect dialect, bool crowded) : m_site(dialect)
    {
        if (crowded)
            crowd(m_site);
        round(); // the first also takes in the record of what was signed
    }

    Seconds round()
    {
        Context& ctx = m_site.enter();
        // Every fifth sale is an invoice.
        std::vector<DocumentKey> keys;
        for (const DocumentKey& key : sandbox::addManySales(ctx.db, m_site.company.today(), documentsPerRound * 5)) {
            if (key.type.startsWith(u"FCFAC"))
                keys.push_back(key);
        }
        ensure(keys.size() == documentsPerRound, "a round has its invoices");
        const Stopwatch watch;
        for (const DocumentKey& key : keys)
            ensure(penviacfe(ctx, key) == IssueError::None, "each invoice is signed and filed");
        return watch.elapsed() / documentsPerRound;
    }

private:
    Site m_site;
};

} // namespace

Finding measureCrowd(Dialect dialect)
{
    Signing crowded(dialect, true);
    Signing alone(dialect, false);
    const Sides sides = compareRounds(
        rounds, [&] { return crowded.round(); }, [&] { return alone.round(); });
    return {sides, {shownAsRate(sides.subject) + " signed and filed beside the other kind's rows"}};
}

} // namespace telvoran::bench
