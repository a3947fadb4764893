#include "installation/company.h"
#include "installation/workstation.h"
#include "prices/suppliers.h"
#include "screens/suppliers/suppliers_screen.h"
#include "support/widgets/screen_fixture.h"
#include "tables/accounts.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/purchases.h"
#include "tables/taxes.h"

namespace telvoran {
namespace {

using testing::ElementsAre;

/// What the ERP's follow-up and the legacy system were handed.
class RecordingFollowUp final : public SupplierFollowUp {
public:
    void supplierChanged(int supplier) override { changed.push_back(supplier); }
    void handedToLegacy(const LegacySupplier& supplier) override { handed.push_back(supplier); }

    std::vector<int> changed;
    std::vector<LegacySupplier> handed;
};

/// The codes that a supplier's fields are looked up in.
template <typename Erp>
class SupplierCodes : public ScreenFixture<Erp> {
protected:
    void SetUp() override
    {
        ScreenFixture<Erp>::SetUp();
        if (this->IsSkipped())
            return;
        this->ctx.supplierFollowUp = &followUp;
        for (const ColumnValues& row : std::initializer_list<ColumnValues>{
                 {RAMOS::Cod_ramo(1), RAMOS::Des_ramo("TEXTILES")},
                 {PAISES::Cod_pais(1), PAISES::Des_pais("URUGUAY")},
                 {DEPART::Cod_dep(10), DEPART::Des_dep("MONTEVIDEO")},
                 {LOCALI::Cod_loc(1001), LOCALI::Des_loc("MONTEVIDEO")},
                 {ZONAS::ZonaCod("CEN"), ZONAS::ZonaDesc("CENTRO")},
                 {RUBROS::Cod_rubro(210101001), RUBROS::Nom_rubro("PROVEEDORES DE PLAZA")},
                 {IMPUTA::Cod_imputa(2111.001_dec), IMPUTA::Cod_rubro(210101001)},
                 {PERFIL::PlazCod(30), PERFIL::PlazDesc("30 DIAS")},
                 {CUESTT::CueSCod(1), CUESTT::CueSDet("AL DIA")},
                 {CUESTT::CueSCod(2), CUESTT::CueSDet("CON ATRASO")},
                 {DGIRLIN::DGIRForm(2181), DGIRLIN::DGIRLin(2), DGIRLIN::DGiRDesc("IRAE"), DGIRLIN::DGIRTasa(7)},
                 {USUARI::UsuaCod(0), USUARI::UsuaNom("ANA")},
             })
            this->add(row);
    }

    /// Every field of the first four pages of a new supplier, in tab order, on the supplier screen.
    static QStringList newSupplier(const QString& name)
    {
        return {// "Definición"
                "", name, name + " s.a.", "219999830019", "1", "",
                // "Dirección"
                "grecia 3500", "1", "10", "1001", "11800", "cen", "2311 4455", "", "", "",
                // "Tratamiento"
                "2111.001", "30", "30", "15", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                // "Listas de precios"
                "", "", ""};
    }

    RecordingFollowUp followUp;
};

using SupplierScreen = SupplierCodes<ErpTest>;

TEST_F(SupplierScreen, ANewSupplierIsStoredWithItsListsWithholdingAndStatusInOneCommit)
{
    add({ACREED::Nro_acreed(41)});
    Arguments arguments{Decimal(0)};
    open(tkwyacreed(arguments));
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(42)));

    enter(newSupplier("hilanderia"));
    EXPECT_EQ(boxes(), "");
    EXPECT_EQ(screen->level().definition().table.name, std::string_view("ACRRET"));
    enter({"2181", "2"});
    run(Escape);
    enter({"01/02/26 10:30", "1"});
    EXPECT_EQ(committed({ACREED::Nro_acreed}), "41");
    run(Escape);

    EXPECT_EQ(committed({ACREED::Nro_acreed, ACREED::Nom_acreed, ACREED::ProvLst1, ACREED::ProvLst2, ACREED::ProvApLst,
                         ACREED::ProvTrRent, ACREED::Acr_fecha_}),
              "41||0|0||0|  /  / 42|HILANDERIA|100042|200042|S|100|10/03/26");
    EXPECT_EQ(committed({ACRRET::Nro_acreed, ACRRET::DGIRForm, ACRRET::DGIRLin}), "42|2181|2");
    EXPECT_EQ(committed({ACRSTT::Nro_acreed, ACRSTT::ProvFeStat, ACRSTT::CueSCod}), "42|01/02/26 10:30:00|1");
    EXPECT_EQ(committed({LISTA::Cod_lista, LISTA::ListaTipo}), "100042|C 200042|C");
    EXPECT_THAT(auditTrail(), ElementsAre("42 Alta el 10/03/26 usuario ANA puesto " + trimBlanks(workstationKey(ctx))));
    EXPECT_THAT(followUp.changed, ElementsAre(42));
    ASSERT_EQ(followUp.handed.size(), 1U);
    EXPECT_EQ(followUp.handed[0].termValues[1], 15);
    // After the insert, the next new supplier is offered.
    EXPECT_EQ(screen->level().value(ACREED::Nro_acreed), Value(Decimal(43)));
    EXPECT_EQ(screen->mode(), RecordMode::Insert);
}

} // namespace
} // namespace telvoran
