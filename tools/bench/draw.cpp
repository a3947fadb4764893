#include "bench/benchmarks.h"
#include "bench/site.h"
#include "einvoice/issuing/envelope.h"
#include "sandbox/sales.h"

namespace telvoran::bench {

namespace {

constexpr int documentsOfTheDay = 10'000;

/// A day's documents of series "B", signed and filed as the daemon leaves them. Every other one has been
/// accepted, so that its reply id has taken the place of its number, which only its reference keeps.
void signSeriesB(Site& site, Date today, int count)
{
    Database& db = site.db();
    const auto number = drawEnvelopeNumber(site.enter(), today);
    ensure(number.has_value(), "a day begins with a number to draw");
    const DocumentKey first = sandbox::addManySales(db, today, 1).front();
    db.execute("UPDATE DOCUME SET DocuTip = 'FCTIC B', DocuStatDG = ?, DocuFirmaF = ?, DocuIdResp = ?, DocuSobre = ?"
               " WHERE DocuTip = ? AND DocuNro = ?",
               {DgiState::Accepted, today, *number,
                DOCUME::DocuSobre(today.toCompact() + '_' + QString::number(*number)), DOCUME::DocuTip(first.type),
                first.number});
    const QString reference = QString("'%1_' || (DocuIdResp + n)").arg(today.toCompact());
    copyRows(db, DOCUME::table, QString("DocuTip = 'FCTIC B' AND DocuNro = %1").arg(first.number), count - 1,
             {{DOCUME::DocuNro, "DocuNro + n"},
              {DOCUME::DocuIdResp, "CASE WHEN n % 2 = 0 THEN n ELSE DocuIdResp + n END"},
              {DOCUME::DocuSobre, reference}});
    ensure(site.count("DOCUME WHERE DocuFirmaF = ? AND DocuTip = 'FCTIC B'", {today}) == count,
           "the day holds its documents of series B");
}

} // namespace

/// The day before began as the one measured, so that both databases are alike.
Finding measureDraw(Dialect dialect)
{
    Site starting(dialect);
    Site ending(dialect);
    const Date today = ending.company.today();
    ensure(starting.company.today() == today, "both days are today");
    signSeriesB(starting, today - 1, documentsOfTheDay);
    signSeriesB(ending, today, documentsOfTheDay);
    Context& early = starting.enter();
    Context& late = ending.enter();
    const auto first = drawEnvelopeNumber(early, today);

    const qint64 statementsBefore = late.db.statements();
    std::optional<qint64> lateNumber = drawEnvelopeNumber(late, today);
    const qint64 statements = late.db.statements() - statementsBefore;
    std::optional<qint64> earlyNumber;
    const Sides sides = compareCalls([&] { lateNumber = drawEnvelopeNumber(late, today); },
                                     [&] { earlyNumber = drawEnvelopeNumber(early, today); });
    ensure(first && lateNumber == *first + documentsOfTheDay, "the day's last draw follows its documents");
    ensure(earlyNumber == first, "the day's first draw takes the first number");
    return {sides, {QString("%1 statements a draw").arg(statements)}};
}

} // namespace telvoran::bench
