/*
 * Reads a subfamily's row and then the rows that its codes lead to: unit, packing, elaboration
 * and, for four imputations, the account and its name. The later reads are a fixed table of steps,
 * run by one loop. Each step takes its key from the values gathered so far and appends what it
 * reads to that same list, which is also the result. A step must therefore come after the one that
 * supplies its code.
 */
#include "products/inherited_subfamily.h"

#include "tables/products.h"

namespace telvoran {

namespace {

/// One row read by a code that an earlier read has given.
struct ChainedRead {
    /// The key column of the table read.
    ColumnInfo by;
    /// Where that code is among the values already read.
    ColumnInfo code;
    /// What is read, and what it is held as.
    std::vector<std::pair<ColumnInfo, ColumnInfo>> gives;
    const char* entity;
};

// Every code that a chained read takes from the subfamily, such as `EmpaCod` or `Com_imputa`, must
// be listed here, or `valueIn` has nothing to find.
const Columns& subfamilyColumns()
{
    static const Columns columns{SUBFAM::SFamDesc,   SUBFAM::StkActua,   SUBFAM::ComActua,   SUBFAM::VenActua,
                                 SUBFAM::CstActua,   SUBFAM::LoteActua,  SUBFAM::PdxActua,   SUBFAM::PiezActua,
                                 SUBFAM::Cod_medida, SUBFAM::EmpaCod,    SUBFAM::ElabCod,    SUBFAM::Com_imputa,
                                 SUBFAM::Ven_Imputa, SUBFAM::Cst_Imputa, SUBFAM::Cmo_imputa, SUBFAM::ProdIva};
    return columns;
}

const std::vector<ChainedRead>& chainedReads()
{
    static const std::vector<ChainedRead> reads = [] {
        std::vector<ChainedRead> chain{
            {MEDIDA::Cod_medida, SUBFAM::Cod_medida, {{MEDIDA::Des_medida, MEDIDA::Des_medida}}, "Medida"},
            {EMPAQU::EmpaCod, SUBFAM::EmpaCod, {{EMPAQU::EmpaDes, EMPAQU::EmpaDes}}, "Empaque"},
            {SECCIO::Cod_seccio, SUBFAM::ElabCod, {{SECCIO::Des_seccio, SECCIO::Des_seccio}}, "Elab"},
        };
        for (const InheritedAccount& each : inheritedAccounts()) {
            // The imputation's row comes first because it gives the account code that the next
            // step looks up by. With the three reads above, four accounts make 3 + 4 × 2 = 11
            // steps.
            chain.push_back({IMPUTA::Cod_imputa, each.imputation, {{IMPUTA::Cod_rubro, each.account}}, each.entity});
            chain.push_back({RUBROS::Cod_rubro, each.account, {{RUBROS::Nom_rubro, each.accountName}}, each.entity});
        }
        return chain;
    }();
    return reads;
}

// The column must already be among the values, as the search result is used with no test for a
// miss.
const Value& valueIn(const ColumnValues& values, const ColumnInfo& column)
{
    return std::ranges::find(values, column, &ColumnValue::column)->value;
}

} // namespace

const std::array<InheritedAccount, 4>& inheritedAccounts()
{
    static const std::array<InheritedAccount, 4> accounts{{
        {SUBFAM::Com_imputa, IMPUTA::Cod_rubro.named("Cod_rubro", "Com"), RUBROS::Nom_rubro.named("Nom_rubro", "Com"),
         "ComPrd"},
        {SUBFAM::Ven_Imputa, IMPUTA::Cod_rubro.named("Cod_rubro", "Ven"), RUBROS::Nom_rubro.named("Nom_rubro", "Ven"),
         "VenPrd"},
        {SUBFAM::Cst_Imputa, IMPUTA::Cod_rubro.named("Cod_rubro", "Cst"), RUBROS::Nom_rubro.named("Nom_rubro", "Cst"),
         "CosPrd"},
        {SUBFAM::Cmo_imputa, IMPUTA::Cod_rubro.named("Cod_rubro", "Cmo"), RUBROS::Nom_rubro.named("Nom_rubro", "Cmo"),
         "RubCons"},
    }};
    return accounts;
}

InheritedSubfamily readInheritedSubfamily(Context& ctx, int family, int subfamily, MissingRow onMissing)
{
    InheritedSubfamily read;
    // Only a row that was found counts: one that is held elsewhere, or whose read failed, reads as blank.
    const auto keep = [&](const Row& row, const std::vector<std::pair<ColumnInfo, ColumnInfo>>& gives,
                          const char* entity) {
        if (!row && onMissing == MissingRow::Stops) {
            read.status = row.status();
            // Only a row that does not exist is named; any other failure is told by the status
            // alone.
            if (row.status() == DataStatus::NoRow)
                read.missing = entity;
            return false;
        }
        // A row that was not read still appends a blank for each of its columns, so that later
        // steps find their key: a missing imputation gives a blank account, which is then looked
        // up like any other.
        for (const auto& [column, heldAs] : gives)
            read.values.push_back(heldAs.with(row ? row.value(column) : heldAs.blank()));
        return true;
    };

    std::vector<std::pair<ColumnInfo, ColumnInfo>> subfamilyGives;
    for (const ColumnInfo& column : subfamilyColumns())
        subfamilyGives.emplace_back(column, column);
    const Row row =
        ctx.db.find({SUBFAM::Cod_famili(family), SUBFAM::SFamCod(subfamily)}, subfamilyColumns(), OnLock::Report);
    if (!keep(row, subfamilyGives, "SubFamilia"))
        return read;

    for (const ChainedRead& each : chainedReads()) {
        Columns wanted;
        for (const auto& [column, heldAs] : each.gives)
            wanted.push_back(column);
        const Row found = ctx.db.find({each.by.with(valueIn(read.values, each.code))}, wanted, OnLock::Report);
        if (!keep(found, each.gives, each.entity))
            return read;
    }
    return read;
}

} // namespace telvoran
