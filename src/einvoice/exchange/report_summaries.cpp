/*
 * Adds documents one by one to a report, then checks the number ranges that this has built. A
 * static table leads from the CFE type to a member of the report, and the type of that member
 * picks the Summariser overload that does the adding. The overloads share enter, which keeps the
 * counts and ranges and hands back the item of a branch and date for the amounts. Totals live in
 * the report itself, so documents can be added in separate calls. The check for double counting
 * walks the same table, and so covers the summaries that adding can fill.
 */
#include "einvoice/exchange/report_summaries.h"

#include "einvoice/exchange/report_amounts.h"
#include "platform/values/text.h"

#include <algorithm>
#include <ranges>

namespace telvoran {

namespace {

using Report = ReporteDefType;
using SummaryMember = std::variant<Rsmn Report::*, Rsmn_Export Report::*, Rsmn_Rem Report::*, Rsmn_Resg Report::*>;

// Contingency types have summaries of their own, as 201 beside 101. The map is ordered by type, so
// cfeCountedTwice looks at 101 first and at 282 last.
const std::map<int, SummaryMember>& summaryByCfeType()
{
    // clang-format off
    static const std::map<int, SummaryMember> members{
        {101, &Report::resm_tck}, {102, &Report::rt_ncredito},    {103, &Report::rt_ndebito},    {201, &Report::rt_cont},
        {131, &Report::rt_ctaaj}, {132, &Report::rt_ncred_ctaaj}, {133, &Report::rt_ndeb_ctaaj}, {231, &Report::rt_a_cont},
        {111, &Report::rsmn_fac}, {112, &Report::rf_ncredito},    {113, &Report::rf_ndebito},    {211, &Report::rf_cont},
        {141, &Report::rf_ctaaj}, {142, &Report::rf_ncred_ctaaj}, {143, &Report::rf_ndeb_ctaaj}, {241, &Report::rf_aj_cont},
        {121, &Report::rf_exp},   {122, &Report::rfac_e_ncred},   {123, &Report::rf_e_ndebito},  {221, &Report::rf_e_cont},
        {124, &Report::rrem_exp}, {224, &Report::rrem_exp_cont},
        {181, &Report::rsmn_rem}, {281, &Report::rrem_cont},
        {182, &Report::rsmn_resg}, {282, &Report::rsmn_resg_cont},
    };
    // clang-format on
    return members;
}

/// The tens of a type code tell its family: 0 for tickets, 3 for tickets on behalf of another.
bool isTicketType(int cfeType)
{
    // The division drops the units and the remainder drops the hundreds: 131 gives 13 and then 3,
    // 201 gives 20 and then 0, while 111 ends at 1 and is no ticket.
    const int family = cfeType / 10 % 10;
    return family == 0 || family == 3;
}

/// Extends the last range that ends just before the number, or starts one. Ranges are never joined.
void addToRanges(sdtCollection<RDU_Item>& ranges, const CfeNumber& cfe)
{
    // The search runs from the back, where documents in number order find the range to extend at
    // once. After A 1001 and A 1002 the range is 1001 to 1002; a second A 1002 finds no range that
    // ends at 1001 and starts 1002 to 1002, the overlap that cfeCountedTwice looks for.
    for (RDU_Item& range : ranges | std::views::reverse) {
        if (range.serie == cfe.series && range.nrohasta == cfe.number - 1) {
            range.nrohasta = cfe.number;
            return;
        }
    }
    RDU_Item& range = ranges.add();
    range.serie = cfe.series;
    range.nrodesde = range.nrohasta = cfe.number;
}

/// Whether a summary of that kind takes documents of that class.
template <typename Summary>
bool takes(CfeClass cfeClass);

// The general template has no body, so a new kind of summary needs a specialisation of its own
// before it can be used.
template <>
bool takes<Rsmn>(CfeClass cfeClass)
{
    return cfeClass == CfeClass::Ticket || cfeClass == CfeClass::Invoice;
}

template <>
bool takes<Rsmn_Export>(CfeClass cfeClass)
{
    return cfeClass == CfeClass::Invoice || cfeClass == CfeClass::Remittance;
}

template <>
bool takes<Rsmn_Rem>(CfeClass cfeClass)
{
    return cfeClass == CfeClass::Remittance;
}

template <>
bool takes<Rsmn_Resg>(CfeClass cfeClass)
{
    return cfeClass == CfeClass::Withholding;
}

/// Whether a document of that type, and numbered, is counted in the ranges; one of a contingency type is only
/// counted.
bool isNumbered(int cfeType)
{
    return CfeType::ordinary(cfeType) == cfeType;
}

/// Counts the document in a summary of any kind, and returns the amounts of its branch and issue date.
template <typename Summary>
auto& enter(Summary& summary, const ReportedDocument& document)
{
    summary.tipocomp = document.cfeType;
    auto& data = summary.rsmndata;
    if (!isNumbered(document.cfeType)) {
        data.cantcfcemi += 1;
    } else {
        // Each numbered document adds one to the used count and one to either the annulled or the
        // issued count.
        data.cantdocsutil += 1;
        addToRanges(data.rngdocsutil, document.cfe);
        (document.isAnnulled() ? data.cantdocsanulados : data.cantdocsemi) += 1;
        // An annulled number stands in both lists of ranges. That is no double count, because
        // cfeCountedTwice checks each list by itself.
        if (document.state == DgiState::Rejected || document.state == DgiState::Annulled)
            addToRanges(data.rngdocsanulados, document.cfe);
    }

    const QString issued = document.issued.toIso();
    // There is one item for each pair of branch and issue date: two documents of one branch and
    // day share it, and another day opens a new one.
    for (auto& item : data.montos) {
        if (item.codsuc == document.branchCode && item.fecha == issued)
            return item;
    }
    auto& item = data.montos.add();
    item.codsuc = document.branchCode;
    item.fecha = issued;
    return item;
}

/// Adds one document to a summary of each kind, provided that it is of a class that the kind takes.
struct Summariser {
    const ReportedDocument& document;
    const Decimal& ticketThreshold;

