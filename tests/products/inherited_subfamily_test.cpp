/*
 * Checks how the values that a product inherits from its subfamily are gathered: the subfamily's
 * own columns first, then the rows its codes point to for unit, packing, section and four
 * accounts. The fixture stores one complete subfamily, and the tests remove rows from that chain
 * and read again. With MissingRow::Stops the first gap ends the reading and is named; with
 * ReadsBlank the reading goes on to the end.
 */
#include "platform/values/text.h"
#include "products/inherited_subfamily.h"
#include "support/fixture.h"
#include "tables/products.h"

namespace telvoran {
namespace {

class InheritedSubfamilyTest : public ErpTest {
protected:
    InheritedSubfamilyTest()
    {
        add({SUBFAM::Cod_famili(1), SUBFAM::SFamCod(10), SUBFAM::SFamDesc("VESTIMENTA"), SUBFAM::StkActua("S"),
             SUBFAM::VenActua("S"), SUBFAM::PiezActua("S"), SUBFAM::Cod_medida(1), SUBFAM::EmpaCod(2),
             SUBFAM::ElabCod(3), SUBFAM::Com_imputa(1141.001_dec), SUBFAM::Ven_Imputa(4111.001_dec),
             SUBFAM::Cst_Imputa(5111.001_dec), SUBFAM::ProdIva(1)});
        add({MEDIDA::Cod_medida(1), MEDIDA::Des_medida("UNIDAD")});
        add({EMPAQU::EmpaCod(2), EMPAQU::EmpaDes("CAJA")});
        add({SECCIO::Cod_seccio(3), SECCIO::Des_seccio("CONFECCION")});
        addAccount("1141.001", 1141, "MERCADERIAS");
        addAccount("4111.001", 4111, "VENTAS");
        addAccount("5111.001", 5111, "COSTO DE VENTAS");
        // The subfamily sets three of its four imputations. The fourth reads as 0, and this row is
        // what gives it the name SIN IMPUTAR.
        addAccount("0", 0, "SIN IMPUTAR");
    }

    // An account takes two steps to resolve: imputation 1141.001 leads to account 1141 in IMPUTA,
    // and 1141 to MERCADERIAS in RUBROS. Both rows are needed.
    void addAccount(const char* imputation, int account, const char* name)
    {
        add({IMPUTA::Cod_imputa(leadingNumber(QString(imputation))), IMPUTA::Cod_rubro(account)});
        add({RUBROS::Cod_rubro(account), RUBROS::Nom_rubro(name)});
    }

    /// The values read, each as it is shown, without padding.
    static QString shown(const InheritedSubfamily& read)
    {
        QStringList texts;
        for (const ColumnValue& each : read.values)
            texts << toText(each.value).trimmed();
        return texts.join('|');
    }
};

TEST_F(InheritedSubfamilyTest, ReadsEachRowThatTheSubfamilysCodesPointTo)
{
    const auto read = readInheritedSubfamily(ctx, 1, 10, MissingRow::Stops);
    EXPECT_EQ(read.status, DataStatus::Ok);
    EXPECT_EQ(shown(read), "VESTIMENTA|S||S||||S|1|2|3|1141.001|4111.001|5111.001|0|1|UNIDAD|CAJA|CONFECCION|"
                           "1141|MERCADERIAS|4111|VENTAS|5111|COSTO DE VENTAS|0|SIN IMPUTAR");

    const auto& sales = inheritedAccounts()[1];
    const auto value = [&](const ColumnInfo& column) {
        return toText(std::ranges::find(read.values, column, &ColumnValue::column)->value).trimmed();
    };
    EXPECT_EQ(value(sales.account) + " " + value(sales.accountName), "4111 VENTAS");
    EXPECT_EQ(value(inheritedAccounts()[2].accountName), "COSTO DE VENTAS");
}

TEST_F(InheritedSubfamilyTest, AChosenSubfamilyStopsAtTheFirstMissingRowAndKeepsWhatWasReadBefore)
{
    // Only the name of account 5111 goes. Its number comes from IMPUTA, read before, so it is the
    // last value kept.
    db.remove({RUBROS::Cod_rubro(5111)});
    db.commit();
    auto read = readInheritedSubfamily(ctx, 1, 10, MissingRow::Stops);
    EXPECT_EQ(read.status, DataStatus::NoRow);
    EXPECT_EQ(read.missing, "CosPrd");
    EXPECT_THAT(shown(read).toStdString(), testing::EndsWith("|4111|VENTAS|5111"));

    db.remove({MEDIDA::Cod_medida(1)});
    db.commit();
    read = readInheritedSubfamily(ctx, 1, 10, MissingRow::Stops);
    EXPECT_EQ(read.missing, "Medida");
    // The unit is the first row read after the subfamily, so just the subfamily's 16 columns
    // remain. The account removed earlier is never reached.
    EXPECT_EQ(read.values.size(), 16U);

    read = readInheritedSubfamily(ctx, 1, 20, MissingRow::Stops);
    EXPECT_EQ(read.missing, "SubFamilia");
    EXPECT_TRUE(read.values.empty());
}

TEST_F(InheritedSubfamilyTest, AStoredProductsMissingRowsReadAsBlanks)
{
    db.remove({EMPAQU::EmpaCod(2)});
    db.commit();
    auto read = readInheritedSubfamily(ctx, 1, 10, MissingRow::ReadsBlank);
    EXPECT_EQ(read.status, DataStatus::Ok);
    EXPECT_EQ(shown(read), "VESTIMENTA|S||S||||S|1|2|3|1141.001|4111.001|5111.001|0|1|UNIDAD||CONFECCION|"
                           "1141|MERCADERIAS|4111|VENTAS|5111|COSTO DE VENTAS|0|SIN IMPUTAR");

    // Without its subfamily, every code is 0, and each row of code 0 is shown as for any other code.
    read = readInheritedSubfamily(ctx, 2, 10, MissingRow::ReadsBlank);
    // Eight blank texts and eight zero codes come from the absent subfamily. Unit, packing and
    // section 0 have no rows and stay blank, while account 0 has one.
    EXPECT_EQ(shown(read), "||||||||0|0|0|0|0|0|0|0||||0|SIN IMPUTAR|0|SIN IMPUTAR|0|SIN IMPUTAR|0|SIN IMPUTAR");
}

} // namespace
} // namespace telvoran
