/*
 * Collects the table descriptions declared across the included headers into two lists, one of
 * tables and one of the column sets to index beyond the keys. Both functions take no input, keep
 * no state and build a new vector on each call. They are kept by hand: a table or index declared
 * elsewhere but not listed here compiles without complaint and is simply absent from the result.
 */
#include "tables/catalogue.h"

#include "tables/accounts.h"
#include "tables/attributes.h"
#include "tables/currencies.h"
#include "tables/documents.h"
#include "tables/entries.h"
#include "tables/events.h"
#include "tables/folders.h"
#include "tables/installation.h"
#include "tables/jobs.h"
#include "tables/maps.h"
#include "tables/parties.h"
#include "tables/payroll.h"
#include "tables/places.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"
#include "tables/purchases.h"
#include "tables/recipes.h"
#include "tables/stock.h"
#include "tables/taxes.h"

namespace telvoran {

// The groups follow the order of the includes above, which makes a header's tables easy to check
// against its group. A new header needs both its include and its entries here.
std::vector<Table> allTables()
{
    // clang-format off
    return {
        RUBROS::table, IMPUTA::table, CONAUT::table, AUXRUB::table, RESTRI::table, AGRRUB::table, SECIMP::table,
        GRUPOS::table, ORIGEN::table, TALLES::table, VARIAN::table, COLOR::table, MASTER::table, MASTSF::table,
        MASORI::table, MASTAL::table, MASVAR::table, MASCOL::table,
        MONEDA::table, COTIZA::table,
        DOCUME::table, DOCULI::table, VENCIM::table, VDTIPO::table, CAETIPO::table, VTIPSUC::table,
        CABAST::table, LINAST::table, PIEAST::table, NUMAST::table, COSAME::table,
        EVENTOS::table, INSTAN::table, SUSCRIP::table,
        FOLDER::table, CARPTI::table,
        EMPRES::table, SUCU::table, LOGIN::table, USUARI::table, OPCION::table, RIGHTS::table,
        AUDITO::table,
        COBOL::table, TASKLIN::table,
        MAPA::table, MAPTAL::table, MAPVAR::table, MAPCOL::table, CLASES::table,
        DEUDOR::table, ACREED::table, FAMPRO::table, SEGMENTO::table, ACRRET::table, ACRSTT::table, CUESTT::table,
        RAMOS::table, POLITI::table, ACRLIN::table,
        PERSON::table, HORARI::table, SUEUNI::table, HABYDE::table,
        PAISES::table, DEPART::table, LOCALI::table, ZONAS::table,
        PREFVE::table, PREFCO::table, SPRF::table, CONPRE::table, PREFGE::table, GETPR::table,
        LISTA::table, PRODPR::table, FECHAP::table, POLITE::table, POLMSF::table, KPROMO::table, PERFIL::table,
        PRODUC::table, FAMILI::table, SUBFAM::table, MEDIDA::table, EMPAQU::table, ELABOR::table, SECCIO::table,
        LOTES::table, PIEZAS::table, BLZPRD::table, MUESTRA::table, COMODE::table, ANIOS::table, PROMOD::table, CODFAB::table,
        CDOCUM::table, CDOCUL::table, KWYP::table,
        PRPROM::table, PRMP::table, ZHORAS::table, ACTIVI::table,
        STKMOV::table, INVFIS::table, INVEFI::table, DEPOSI::table, STKDEP::table, LOTDEP::table, TRASIE::table, VREPO::table,
        IVAS::table, IVAS2::table, IVAHIS::table, IMESI::table, DGIRLIN::table,
    };
    // clang-format on
}

// The order of columns within an entry matters, because an index narrows a search by its leading
// columns first. With the state leading, the COBOL jobs with CoboStat 0 (waiting) and a CoboFech
// up to today form one contiguous range, whereas that table's key starts with the day and would
// also pass over the finished jobs of every earlier day.
std::vector<Columns> allIndexes()
{
    // VENCIM, CAETIPO and VTIPSUC declare no key columns, so these entries are their only indexed
    // way in. The one on VENCIM must admit duplicates, since a document with three instalments has
    // three rows with the same DocuTip and DocuNro. SEGMENTO does have SFamCod and Cod_famili in
    // its key, but behind the segment and supplier, so a search by family alone can't use that key
    // to narrow down; MASTER is keyed by MastCod only and needs its entry for the same reason.
    return {
        // The loop's passes, the daily report and the posting jobs pick documents by day and state, and the
        // envelope numbers of the other series are drawn from the references of a day's signing.
        {DOCUME::DocuFchEmi, DOCUME::DocuStatDG},
        {DOCUME::DocuStatDG, DOCUME::DocuFchEmi},
        {DOCUME::DocuFirmaF, DOCUME::DocuSobre},
        {VENCIM::DocuTip, VENCIM::DocuNro},
        {CAETIPO::VDTiTip},
        {VTIPSUC::VDTiTip, VTIPSUC::SucuCod},
        {DEUDOR::Ruc_deudor},
        {ACREED::Ruc_acreed},
        {COBOL::CoboStat, COBOL::CoboFech},
        // Posting.
        {CABAST::Tipo_diari, CABAST::Fecha_asie, CABAST::Nro_asient},
        // Were the entry first, a server without statistics would use it for reads by key, and walk the entry.
        {LINAST::Cod_imputa, LINAST::Debe_haber, LINAST::Nro_asient, LINAST::CarpNro, LINAST::CarpTipo},
        {PRODPR::Cod_prod, PRODPR::Cod_lista},
        // Costing.
        {STKMOV::Cod_prod, STKMOV::StkmOrden},
        {STKMOV::Cod_prod, STKMOV::StkMFech},
        {STKMOV::Cod_prod, STKMOV::Cod_deposi, STKMOV::StkMFech},
        {TRASIE::RasiTip, TRASIE::RasiNro},
        {ZHORAS::PrPrProd, ZHORAS::PrPrTipo, ZHORAS::PrPrInicio},
        {PERSON::Cod_cargo},
        {SUEUNI::Cod_per, SUEUNI::Fech_liq},
        // Panels and labels.
        {PRODUC::ProdCodAlt, PRODUC::Cod_prod},
        {PRODUC::DSTK_COD_P, PRODUC::Cod_prod},
        {PRODUC::DSTK_PROVE, PRODUC::Cod_prod},
        {PRODUC::Cod_famili, PRODUC::Cod_prod},
        {PRODUC::ProdMastCo, PRODUC::Cod_prod},
        {IMPUTA::Cod_rubro, IMPUTA::Cod_imputa},
        {POLITE::Cod_famili, POLITE::SFamCod},
        // What keeps a family or a subfamily from being deleted.
        {MASTER::Cod_famili},
        {SECIMP::Cod_famili, SECIMP::SFamCod},
        {SEGMENTO::Cod_famili, SEGMENTO::SFamCod},
        {POLMSF::Cod_famili, POLMSF::SFamCod},
    };
}

} // namespace telvoran
