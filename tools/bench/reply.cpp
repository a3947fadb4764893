/*
 * Times one state query on a long acknowledgement and on a short one, both per thousand
 * characters, so that a cost growing faster than the reply shows as a gap between the sides. Each
 * CrowdedEnvelope has the authority remember its envelope once; every query then sets the document
 * back to signed, asks, and checks that it ended accepted. Both sites share the process's working
 * folder, so each step first enters its own.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/exchange/replies.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/issuing/document_rules.h"
#include "sandbox/sales.h"

namespace telvoran::bench {

namespace {

constexpr int rounds = 9;
constexpr int longReply = 16'000;
constexpr int shortReply = 1'000;

/// A signed document whose envelope the authority took in with many other CFEs. Its own line comes
/// last in the acknowledgement, so that every line is read before the one that decides.
class CrowdedEnvelope {
public:
    CrowdedEnvelope(Dialect dialect, int lines) : m_site(dialect)
    {
        Context& ctx = m_site.enter();
        m_key = sandbox::addManySales(ctx.db, m_site.company.today(), 1).front();
        const int cfeType = peqdgi(ctx, m_key.type);
        const QString series = seriesOf(m_key.type);
        std::vector<sandbox::CfeId> cfes;
        // The others take the numbers after the document's own: with 1,000 lines they are 999, and
        // the line pushed below makes up the count.
        for (qint64 other = 1; other < lines; ++other)
            cfes.push_back({cfeType, series, m_key.number + other});
        cfes.push_back({cfeType, series, m_key.number});
        const sandbox::Receipt receipt = m_site.world.standIn.authority().rememberEnvelope(cfes, "AE");
        m_query = envelopeQuery(receipt.id, receipt.token);
        m_replySize = m_site.world.standIn.authority().envelopeState(m_query).answer.size();
        ensure(m_replySize > lines * 100, "the acknowledgement has its lines");
    }

    /// The time of one state query, per thousand characters of the reply.
    Seconds timeQuery()
    {
        Context& ctx = m_site.enter();
        // An earlier round has left the document accepted, and the check below would then pass
        // whatever the query did. The reset is committed before the watch starts, so it is not in
        // the time.
        ctx.db.update({DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML(m_query + "\r\n")}, documentRow(m_key));
        ctx.db.commit();
        const Stopwatch watch;
        pdaemdgi3(ctx, m_key);
        const Seconds time = watch.elapsed();
        ensure(m_site.count("DOCUME WHERE DocuNro = ? AND DocuStatDG = ?", {m_key.number, DgiState::Accepted}) == 1,
               "the document's own line accepts it");
        return time * 1000 / m_replySize;
    }

    [[nodiscard]] qsizetype replySize() const { return m_replySize; }

private:
    Site m_site;
    DocumentKey m_key;
    QString m_query;
    qsizetype m_replySize = 0;
};

} // namespace

Finding measureReply(Dialect dialect)
{
    CrowdedEnvelope crowded(dialect, longReply);
    CrowdedEnvelope sparse(dialect, shortReply);
    const Sides sides = compareRounds(
        rounds, [&] { return crowded.timeQuery(); }, [&] { return sparse.timeQuery(); });
    // Whole thousands, rounded down: 1,999 characters give 1.
    const auto kilobytes = [](qsizetype characters) { return QString::number(characters / 1000); };
    return {sides,
            {QString("a reply of %1 lines (%2 kB) against one of %3 (%4 kB), per kB of the reply")
                 .arg(longReply)
                 .arg(kilobytes(crowded.replySize()))
                 .arg(shortReply)
                 .arg(kilobytes(sparse.replySize()))}};
}

} // namespace telvoran::bench
