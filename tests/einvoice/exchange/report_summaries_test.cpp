/*
 * Checks how documents turn into the amounts and summaries of a report. reportedAmounts works out
 * one document; addToReport adds a document to a ReporteDefType, which gathers totals and number
 * ranges by type of CFE; cfeCountedTwice then looks for a number held by two ranges. Because a
 * report accumulates, each scenario starts with a new one. The last test signs whole reports and
 * has them judged.
 */
#include "einvoice/exchange/report_amounts.h"
#include "einvoice/exchange/report_summaries.h"
#include "einvoice/signing/xml_signature.h"
#include "support/einvoice/authority_fixture.h"

namespace telvoran {
namespace {

using enum BillingIndicator;
using testing::ElementsAre;

const Date day(2026, 3, 9);
const Decimal threshold = 30'000;

// A document without lines, so its amounts come from goods and goodsRate: 100 at 22 %. Tests that
// add lines have them take the place of that pair. The series is taken from the type: "FCCON A"
// gives A and "FCCONAA" gives AA.
ReportedDocument document(int cfeType, CfeClass cfeClass, const QString& type = "FCCON A", int number = 1)
{
    return {.key = {type, number},
            .cfe = {cfeType, seriesOf(type), number},
            .cfeClass = cfeClass,
            .cfeType = cfeType,
            .branchCode = 1,
            .issued = day,
            .basicRate = 22,
            .minimumRate = 10,
            .goods = 100,
            .goodsRate = 22};
}

// Writes each range as series, first and last number, such as "A6-7", in the order the report
// holds them.
QStringList texts(const sdtCollection<RDU_Item>& ranges)
{
    QStringList all;
    for (const RDU_Item& range : ranges)
        all << range.serie + range.nrodesde.toString() + '-' + range.nrohasta.toString();
    return all;
}

// With a quantity of 1, price and net are equal, so it does not matter here which of them a
// calculation uses.
SalesLine line(const Decimal& price, const Decimal& rate, BillingIndicator indicator = None)
{
    return {.product = 1, .quantity = 1, .price = price, .net = price, .rate = rate, .indicator = indicator};
}

// Less 14.5 % and at 40.5 pesos the dollar, each amount is converted before it is rounded, and its VAT is worked out
// of the pesos: 10 at 22 % is 346.275 pesos, so 346.28 and 76.18 of VAT, where the CFE's own 1.88 would be 76.14;
// 2 at 10 % is 69.255, so 69.26 and 6.93; 3 exempt is 103.88, where the CFE's 2.57 would be 104.09. A line without a
// product is not in the CFE, and counts only towards the net amount.
TEST(ReportedAmounts, ConvertEachAmountBeforeTheVatIsWorkedOut)
{
    ReportedDocument invoice = document(111, CfeClass::Invoice);
    invoice.firstDiscount = 14.5_dec;
    invoice.currencyFactor = 40.5_dec;
    // The lines with a product add up to 26 and the last one brings the net to 126. Only 6 + 4
    // count at the basic rate, since the 5 at 22 % is not billable. The 7 at 99.99 is in the net
    // but in none of the amounts by rate checked below.
    invoice.lines = {line(6, 22),
                     line(4, 22),
                     line(2, 10),
                     line(3, 0),
                     line(5, 22, NonBillable),
                     line(-1, 0, NonBillableNegative),
                     line(7, 99.99_dec),
                     {.net = 100, .rate = 22}};

    const ReportedAmounts amounts = reportedAmounts(invoice);
    // 107.73 at 40.5 is 4363.065, and the half is rounded up.
    EXPECT_EQ(amounts.net, 4363.07_dec) << "126 less 14.5 % is 107.73";
    EXPECT_EQ(amounts.basic, 346.28_dec);
    EXPECT_EQ(amounts.basicVat, 76.18_dec);
    EXPECT_EQ(amounts.minimum, 69.26_dec);
    EXPECT_EQ(amounts.minimumVat, 6.93_dec);
    EXPECT_EQ(amounts.exempt, 103.88_dec);
    EXPECT_EQ(amounts.withheld, 0);
    EXPECT_EQ(amounts.exported, 0);

    ReportedDocument exported = invoice;
    exported.cfeType = 121;
    // The same lines now count as exported because of the type alone. The 5 and the -1 are left
    // out: 6 + 4 + 2 + 3 + 7 is 22.
    EXPECT_EQ(reportedAmounts(exported).exported, 761.81_dec) << "22 less 14.5 %, as its items show: 761.805";
    exported.cfeType = 124;
    exported.cfeClass = CfeClass::Remittance;
    // Here the 5 and the -1 do count, so 22 becomes 26, and 26 at 40.5 is 1053.
    EXPECT_EQ(reportedAmounts(exported).exported, 1053) << "26 with the deposits: its items show no discount";
}

TEST(ReportedAmounts, AWithholdingGoesByPriceAndItsReturnSubtractsAtEveryRate)
{
    // Each line is 2 at 500, so 1000, and the rates give 220 + 100 + 75 + 0 = 395. The net of 1
    // would make any use of it show at once. The return has the same CFE type, so the sign comes
    // from the document type.
    for (const auto& [type, total] : {std::pair{"ERESG A", 395_dec}, {"ERDEV A", -395_dec}}) {
        ReportedDocument receipt = document(182, CfeClass::Withholding, type);
        for (const Decimal& rate : {22_dec, 10_dec, 7.5_dec, 0_dec})
            receipt.lines.push_back({.product = 1, .quantity = 2, .price = 500, .net = 1, .rate = rate});
        ReporteDefType report;
        addToReport(report, receipt, threshold);
        EXPECT_EQ(report.rsmn_resg.rsmndata.montos.Item(1)->totmntretenido, total);
    }
}

// As the CFE files them: a line at another rate of VAT at that rate, and each withheld amount rounded as its item
// shows it.
TEST(ReportedAmounts, FollowWhatTheCfeFiled)
{
    ReportedDocument ticket = document(101, CfeClass::Ticket);
    ticket.firstDiscount = 14.5_dec;
    ticket.lines = {line(100, 22), line(100, 5)};
    ReporteDefType report;
    addToReport(report, ticket, threshold);
    const Mnts_FyT_Item& item = *report.resm_tck.rsmndata.montos.Item(1);
    EXPECT_EQ(item.totmntivatasabas, 85.5_dec);
    EXPECT_EQ(item.mntivatasabas, 18.81_dec);
    EXPECT_EQ(item.totmntivaotra, 85.5_dec);
    EXPECT_EQ(item.mntivaotra, 4.28_dec) << "5 times 0.855 is 4.275";
    // Two net amounts of 85.5 and the VAT of 18.81 and 4.28 add up to 194.09.
    EXPECT_EQ(item.totmnttotal, 194.09_dec);

    // Without lines the goods amount is used: 5 % of 100.
    ReportedDocument withoutLines = document(101, CfeClass::Ticket, "FCCON A", 2);
    withoutLines.goodsRate = 5;
    EXPECT_EQ(reportedAmounts(withoutLines).otherRateVat, 5);

    ReportedDocument receipt = document(182, CfeClass::Withholding, "ERESG A");
    const SalesLine withheld = line(100.05_dec, 10);
    receipt.lines = {withheld, withheld};
    EXPECT_EQ(reportedAmounts(receipt).withheld, 20.02_dec) << "10.005 twice, shown as 10.01 each";
    // A withheld amount is rounded first and converted afterwards, the reverse of the sales
    // amounts above, which are converted before they are rounded.
    receipt.currencyFactor = 40.5_dec;
    EXPECT_EQ(reportedAmounts(receipt).withheld, 810.81_dec) << "the CFE's 20.02 in pesos, not 20.01's 810.41";
}

TEST(ReportSummaries, RangesGrowUpwardsWithinASeriesAndAreNeverJoined)
{
    ReporteDefType report;
    // 6 opens a range, 5 lies below it and opens another, and 7 extends the first, though it is no
    // longer the latest. A5-5 and A6-7 stay apart even though they touch, and 8 in series AA does
    // not extend A6-7.
    for (const int number : {6, 5, 7})
        addToReport(report, document(101, CfeClass::Ticket, "FCCON A", number), threshold);
    addToReport(report, document(101, CfeClass::Ticket, "FCCONAA", 8), threshold);
    EXPECT_THAT(texts(report.resm_tck.rsmndata.rngdocsutil), ElementsAre("A6-7", "A5-5", "AA8-8"));
}

// The check before a report is signed: a number in two ranges of one summary, used or annulled, within one series.
TEST(ReportSummaries, ACfeInTwoRangesOfASummaryIsCountedTwice)
{
    // Adds the documents in the order given, all in one state, and returns the CFE found twice as
    // type, series and number, or an empty text if there is none.
    const auto twice = [](std::vector<std::pair<QString, int>> documents, DgiState state = DgiState::Accepted) {
        ReporteDefType report;
        for (const auto& [type, number] : documents) {
            ReportedDocument each = document(101, CfeClass::Ticket, type, number);
            each.state = state;
            addToReport(report, each, threshold);
        }
        return cfeCountedTwice(report).value_or("");
    };
    EXPECT_EQ(twice({{"FCCON A", 5}, {"FCCON A", 6}, {"FCCONAA", 6}, {"FCCON A", 7}}), "");
    // The first three make one range, 5 to 7. The second 6 does not follow its end, so it opens a
    // range of its own inside it.
    EXPECT_EQ(twice({{"FCCON A", 5}, {"FCCON A", 6}, {"FCCON A", 7}, {"FCCON A", 6}}), "101 A 6");
    EXPECT_EQ(twice({{"FCCON A", 9}, {"FCCON A", 9}}, DgiState::Rejected), "101 A 9");
    ReporteDefType report;
    addToReport(report, document(111, CfeClass::Invoice, "FCCON A", 3), threshold);
    addToReport(report, document(101, CfeClass::Ticket, "FCCON A", 3), threshold);
    EXPECT_EQ(cfeCountedTwice(report), std::nullopt) << "two types";
}

TEST(ReportSummaries, OnlyTicketsStrictlyAboveTheThresholdAreCountedApart)
{
    ReporteDefType report;
    // Four documents, of which one counts: 30000 is not above the threshold, and the class Invoice
    // is not counted even with type 101. The comparison goes by the net amount, as the reported
    // total is 0.
    for (const Decimal& net : {30000_dec, 30000.01_dec}) {
        for (ReportedDocument each : {document(101, CfeClass::Ticket), document(101, CfeClass::Invoice)}) {
            each.goods = net;
            each.goodsRate = nonBillableRate();
            addToReport(report, each, threshold);
        }
    }
    EXPECT_EQ(report.resm_tck.rsmndata.cantdocsmay_topeui, 1);
    EXPECT_EQ(report.resm_tck.rsmndata.montos.Item(1)->totmnttotal, 0) << "what is not billable is not reported";
}

using ReportSchema = SigningTest;

TEST_F(ReportSchema, EveryTypeWithEveryClassGivesAValidReport)
{
    // The types that get a summary for each class, in the order the report must write them; the
    // comparison below depends on that order.
    const std::map<CfeClass, std::vector<int>> typesOfClass{
        {CfeClass::Ticket, {101, 102, 103, 201, 131, 132, 133, 231, 111, 112, 113, 211, 141, 142, 143, 241}},
        {CfeClass::Invoice, {101, 102, 103, 201, 131, 132, 133, 231, 111, 112, 113,
                             211, 141, 142, 143, 241, 121, 122, 123, 221, 124, 224}},
        {CfeClass::Remittance, {121, 122, 123, 221, 181, 281, 124, 224}},
        {CfeClass::Withholding, {182, 282}},
    };
    for (const auto& [cfeClass, types] : typesOfClass) {
        for (const DgiState state : {DgiState::Accepted, DgiState::Annulled}) {
            ReporteDefType report;
            report.caratula.version = "1.0";
            report.caratula.rucemisor = companyTaxId;
            report.caratula.fecharesumen = day.toIso();
            report.caratula.tmstfirmaenv = "2026-03-10T02:00:01-03:00";
            // Goes through types with no summary too: they must leave no trace in the XML, but
            // they are still counted as documents.
            for (int cfeType = 100; cfeType < 300; ++cfeType) {
                ReportedDocument each = document(cfeType, cfeClass);
                each.state = state;
                each.lines = {line(100, 22), line(50, 5)};
                // With a threshold of 0, the net of 150 is above it, so the count of large tickets
                // is exercised as well.
                addToReport(report, each, 0);
            }

            const QString signedReport = xCryptoSign(ctx, report.toXml(), "Reporte");
            EXPECT_TRUE(judged(signedReport));
            // VAT is 22 and 2.5, so the total is 150 + 24.5 = 174.5. The "<" after each number
            // makes sure that no further digits or zeros follow.
            if (cfeClass == CfeClass::Ticket && state == DgiState::Accepted) {
                // 100 at 22 % and 50 at 5 %.
                for (const char* element : {"<TotMntIVAOtra>50<", "<MntIVAOtra>2.5<", "<TotMntTotal>174.5<"})
                    EXPECT_TRUE(signedReport.contains(element)) << element;
            }
            // Read from the signed text rather than from the report object, so it shows what is
            // really written.
            std::vector<int> summarised;
            for (const auto& type : sandbox::ParsedXml::parse(signedReport).all("TipoComp"))
                summarised.push_back(type.text().toInt());
            EXPECT_EQ(summarised, types);
            // All 200 types from 100 to 299 are counted, annulled documents included.
            EXPECT_EQ(report.caratula.cantcomprobantes, 200);
        }
    }
}

} // namespace
} // namespace telvoran
