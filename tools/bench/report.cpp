/*
 * Compares the cost per document of a daily report over 20,000 documents with that over 1,000.
 * Each Day has the program sign one document of each type, derives the others from it in SQL, and
 * makes them known to both the authority and the program's record. The long report is built once,
 * and its waits for a key offer turns to short ones. Every report is checked outside its measured
 * time.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/exchange/daily_report.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/store/cfe_record.h"
#include "library/xml_text.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/judge.h"

namespace telvoran::bench {

namespace {

constexpr int longDay = 20'000;
constexpr int shortDay = 1'000;

/// A company whose documents of today are all signed, and accepted by the authority.
class Day {
public:
    Day(Dialect dialect, int documents) : site(dialect), m_documents(documents)
    {
        site.addSales(documents);
        Context& ctx = site.enter();
        // acceptAll walks every number from the lowest to the highest of a type, so a type's
        // numbers must run without gaps.
        for (const Row& kind : ctx.db.all("SELECT DocuTip, MIN(DocuNro), MAX(DocuNro) FROM DOCUME GROUP BY DocuTip")) {
            acceptAll(ctx, {kind[DOCUME::DocuTip], static_cast<int>(kind.number(1).toInteger())},
                      kind.number(2).toInteger());
        }
    }

    DailyReport report() { return prepdiar(site.enter(), site.company.today()); }

    /// Removes the file too, so that the report can be built again.
    void check(const DailyReport& report)
    {
        site.enter();
        const QString xml = QString::fromUtf8(readFile(report.file).value_or(""));
        ensure(sandbox::signedDocumentFault(xml).isEmpty(), "the report verifies");
        int reported = 0;
        for (const sandbox::ParsedXml& count : sandbox::ParsedXml::parse(xml).all("CantDocsEmi"))
            reported += count.text().toInt();
        ensure(reported == m_documents, "the report counts every document");
        // The authority's count runs on from report to report, so this must be called once after
        // each: the third check of a day of 1,000 expects 3,000 queries.
        ensure(std::ssize(site.world.standIn.received(sandbox::Service::CfeState)) == ++m_reports * m_documents,
               "the authority was asked about every document");
        removeFile(report.file);
    }

    Site site;

private:
    /// The first of the type is really signed, and each of the others gets its log with the CFE number and the
    /// digest made its own, as a day of real signings leaves them: the authority's state of a number is asked for
    /// only where the row holds that number. Its signing goes into the program's record, all taken in at once.
    void acceptAll(Context& ctx, const DocumentKey& first, qint64 lastNumber)
    {
        ensure(penviacfe(ctx, first) == IssueError::None, "a document is signed");
        const Row model = ctx.db.find(documentRow(first));
        const int cfeType = pgete2(ctx, first.type);
        // The digest is searched for inside the log, where padding from the column would keep it
        // from being found.
        const QString digest = trimBlanks(model[DOCUME::DocuDigest]);
        const QString numberText = "CAST(DocuNro AS VARCHAR(20))";
        const QString ownDigest = QString("'%1-' || %2").arg(cfeType).arg(numberText);
        // The first document's log is bound as a parameter, and each row puts its own values into
        // it: for type 101 and number 7, the number 7 and the digest 101-7.
        ctx.db.execute(QString("UPDATE DOCUME SET DocuStatDG = ?, DocuFirmaF = ?, DocuDigest = %2,"
                               " DocuXML = REPLACE(REPLACE(?, ?, '<Nro>' || %1 || '</Nro>'), ?, %2)"
                               " WHERE DocuTip = ? AND DocuNro <> ?")
                           .arg(numberText, ownDigest),
                       {DgiState::Accepted, model[DOCUME::DocuFirmaF], model[DOCUME::DocuXML],
                        QString("<Nro>%1</Nro>").arg(first.number), digest, DOCUME::DocuTip(first.type), first.number});
        // The statement above leaves the first document out, as it keeps its real log and digest;
        // only its state changes.
        ctx.db.update({DOCUME::DocuStatDG(DgiState::Accepted)}, documentRow(first));
        ctx.db.commit();
        // Reading the last row back shows that the replacements took hold. A type needs at least
        // two documents here, since a lone one keeps its real digest and would fail the check.
        const Row last = ctx.db.find(documentRow({first.type, static_cast<int>(lastNumber)}), {DOCUME::DocuXML});
        const auto held = signingIn(gettoken(last[DOCUME::DocuXML], "CFE"));
        ensure(held && held->cfe.number == lastNumber && held->digest == QString("%1-%2").arg(cfeType).arg(lastNumber),
               "each row's log holds its own CFE");
        std::vector<SignedCfe> signings;
        for (qint64 number = first.number; number <= lastNumber; ++number) {
            const CfeNumber cfe{cfeType, seriesOf(first.type), static_cast<int>(number)};
            site.world.standIn.authority().rememberCfe({cfe.type, cfe.series, number}, "AE");
            // The record must agree with the rows, where the first alone has a real digest.
            const bool isFirst = number == first.number;
            signings.push_back({.cfe = cfe,
                                .issued = model[DOCUME::DocuFchEmi],
                                .signedOn = model[DOCUME::DocuFirmaF],
                                .document = {first.type, static_cast<int>(number)},
                                .digest = isFirst ? digest : QString("%1-%2").arg(cfe.type).arg(number),
                                .state = DgiState::Accepted});
        }
        ensure(CfeRecord::of(ctx).noteBuilt(signings, {}, ctx.clock.now()), "the record takes them in");
    }

    int m_documents;
    int m_reports = 0;
};

} // namespace

Finding measureReport(Dialect dialect)
{
    Day busy(dialect, longDay);
    Day quiet(dialect, shortDay);

    LongRun run([&] {
        const Stopwatch watch;
        const DailyReport report = quiet.report();
        const Seconds time = watch.elapsed();
        quiet.check(report);
        // The short day has made its own folder the working one, and the long report goes on after
        // this turn.
        busy.site.enter();
        return time / shortDay;
    });
    busy.site.op.onWait = [&](std::chrono::milliseconds) { run.offerTurn(); };
    const DailyReport report = busy.report();
    const Sides sides = run.finish(longDay);
    busy.check(report);
    return {sides, {shownAsRate(sides.subject) + " asked about and reported"}};
}

} // namespace telvoran::bench
