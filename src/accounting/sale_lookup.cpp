/*
 * Turns a document row into a Sale that is ready for posting. It reads the installation's rules,
 * settles the folder that the lines carry, opens the entries, and then looks up the debtor, the
 * rates and either the items or one single amount. The entries come first because the choice of a
 * line's account names the sales entry in its audit, and costs are looked up only when a cost
 * entry was opened. The settled folder steers the later choices, but the debtor goes by the
 * document's own folder.
 */
#include "accounting/sale_lookup.h"

#include "accounting/cost_of_sales.h"
#include "accounting/entry_header.h"
#include "accounting/folder_accounts.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "prices/price_list.h"
#include "rates/in_force.h"
#include "rates/vat.h"
#include "tables/accounts.h"
#include "tables/parties.h"
#include "tables/preferences.h"
#include "tables/products.h"

#include <map>

namespace telvoran {

namespace {

/// `ConNroPant`: what an automatic account is for.
enum class Role {
    Surcharges = 7,
    Discounts = 8,
    Rounding = 11,
    IfivFolders = 50,
    Reservations = 70,
    Withholdings = 75,
};

constexpr int fallbackBranch = 1;
/// The `DLinPlazo` of a line that goes to the account after its own.
constexpr int nextAccountTerm = 999;

/// How this installation posts. Read for each document, since the daemon runs for months.
struct Rules {
    bool isKwy = false;
    bool isKwyAlone = false; ///< and not "BRIV" as well
    bool separatesDiscounts = false;
    bool postsCost = false;
    QString criterion;
    std::map<Role, Decimal> accounts;

