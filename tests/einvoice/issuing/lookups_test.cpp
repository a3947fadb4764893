/*
 * Checks the lookups behind issuing: the authorised range for a document number, the receiver
 * threshold, the identity card's check digit and the date texts. The first two tests store rows
 * through the fixture before asking, so their answers depend on the rows added so far; the others
 * need only their arguments.
 */
#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/lookups.h"
#include "support/fixture.h"
#include "tables/currencies.h"

namespace telvoran {
namespace {

using Lookups = ErpTest;

TEST_F(Lookups, TheCompanysLatestCoveringRangeComesBeforeTheBranchs)
{
    const Date issued(2026, 3, 10);
    add({VDTIPO::VDTiTip("FCFAC"), VDTIPO::VDocuDGI(111)});
    const auto company = [&](qint64 cae, const char* series, int first, int last, Date granted, Date due) {
        add({CAETIPO::VDTiTip("FCFAC"), CAETIPO::CAETNro(cae), CAETIPO::CAETSerie(series), CAETIPO::CAETInicio(first),
             CAETIPO::CAETFinal(last), CAETIPO::CAETDFch(granted), CAETIPO::CAETHFch(due)});
    };
    // Granted last, so it wins over range 1 for 10 and 20, both ends included.
    company(2, " A", 10, 20, issued + 5, issued + 1);
    company(1, " A", 1, 20, issued - 9, issued + 99);
    // Due on the issue date itself, which is too late to cover it: 21 falls through to the
    // branch's 101.
    company(3, " A", 21, 50, issued - 9, issued);
    company(4, " B", 21, 50, issued - 9, issued + 99);
    for (const int branch : {1, 2}) {
        // Branch 1 ends at 30 and branch 2 at 60; 31 issued at branch 1 gets 0, not 102.
        add({VTIPSUC::VDTiTip("FCFAC"), VTIPSUC::SucuCod(branch), VTIPSUC::CAESNro(100 + branch),
             VTIPSUC::CAESSerie(" A"), VTIPSUC::CAESInicio(1), VTIPSUC::CAESFinal(30 * branch),
             VTIPSUC::CAESHFch(issued + 1)});
    }
    op.keys = escapeKey;

    for (const auto& [number, cae] : {std::pair{9, 1}, {10, 2}, {20, 2}, {21, 101}, {31, 0}}) {
        add({DOCUME::DocuTip("FCFAC A"), DOCUME::DocuNro(number), DOCUME::DocuFchEmi(issued), DOCUME::SucuCod(1)});
        const Authorisation found = pgetcae(ctx, {"FCFAC A", number});
        EXPECT_EQ(found.number, cae) << number;
        EXPECT_EQ(found.cfeType, 111);
    }
    EXPECT_EQ(pgetcae(ctx, {"FCXXX A", 9}).cfeType, 0);
    EXPECT_EQ(op.keys, escapeKey) << "the key waits for the loop's own check";
}

TEST_F(Lookups, TheReceiverThresholdHalvedInNovember2022)
{
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(Date(2022, 1, 1)), COTIZA::MoneIndice(5.5_dec)});
    // 10,000 units of 5.5, then 5,000 from November.
    EXPECT_EQ(receiverThreshold(ctx, Date(2022, 10, 31)), 55'000);
    EXPECT_EQ(receiverThreshold(ctx, Date(2022, 11, 1)), 27'500);
    EXPECT_EQ(receiverThreshold(ctx, Date(2021, 12, 31)), std::nullopt);
    // A later index of zero hides the 5.5 instead of falling back to it.
    add({COTIZA::Cod_moneda(indexedUnitCurrency), COTIZA::Fecha_coti(Date(2023, 1, 1)), COTIZA::MoneIndice(0)});
    EXPECT_EQ(receiverThreshold(ctx, Date(2023, 1, 1)), std::nullopt);
}

TEST(IdentityCard, CheckDigit)
{
    // Weights 2 9 8 7 6 3 4 give 1234567 a sum of 148, two short of 150. Short numbers align
    // right, and of long ones the last seven digits count.
    for (const auto& [text, digit] :
         {std::pair{"1234567", 2}, {" 123", 6}, {"1234567-8", 2}, {"991234567", 2}, {"5", 0}, {"", 0}, {"-123", 0}})
        EXPECT_EQ(pchdced(text), digit) << text;
    // The number given replaces the text: 6 is the digit of 123.
    EXPECT_EQ(pchdced("1234567", 123), 6);
}

TEST(DateTexts, GoBothWaysAndIgnoreTheZone)
{
    EXPECT_EQ(pdgidate(Date(2024, 3, 5)), "2024-03-05");
    EXPECT_EQ(pdgidate({}), "   0-00-00");
    // In UTC this would already be 6 March.
    EXPECT_EQ(pgetisodate("2024-03-05T23:07:09-03:00"), Date(2024, 3, 5));
    EXPECT_EQ(pgetisotime("2024-03-05T23:07:09-03:00").toLongText(), "05/03/2024 23:07:09");
    EXPECT_TRUE(pgetisotime("0000-00-00T00:00:00").isEmpty());
}

} // namespace
} // namespace telvoran
