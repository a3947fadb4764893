#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/store/cfe_record.h"

namespace telvoran::bench {

namespace {

constexpr int rounds = 9;
constexpr int longAnswer = 16'000;
constexpr int shortAnswer = 1'000;

/// The authority's list of a date's reports, in which only the last holds the report asked about.
QString listOf(int reports)
{
    QString answer = "<Ackconsultaenviosreporte>";
    for (int item = 1; item <= reports; ++item)
        answer += QString("<DatosReporte><IdReceptor>%1</IdReceptor><Estado>%2</Estado></DatosReporte>")
                      .arg(item)
                      .arg(item == reports ? "AR" : "BR");
    return answer + "</Ackconsultaenviosreporte>";
}

/// Daily reports whose replies were lost, each asked about and filed by the authority's answer.
class LostReplies {
public:
    LostReplies(Dialect dialect, int reports) : m_site(dialect), m_reports(reports), m_answer(listOf(reports)) {}

    /// The time of one sending of the waiting reports, per thousand reports that the answer lists.
    Seconds timeSending()
    {
        Context& ctx = m_site.enter();
        const Date date = m_site.company.today() - ++m_rounds;
        ensure(prepdiar(ctx, date).outcome == ReportOutcome::Written, "a report is written");
        ensure(CfeRecord::of(ctx).noteReportFate(date, 1, ReportFate::ReplyMissing), "its reply is lost");
        m_site.world.standIn.scriptAnswer(sandbox::Service::ReportState, m_answer);
        const Stopwatch watch;
        const ReportSending sent = pdaemdgi4(ctx);
        const Seconds time = watch.elapsed();
        ensure(sent == ReportSending::Done && CfeRecord::of(ctx).report(date, 1)->state == ReportFate::Accepted,
               "the answer files the report as accepted");
        return time * 1000 / m_reports;
    }

    [[nodiscard]] qsizetype answerSize() const { return m_answer.size(); }

private:
    Site m_site;
    int m_reports;
    QString m_answer;
    int m_rounds = 0;
};

} // namespace

Finding measureLost(Dialect dialect)
{
    LostReplies crowded(dialect, longAnswer);
    LostReplies sparse(dialect, shortAnswer);
    const Sides sides = compareRounds(
        rounds, [&] { return crowded.timeSending(); }, [&] { return sparse.timeSending(); });
    return {sides,
            {QString("an answer of %1 reports (%2 kB) against one of %3, per thousand reports listed")
                 .arg(longAnswer)
                 .arg(crowded.answerSize() / 1000)
                 .arg(shortAnswer)}};
}

} // namespace telvoran::bench