    // A role that has no row in CONAUT gives 0, which accountOnKwy takes as no account.
    [[nodiscard]] Decimal account(Role role) const { return accounts.contains(role) ? accounts.at(role) : Decimal(); }
};

Rules readRules(Context& ctx)
{
    const Row preferences = ctx.db.find({PREFVE::PrefCod(preferencesRow)}, {PREFVE::PrefSepDes, PREFVE::PrefCstVta});
    const bool isKwy = peskwynd(ctx);
    Rules rules{.isKwy = isKwy,
                .isKwyAlone = isKwy && !pesbrivo(ctx),
                .separatesDiscounts = preferences[PREFVE::PrefSepDes] == u"S",
                .postsCost = preferences[PREFVE::PrefCstVta] == u"S",
                .criterion = pgetcrit(ctx)};
    for (const Row& row : ctx.db.all("SELECT ConNroPant, Cod_imputa FROM CONAUT WHERE Con_pre = ?", {preferencesRow}))
        rules.accounts[row.as<Role>(CONAUT::ConNroPant)] = row[CONAUT::Cod_imputa];
    return rules;
}

// Decides between items and a single amount. Types in F and NC go by line, except those in NCRF,
// which are posted as one amount; withholdings go by line only where isKwy is set.
bool isPostedByLine(const QString& type, const Rules& rules)
{
    return beginsWith(type, "F") || (beginsWith(type, "NC") && !beginsWith(type, "NCRF"))
           || (rules.isKwy && isWithholding(type));
}

FolderKey ownFolder(const Row& document)
{
    return {document[DOCUME::CarpTipo], document[DOCUME::CarpNro]};
}

bool isCollection(const FolderKey& folder)
{
    return beginsWith(folder.type, "CO");
}

/// The folder that the lines carry, which every further rule goes by.
FolderKey lineFolder(Context& ctx, const FolderKey& folder)
{
    if (folder.type == u"ORDT")
        return pcarpaso(ctx, folder);
    // Only the type is kept: folder 12 of type GECT becomes GECT with number 0, so
    // singleAmountAccount does not look for an account of that folder.
    if (beginsWith(folder.type, "GE") || folder.type == u"PACK")
        return {folder.type, 0};
    // A collection folder leaves the lines without any folder. That is why debtorOf must read the
    // document's own one to find the collector.
    return isCollection(folder) ? FolderKey{} : folder;
}

int lineBranch(Context& ctx, const Row& document)
{
    // A branch of 0 means none. The document's own comes first, then that of pgetsucu, and last
    // the fallback, so the lines always carry a branch.
    const int branch = document[DOCUME::SucuCod] != 0 ? document[DOCUME::SucuCod] : pgetsucu(ctx);
    return branch != 0 ? branch : fallbackBranch;
}

Row readCustomer(Context& ctx, int number)
{
    // The outer joins keep a customer whose account, or that account's RUBROS row, is missing.
    // Inner joins would lose the name and the list along with it.
    return ctx.db.first("SELECT Nom_deudor, DEUDOR.Cod_lista, DEUDOR.Cod_imputa, RUBROS.CarpTip FROM DEUDOR"
                        " LEFT OUTER JOIN IMPUTA ON IMPUTA.Cod_imputa = DEUDOR.Cod_imputa"
                        " LEFT OUTER JOIN RUBROS ON RUBROS.Cod_rubro = IMPUTA.Cod_rubro WHERE DEUDOR.Nro_deudor = ?",
                        {number});
}

/// The collector's account comes before the customer's for that currency, and that before its usual one.
Debtor debtorOf(Context& ctx, const Row& document, const Row& customer)
{
    const int number = document[DOCUME::Nro_deudor];
    const int currency = document[DOCUME::DocuMoneda];
    // The lookups are chained: the customer's usual account is handed to the first as its
    // fallback, and the result of the first is handed on to the collector's. Swapping them would
    // reverse the precedence.
    Decimal account = pauxrub(ctx, "DXV", number, currency, customer[DEUDOR::Cod_imputa]);
    // Only the first letter of the folder type is dropped for the lookup, so a type of COB asks
    // for OB.
    if (const FolderKey folder = ownFolder(document); isCollection(folder))
        account = pauxrub(ctx, folder.type.mid(1), collectorOf(ctx, folder), currency, account);

    const QString folderType = customer[RUBROS::CarpTip];
    // The customer's number goes into the debtor's folder only for the type CLIE; for another type
    // the number is 0.
    return {number, customer[DEUDOR::Nom_deudor], account, {folderType, folderType == u"CLIE" ? number : 0}};
}

std::optional<SaleEntries> openEntries(Context& ctx, const Row& document, bool withCost)
{
    const auto open = [&](Journal journal, EntryKind kind) {
        return pcassis(ctx, {journal, kind, document[DOCUME::DocuFchEmi], document[DOCUME::SucuCod]});
    };
    const OpenEntry sales = open(Journal::Sales, EntryKind::Sales);
    if (sales.number == 0)
        return std::nullopt;
    // A cost entry that is wanted but cannot be opened gives up the whole document, so that sales
    // are not posted without their cost. When none is wanted, the 0 stays and tells addItems to
    // skip the costs.
    const int costOfSales = withCost ? open(Journal::CostOfSales, EntryKind::CostOfSales).number : 0;
    if (withCost && costOfSales == 0)
        return std::nullopt;
    return SaleEntries{sales.number, costOfSales, sales.form};
}

Rows readLines(Context& ctx, const DocumentKey& key)
{
    // The order by line number matters beyond the output: addItems takes the last row as the
    // document's last line.
    return ctx.db.all("SELECT DocuNroLin, Cod_prod, DLinList, DLinPlazo, Por_iva, Precio, DocuCantid, DocuDescLi,"
                      " DocuBoniLi, DocuNetoLi, Precio2, LogCosMN, LogCosUS"
                      " FROM DOCULI WHERE DocuTip = ? AND DocuNro = ? ORDER BY DocuNroLin",
                      {DOCULI::DocuTip(key.type), key.number});
}

// The three steps build on each other. A withholding first takes its automatic account; if the
// account is then still not positive, the subfamily's is used; only the result can move up by one.
// With term 999, account 4100 becomes 4101 if IMPUTA has 4101, and otherwise stays 4100.
Decimal accountOnKwy(Context& ctx, const Rules& rules, const Sale& sale, const Row& line, Decimal account)
{
    if (isWithholding(sale.key.type))
        account = rules.account(Role::Withholdings);
    if (account <= 0)
        account = pgetvenimp(ctx, line[DOCULI::Cod_prod]);
    const bool moves = rules.isKwyAlone && line[DOCULI::DLinPlazo] == nextAccountTerm
                       && ctx.db.exists({IMPUTA::Cod_imputa(account + 1)});
    return moves ? account + 1 : account;
}

SaleAccount saleAccountOf(Context& ctx, const Rules& rules, const Sale& sale, const Row& line, int customerList)
{
    // A CUCO folder overrides the line's list with the base sale list. If no list is named, the
    // customer's is merely preferred: with DLinList 0 and customer list 3, list 3 earns points in
    // the scoring but does not bind.
    const int namedList = sale.folder.type == u"CUCO" ? baseSaleList : line[DOCULI::DLinList];
    SaleAccount choice = pgetivli(ctx, {.product = line[DOCULI::Cod_prod],
                                        .list = namedList != 0 ? namedList : customerList,
                                        .listIsBinding = namedList != 0,
                                        .currency = sale.currency,
                                        .vatRate = line[DOCULI::Por_iva],
                                        .date = sale.exchangeDate,
                                        .entry = sale.entries.sales});
    if (rules.isKwy)
        choice.account = accountOnKwy(ctx, rules, sale, line, choice.account);
    return choice;
}

void addItems(Context& ctx, const Rules& rules, Sale& sale, int customerList)
{
    const Rows lines = readLines(ctx, sale.key);
    for (const Row& line : lines) {
        const Row product = ctx.db.find({PRODUC::Cod_prod(line[DOCULI::Cod_prod])}, {PRODUC::Des_prod});
        sale.items.push_back({
            .lineNumber = line[DOCULI::DocuNroLin],
            .description = product[PRODUC::Des_prod],
            .sale = saleAccountOf(ctx, rules, sale, line, customerList),
            .quantity = line[DOCULI::DocuCantid],
            .price = line[DOCULI::Precio],
            .discountFactor = discountFactor(line[DOCULI::DocuDescLi], line[DOCULI::DocuBoniLi]),
            .net = line[DOCULI::DocuNetoLi],
            .cost = sale.entries.costOfSales != 0 ? costOfSale(ctx, line, rules.criterion, sale.exchangeDate)
                                                  : std::nullopt,
        });
    }
    // Here the debtor's account is replaced by the sales account of the last line's product. This
    // has to follow debtorOf, whose result it overwrites, and the check for lines guards back(),
    // which is undefined on an empty container.
    if (rules.isKwyAlone && sale.folder.type == u"GECT" && beginsWith(sale.key.type, "ERESG") && !lines.empty())
        sale.debtor.account = pgetvenimp(ctx, lines.back()[DOCULI::Cod_prod]);
}

Decimal singleAmountAccount(Context& ctx, const Rules& rules, const Sale& sale)
{
    if (sale.folder.type == u"IFIV")
        return rules.account(Role::IfivFolders);
    // A folder without a number, or one whose account is not positive, falls through to the
    // document type: surcharges for types in D, discounts for the others.
    if (!isBlank(sale.folder.type) && sale.folder.number > 0) {
        if (const Decimal ofFolder = pcarpimpu(ctx, sale.folder); ofFolder > 0)
            return ofFolder;
    }
    return beginsWith(sale.key.type, "D") ? sale.surchargeAccount : sale.discountAccount;
}

SingleAmount singleAmountOf(Context& ctx, const Rules& rules, const Sale& sale, const Row& document)
{
    // A DocuDUA that begins with RESERVA outranks the folder and the document type. The flag is
    // kept because posting later overwrites that column with the account's code.
    const bool isReservation = beginsWith(document[DOCUME::DocuDUA], "RESERVA");
    // The net is the total less its VAT: a total of 1210 with 210 of VAT gives 1000.
    return {.account = isReservation ? rules.account(Role::Reservations) : singleAmountAccount(ctx, rules, sale),
            .net = sale.total - document[DOCUME::DocuIva],
            .vatCode = document[DOCUME::DocuCodIva],
            .isReservation = isReservation};
}

} // namespace

Row readDocumentToPost(Context& ctx, const DocumentKey& key)
{
    // lookUpSale and its helpers read the document only through this row, so a column that they
    // come to need must be added here too.
    return ctx.db.first("SELECT DocuTip, DocuNro, Nro_deudor, DocuStatus, DocuNAsie, DocuDUA, DocuFchEmi, DocuAfcFch,"
                        " DocuMoneda, SucuCod, Cod_sector, Cod_seccio, CarpTipo, CarpNro, DocuDto1, DocuDto2, DocuIva,"
                        " DocuTotal, DocuCodIva FROM DOCUME WHERE DocuTip = ? AND DocuNro = ?",
                        {DOCUME::DocuTip(key.type), key.number});
}

std::optional<Sale> lookUpSale(Context& ctx, const Row& document)
{
    const Rules rules = readRules(ctx);
    const bool isByLine = isPostedByLine(document[DOCUME::DocuTip], rules);
    const FolderKey folder = lineFolder(ctx, ownFolder(document));
    // Costs need all three: posting by line, the preference, and a folder whose type does not
    // begin with CE. The folder tested is the settled one, not the document's own.
    const auto entries = openEntries(ctx, document, isByLine && rules.postsCost && !beginsWith(folder.type, "CE"));
    if (!entries)
        return std::nullopt;

    const Row customer = readCustomer(ctx, document[DOCUME::Nro_deudor]);
    const Date exchangeDate = rateDateOf(document);
    Sale sale{.key = {document[DOCUME::DocuTip], document[DOCUME::DocuNro]},
              .entries = *entries,
              .debtor = debtorOf(ctx, document, customer),
              .currency = document[DOCUME::DocuMoneda],
              .exchangeDate = exchangeDate,
              .branch = lineBranch(ctx, document),
              .folder = folder,
              .sector = document[DOCUME::Cod_sector],
              .section = document[DOCUME::Cod_seccio],
              .total = document[DOCUME::DocuTotal],
              .discountFactor = discountFactor(document[DOCUME::DocuDto1], document[DOCUME::DocuDto2]),
              .vat = pcargar2(ctx, exchangeDate),
              .separatesDiscounts = rules.separatesDiscounts,
              .surchargeAccount = rules.account(Role::Surcharges),
              .discountAccount = rules.account(Role::Discounts),
              .roundingAccount = rules.account(Role::Rounding)};
    // Both branches read the Sale as filled so far: addItems its entries, folder, currency and
    // date, singleAmountOf its total, folder and the surcharge and discount accounts. They must
    // stay after its construction.
    if (isByLine)
        addItems(ctx, rules, sale, customer[DEUDOR::Cod_lista]);
    else
        sale.singleAmount = singleAmountOf(ctx, rules, sale, document);
    return sale;
}

} // namespace telvoran
