/*
 * Checks how suppliers are numbered, given purchase lists, validated, announced and audited. A
 * list code is 100000 plus the supplier number for national currency and 200000 plus it for
 * dollars, so the code alone leads back to the supplier. The second connection, other(), shows
 * what has been committed: creating the lists leaves the commit to the caller, while writing the
 * audit line performs it.
 */
#include "platform/values/text.h"
#include "prices/price_list.h"
#include "prices/suppliers.h"
#include "support/fixture.h"
#include "support/suppliers.h"
#include "tables/currencies.h"
#include "tables/parties.h"
#include "tables/prices.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

class SuppliersTest : public ErpTest {
protected:
    void list(int code, int currency, const char* type)
    {
        add({LISTA::Cod_lista(code), LISTA::Cod_moneda(currency), LISTA::ListaTipo(type)});
    }
};

TEST_F(SuppliersTest, TheProposedNumberFollowsTheHighestUntilTheyAreUsedUp)
{
    // An empty table starts at 1. After that it is the highest number plus one, so the gap between
    // 7 and 41 is not filled, and once 999999 is taken a 0 says that none is left.
    EXPECT_EQ(pgetnroacr(ctx), 1);
    add({ACREED::Nro_acreed(7)});
    add({ACREED::Nro_acreed(41)});
    EXPECT_EQ(pgetnroacr(ctx), 42);
    add({ACREED::Nro_acreed(999'999)});
    EXPECT_EQ(pgetnroacr(ctx), 0);
}

TEST_F(SuppliersTest, ASupplierGetsItsOwnTwoPurchaseListsWhichItsCodesName)
{
    const SupplierLists made = pprovlst(ctx, 512);
    EXPECT_EQ(made, (SupplierLists{.national = 100'512, .dollars = 200'512}));
    EXPECT_EQ(supplierOfPurchaseList(made.national), 512);
    EXPECT_EQ(supplierOfPurchaseList(made.dollars), 512);
    // Nothing is committed: the other connection sees none of it yet.
    EXPECT_FALSE(other().exists({LISTA::Cod_lista(100'512)}));
    db.commit();
    const Rows lists = db.all("SELECT Cod_lista, Cod_moneda, ListaTipo, CodListAso FROM LISTA ORDER BY Cod_lista");
    ASSERT_EQ(lists.size(), 2U);
    EXPECT_EQ(lists[0][LISTA::Cod_moneda], nationalCurrency);
    EXPECT_EQ(lists[1][LISTA::Cod_moneda], dollarCurrency);
    EXPECT_EQ(trimBlanks(lists[0][LISTA::ListaTipo]), "C");
    EXPECT_EQ(pchklstp(ctx, made), "S");

    // A second call finds them.
    EXPECT_EQ(pprovlst(ctx, 512), made);
    EXPECT_EQ(count("LISTA"), 2);
}

TEST_F(SuppliersTest, ACodeThatIsTakenOrOutOfReachGivesNoList)
{
    // Code 100077 belongs to a list that is not a purchase list, so it is reported as 0 and not
    // reused; the dollar list is made regardless.
    list(100'077, nationalCurrency, " ");
    EXPECT_EQ(pprovlst(ctx, 77), (SupplierLists{.national = 0, .dollars = 200'077}));
    // 100000 + 100000 would be 200000 and run into the dollar codes, so such a number gets neither
    // list.
    EXPECT_EQ(pprovlst(ctx, 100'000), SupplierLists{});
    EXPECT_EQ(pprovlst(ctx, 0), SupplierLists{});
}

TEST_F(SuppliersTest, TheListCheckWantsPurchaseListsInTheirOwnCurrencies)
{
    list(10, nationalCurrency, "C");
    list(20, dollarCurrency, "C");
    list(30, dollarCurrency, " ");
    struct Case {
        SupplierLists lists;
        const char* answer;
    };
    // A 0 stands for no list and passes. The failing pairs have swapped currencies, a dollar list
    // that is not of type C, and code 99, which does not exist.
    for (const Case& each : {Case{{10, 20}, "S"}, Case{{0, 0}, "S"}, Case{{10, 0}, "S"}, Case{{0, 20}, "S"},
                             Case{{20, 10}, "N"}, Case{{10, 30}, "N"}, Case{{99, 20}, "N"}})
        EXPECT_EQ(pchklstp(ctx, each.lists), each.answer) << each.lists.national << " " << each.lists.dollars;
}

TEST_F(SuppliersTest, LeavingTheListsKeepsNoneAndDeletesNothing)
{
    list(100'005, nationalCurrency, "C");
    // Only the returned codes become 0; the row in LISTA stays.
    EXPECT_EQ(pprovlsn(ctx, 5, {100'005, 0}), SupplierLists{});
    EXPECT_EQ(count("LISTA"), 1);
}

TEST(TaxIdTest, AnIdentityCardOrATaxIdWithItsCheckDigitPasses)
{
    // 2·4 + 1·3 + 9·2 + 9·9 + 9·8 + 9·7 + 8·6 + 3·5 + 0·4 + 0·3 + 1·2 = 310, 310 mod 11 = 2, 11 − 2 = 9.
    for (const char* good : {"", "   ", "3456789", "20000000", "219999830019", " 219999830019 "})
        EXPECT_EQ(pctrlruc(good), "OK") << good;
    // In turn: a wrong check digit, a number just above the 20000000 accepted before, eleven
    // digits, letters, and thirteen digits.
    for (const char* bad : {"219999830018", "20000001", "21999983001", "AAB123456", "2199998300190"}) {
        const QString message = pctrlruc(bad);
        EXPECT_FALSE(message.startsWith("OK")) << bad;
        EXPECT_FALSE(message.isEmpty()) << bad;
    }
}

TEST_F(SuppliersTest, TheFollowUpReachesWhatTheProgramPluggedInAndOtherwiseNothing)
{
    // With no follow-up plugged in both calls must simply return. Supplier 5 is not kept for later
    // either, as the recorder below sees only 6.
    pactualizaproveedor(ctx, 5);
    ppasainfoprove(ctx, {.number = 5});

    RecordingFollowUp followUp;
    ctx.supplierFollowUp = &followUp;
    pactualizaproveedor(ctx, 6);
    ppasainfoprove(ctx, {.number = 6, .name = "ARAZA"});
    EXPECT_THAT(followUp.changed, ElementsAre(6));
    ASSERT_EQ(followUp.handed.size(), 1U);
    EXPECT_EQ(followUp.handed[0].name, "ARAZA");
}

TEST_F(SuppliersTest, TheSuppliersAuditLineCarriesItsNumberAndCommits)
{
    add({ACREED::Nro_acreed(1)});
    // Left uncommitted on purpose: the other connection can see PENDING at the end only if the
    // audit call commits on this same connection, along with whatever was pending there.
    db.update({ACREED::Nom_acreed("PENDING")}, {ACREED::Nro_acreed(1)});
    paudiacr(ctx, 512, "Alta el 28/12/26 usuario ANA puesto CAJA1");
    EXPECT_THAT(auditTrail(), ElementsAre("512 Alta el 28/12/26 usuario ANA puesto CAJA1"));
    EXPECT_EQ(trimBlanks(other().find({ACREED::Nro_acreed(1)}, {ACREED::Nom_acreed})[ACREED::Nom_acreed]), "PENDING");
}

} // namespace
} // namespace telvoran
