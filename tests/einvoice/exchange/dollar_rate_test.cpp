#include "einvoice/exchange/dollar_rate.h"
#include "support/einvoice/authority_fixture.h"
#include "tables/currencies.h"

namespace telvoran {
namespace {

using sandbox::Service;
using testing::ElementsAre;
using testing::IsEmpty;

class DaysDollarRate : public AuthorityTest {
protected:
    const Date today = clock.today();
    const ColumnValues todaysRow{COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(today)};

    Decimal stored() { return other().find(todaysRow)[COTIZA::Imp_cotiz]; }
};

TEST_F(DaysDollarRate, IsTheNewestOfFiveDaysAndIsAskedForOnlyWhileMissing)
{
    // The days asked for run from today back to today - 4, so a rate of today - 5 is out of reach:
    // five requests, and no row.
    standIn.setDollarRate(today - 5, 38);
    pdaemdgi9(ctx);
    EXPECT_EQ(count("COTIZA"), 0);
    EXPECT_EQ(standIn.received(Service::DollarRate).size(), 5U);

    standIn.setDollarRate(today - 4, 39.5_dec);
    pdaemdgi9(ctx);
    // This run finds the rate stored and asks for nothing, so the count stays at 5 + 5 = 10.
    pdaemdgi9(ctx);
    EXPECT_EQ(stored(), 39.5_dec);
    EXPECT_EQ(standIn.received(Service::DollarRate).size(), 10U);
    EXPECT_THAT(auditTrail(), ElementsAre("Tipo de Cambio establecido en    39.5000"));
}

TEST_F(DaysDollarRate, FillsARowThatHoldsZeroAndKeepsItsOtherValues)
{
    add({todaysRow[0], todaysRow[1], COTIZA::Arbitraje_(38)});
    standIn.setDollarRate(today, 41.235_dec);
    standIn.setDollarRate(today - 1, 40);
    pdaemdgi9(ctx);
    EXPECT_EQ(stored(), 41.235_dec);
    EXPECT_EQ(other().find(todaysRow)[COTIZA::Arbitraje_], 38);
    EXPECT_THAT(auditTrail(), ElementsAre("Tipo de Cambio establecido en    41.2350"));
}

TEST_F(DaysDollarRate, OneStoredMeanwhileByAnotherProgramStaysAndNothingIsAudited)
{
    standIn.setDollarRate(today, 41);
    // Another program's 42 is committed while the procedure is under way, so its own 41 must not
    // replace it.
    db.watch([&](const QString& statement) -> std::optional<DriverError> {
        if (statement.startsWith("SELECT") && statement.contains("EMPRES")) {
            other().insert(COTIZA::table, {todaysRow[0], todaysRow[1], COTIZA::Imp_cotiz(42)});
            other().commit();
        }
        return std::nullopt;
    });
    pdaemdgi9(ctx);
    EXPECT_EQ(standIn.received(Service::DollarRate).size(), 1U);
    EXPECT_EQ(stored(), 42);
    EXPECT_THAT(auditTrail(), IsEmpty());
}

} // namespace
} // namespace telvoran