    [[nodiscard]] bool is(CfeClass cfeClass) const { return document.cfeClass == cfeClass; }

    void operator()(Rsmn& summary) const
    {
        // The class is checked before enter is called, since enter already changes counts and
        // ranges and a document of another class must leave the summary untouched.
        if (!takes<Rsmn>(document.cfeClass))
            return;
        // The threshold is compared with the net amount, and a ticket exactly at the threshold is
        // not counted.
        const ReportedAmounts amounts = reportedAmounts(document);
        // The schema has this count only in the summaries of tickets.
        if (is(CfeClass::Ticket) && isTicketType(document.cfeType) && amounts.net > ticketThreshold)
            summary.rsmndata.cantdocsmay_topeui += 1;

        // The returned item does not tell whether it is new, so the count before and after does.
        // Only a new item takes the rates; later documents of the same branch and date add to it
        // under the rates of the first.
        const int itemsBefore = summary.rsmndata.montos.count();
        Mnts_FyT_Item& item = enter(summary, document);
        if (summary.rsmndata.montos.count() > itemsBefore) {
            item.ivatasabas = document.basicRate;
            item.ivatasamin = document.minimumRate;
        }
        item.totmntivatasabas += amounts.basic;
        item.mntivatasabas += amounts.basicVat;
        item.totmntivatasamin += amounts.minimum;
        item.mntivatasamin += amounts.minimumVat;
        item.totmntnogrv += amounts.exempt;
        item.totmntivaotra += amounts.otherRate;
        item.mntivaotra += amounts.otherRateVat;
        // The total is summed from the same parts as the fields above, VAT included: 100 at the
        // basic rate with 22 of VAT and 50 exempt add 172.
        item.totmnttotal += amounts.basic + amounts.basicVat + amounts.minimum + amounts.minimumVat + amounts.exempt
                            + amounts.otherRate + amounts.otherRateVat;
    }

    void operator()(Rsmn_Export& summary) const
    {
        if (!takes<Rsmn_Export>(document.cfeClass))
            return;
        // The schema names the item by the summary that it stands in, whatever the document's class.
        if (CfeType::ordinary(document.cfeType) == CfeType::exportRemittance)
            summary.rsmndata.montos._xmlname = QLatin1String("Mnts_Rem_Exp_Item");
        const Decimal exported = reportedAmounts(document).exported;
        Mnts_FExp_Item& item = enter(summary, document);
        item.totmntexpyasim += exported;
        item.totmnttotal += exported;
    }

    void operator()(Rsmn_Rem& summary) const
    {
        // Remittances add no amounts: enter counts the document and makes sure of its item, and
        // the reference it returns is not needed.
        if (takes<Rsmn_Rem>(document.cfeClass))
            enter(summary, document);
    }

    void operator()(Rsmn_Resg& summary) const
    {
        if (!takes<Rsmn_Resg>(document.cfeClass))
            return;
        const ReportedAmounts amounts = reportedAmounts(document);
        // Both VAT amounts go into the withheld total: 10, 5 and 7 add 22.
        enter(summary, document).totmntretenido += amounts.basicVat + amounts.minimumVat + amounts.withheld;
    }
};

} // namespace

void addToReport(ReporteDefType& report, const ReportedDocument& document, const Decimal& ticketThreshold)
{
    report.caratula.cantcomprobantes += 1;
    // The entry holds a pointer to member, so the visit below reaches the summary inside this very
    // report.
    const auto summary = summaryByCfeType().find(document.cfeType);
    if (summary != summaryByCfeType().end())
        std::visit([&](auto member) { Summariser{document, ticketThreshold}(report.*member); }, summary->second);
}

std::optional<QString> cfeCountedTwice(const ReporteDefType& report)
{
    std::optional<QString> twice;
    for (const SummaryMember& member : summaryByCfeType() | std::views::values) {
        std::visit(
            [&](auto held) {
                const auto& summary = report.*held;
                for (const auto* ranges : {&summary.rsmndata.rngdocsutil, &summary.rsmndata.rngdocsanulados}) {
                    std::map<QString, std::vector<std::pair<qint64, qint64>>> bySeries;
                    for (const RDU_Item& range : *ranges)
                        bySeries[trimBlanks(range.serie)].emplace_back(range.nrodesde.toInteger(),
                                                                       range.nrohasta.toInteger());
                    for (auto& [series, spans] : bySeries) {
                        // Ranges stand in the order in which documents came, not by number. Once
                        // they are sorted, any overlap shows between some pair of neighbours, so
                        // comparing neighbours is enough: 1001 to 1005 followed by 1005 to 1007
                        // gives 1005 <= 1005, and 1005 is reported.
                        std::ranges::sort(spans);
                        // Starting at 1 passes over a series with a single range, and the test of
                        // twice keeps the first finding while the outer loops run on.
                        for (std::size_t at = 1; at < spans.size() && !twice; ++at) {
                            if (spans[at].first <= spans[at - 1].second)
                                twice =
                                    QString("%1 %2 %3").arg(summary.tipocomp.toString(), series).arg(spans[at].first);
                        }
                    }
                }
            },
            member);
        if (twice)
            break;
    }
    return twice;
}

} // namespace telvoran
