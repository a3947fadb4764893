/*
 * Checks the tax rate in force on a day, the amount left when the tax is taken out, and two ways
 * of loading the tax codes. The fixture stores a code with dated rates, and each test asks for
 * results around one fixed day. Rates that start later must be ignored, which the two loaders
 * handle differently: one falls back to a lower code, the other reports 0.
 */
#include "rates/vat.h"

#include "support/fixture.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

class Vat : public ErpTest {
protected:
    void tax(int code, const QString& description, Date since, const Decimal& rate)
    {
        if (!db.exists({IVAS::Cod_iva(code)}))
            add({IVAS::Cod_iva(code), IVAS::Des_res_iv(description)});
        // The three percentages differ, so that none passes for another.
        add({IVAHIS::Cod_iva(code), IVAHIS::IvaFchVig(since), IVAHIS::IvaPor(rate), IVAHIS::IvaPct1(rate + 100),
             IVAHIS::IvaPct2(rate + 200)});
    }

    const Date day{2021, 3, 1};
};

TEST_F(Vat, ARateHoldsFromItsOwnDayOn)
{
    tax(1, "BASICO", day, 22);
    tax(1, "BASICO", {2020, 1, 1}, 10);

    EXPECT_EQ(pgetiva(ctx, 1, day), 22);
    EXPECT_EQ(pgetiva(ctx, 1, day - 1), 10);
    EXPECT_EQ(pgetiva(ctx, 1, {2019, 12, 31}), 0);
    // When a second date is given, the rate is looked up as of that date.
    EXPECT_EQ(pgetiva(ctx, 1, day, day - 1), 10);

    // Taking the tax out also turns the sign: -122 / 1.22 is -100, returned as 100. Code 2 has no
    // rate, so just the sign of -50 changes.
    EXPECT_EQ(pcalciva(ctx, -122, 1, day), 100);
    EXPECT_EQ(pcalciva(ctx, -100, 1, day).rounded(6), 81.967213_dec);
    EXPECT_EQ(pcalciva(ctx, -50, 2, day), 50);
}

TEST_F(Vat, EachClassComesFromItsHighestCodeWithARate)
{
    tax(1, "BASICO", day - 9, 23);
    tax(2, "BASICO 2", day, 22);
    tax(3, "BASICO 3", day + 1, 24);
    tax(4, " BASICO", day, 50);
    tax(5, "Minimo", day, 50);
    tax(6, "EXENTO", day, 0);
    op.keys = escapeKey;

    // Code 3 starts a day later, so code 2 is the basic class. The leading space of code 4 and the
    // mixed case of code 5 keep them from matching, which leaves the minimum at the 14 passed in.
    // A stored rate of 0 still counts for code 6.
    const VatClasses classes = pcargar(ctx, day, {.minimum = {9, 14}});
    EXPECT_EQ(classes.basic.code, 2);
    EXPECT_EQ(classes.basic.rate, 22);
    EXPECT_EQ(classes.minimum.rate, 14);
    EXPECT_EQ(classes.exempt.code, 6);
    EXPECT_EQ(op.keys, escapeKey) << "an Esc must not cut the lookup short";
}

TEST_F(Vat, TheTableHoldsTheAccountsAndRatesOfCodesOneToTwenty)
{
    tax(0, "MINIMO", day, 1);
    tax(1, "BASICO", day, 22);
    tax(2, "MINIMO", day, 10);
    tax(20, "BASICO 2", day + 1, 24);
    tax(21, "MINIMO 2", day, 5);
    add({IVAS2::Cod_iva(1), IVAS2::ItemIVA("IV"), IVAS2::Cod_imputa(214.001_dec)});
    add({IVAS2::Cod_iva(1), IVAS2::ItemIVA("IC"), IVAS2::Cod_imputa(114.001_dec)});
    add({IVAS2::Cod_iva(2), IVAS2::ItemIVA("CV"), IVAS2::Cod_imputa(9)});

    const VatTable table = pcargar2(ctx, day);
    using testing::FieldsAre, testing::Pair;
    // Codes 0 and 21 are left out. Code 20 is listed with zeros, as its rate starts a day later.
    // Item IV gives the first account and IC the second; the CV of code 2 fills neither.
    EXPECT_THAT(table.codes,
                testing::ElementsAre(Pair(1, FieldsAre(214.001_dec, 114.001_dec, 22, 122, 222)),
                                     Pair(2, FieldsAre(0, 0, 10, 110, 210)), Pair(20, FieldsAre(0, 0, 0, 0, 0))));
    // 210 is 10 + 200, so this rate comes from IvaPct2.
    EXPECT_EQ(table.minimumRate, 210);
    EXPECT_EQ(table.basicRate, 0) << "the highest code decides, even without a rate";
}

} // namespace
} // namespace telvoran
