#pragma once

#include "prices/suppliers.h"
#include "tables/accounts.h"
#include "tables/parties.h"
#include "tables/places.h"
#include "tables/prices.h"
#include "tables/taxes.h"

#include <vector>

namespace telvoran {

/// What the ERP's follow-up of suppliers and the legacy system were handed.
class RecordingFollowUp final : public SupplierFollowUp {
public:
    void supplierChanged(int supplier) override { changed.push_back(supplier); }
    void handedToLegacy(const LegacySupplier& supplier) override { handed.push_back(supplier); }

    std::vector<int> changed;
    std::vector<LegacySupplier> handed;
};

/// A row of each table that a supplier's codes are looked up in, two account statuses and two
/// lines of a withholding form.
inline std::vector<ColumnValues> supplierCodes()
{
    return {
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
        {DGIRLIN::DGIRForm(2181), DGIRLIN::DGIRLin(1), DGIRLIN::DGiRDesc("IRPF"), DGIRLIN::DGIRTasa(10.5_dec)},
        {DGIRLIN::DGIRForm(2181), DGIRLIN::DGIRLin(2), DGIRLIN::DGiRDesc("IRAE"), DGIRLIN::DGIRTasa(7)},
    };
}

} // namespace telvoran
