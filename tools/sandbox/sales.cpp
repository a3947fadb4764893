/*
 * Writes sales into the ERP's tables and works out their totals. addSale is the core: it stores
 * the lines, sums their nets by VAT rate, and from those sums writes the document's row and, for a
 * sale on credit, its due date. salesOfADay merely describes sales and stores nothing, while
 * addManySales makes up its own and stores them through addSale. addManySales and queuePostingJobs
 * commit, and with that also whatever the caller had pending on the same database.
 */
#include "sandbox/sales.h"

#include "tables/jobs.h"
#include "tables/prices.h"
#include "tables/taxes.h"

#include <stdexcept>

namespace telvoran::sandbox {

namespace {

// The seed's products, customers and lists, by name.
enum Product : qint64 {
    // The codes have twelve digits and do not fit in 32 bits, hence the underlying type.
    blueShirt = 100101002003,
    whiteShirt = 100101003001,
    trousers = 100205002004,
    jacket = 100310001003,
    blanket = 100420000000,
    oil = 200110000000,
    sugar = 200120000000,
    coffee = 200130000000,
    book = 200210000000,
    belt = 300110000005,
    rentWithholding = 900110000000,
};
enum Customer {
    anyone = 1,
    hotel = 101,
    canteen = 102,
    club = 103,
    resident = 201,
    visitor = 202,
    importer = 301,
    kiosk = 401,
    seamstress = 402,
};
enum List { inPesos = 1, inDollars = 2, forExport = 3 };
/// Only the wholesale branch sells in dollars, so the entries of the others must balance to the cent.
enum Branch { pocitos = 2, paysandu = 3, wholesale = 4 };
constexpr int saddler = 503;

// Takes a percentage off: 200 less 15 is 200 * 85 / 100 = 170. The result is not rounded; the
// callers round it to cents.
Decimal less(const Decimal& amount, const Decimal& percent)
{
    return amount * (100 - percent) / 100;
}

// Takes the row with the latest IvaFchVig for the code; the date of the sale plays no part.
Decimal rateOf(Database& db, int taxCode)
{
    return db.first("SELECT IvaPor FROM IVAHIS WHERE Cod_iva = ? ORDER BY IvaFchVig DESC", {taxCode})[IVAHIS::IvaPor];
}

void insert(Database& db, const Table& table, const ColumnValues& values)
{
    // A taken key throws, so a clash of numbers shows at once and does not leave a sale half
    // replaced.
    if (!db.insert(table, values))
        throw std::runtime_error(std::string("The row is in ") + table.name + " already.");
}

/// Gives the net amounts, by VAT rate.
std::map<Decimal, Decimal> addLines(Database& db, const Sale& sale)
{
    // Nets are gathered by rate because addSale rounds the VAT once for each rate and not once for
    // each line.
    std::map<Decimal, Decimal> nets;
    int number = 0;
    for (const SaleLine& line : sale.lines) {
        const Row listed = db.find({PRODPR::Cod_lista(sale.list), PRODPR::Cod_prod(line.product)});
        // What the line brings goes before the list. value_or evaluates its argument in any case,
        // so the list's row is read and its rate looked up even for a line that has both a price
        // and a rate.
        const Decimal price = line.price.value_or(listed[PRODPR::Precio_vig]);
        const Decimal rate = line.rate.value_or(rateOf(db, listed[PRODPR::Pcod_iva]));
        // Rounded before it is stored and summed, so the sums match the stored lines exactly. Two
        // units at 640 less 10 % give 1152.00. The discount of the whole document is not in it
        // yet; addSale takes that off the sums.
        const Decimal net = less(price * line.quantity, line.discount).rounded(2);
        insert(db, DOCULI::table,
               {DOCULI::DocuTip(sale.key.type), DOCULI::DocuNro(sale.key.number), DOCULI::DocuNroLin(++number),
                DOCULI::Cod_prod(line.product), DOCULI::DocuCantid(line.quantity), DOCULI::Precio(price),
                DOCULI::DocuDescLi(line.discount), DOCULI::DocuNetoLi(net), DOCULI::Por_iva(rate)});
        nets[rate] += net;
    }
    return nets;
}

// Ties a note to the document that it corrects. The result goes into Sale::more, and from there
// into the note's row.
ColumnValues correcting(const DocumentKey& document, const QString& reason)
{
    return {DOCUME::DocuAfcTip(document.type), DOCUME::DocuAfcNro(document.number), DOCUME::DocuComent(reason)};
}

// One above the highest number in use for the type, and never below 101: a highest number of 48214
// gives 48215, one of 40 gives 101.
int nextNumber(Database& db, const QString& type)
{
    const Row last = db.first("SELECT MAX(DocuNro) FROM DOCUME WHERE DocuTip = ?", {DOCUME::DocuTip(type)});
    // The lowest numbers select the fixed values of the authority's certification set.
    return std::max(static_cast<int>(last.number().toInteger()), 100) + 1;
}

} // namespace

// The lines are stored first because the document's totals come from them. When a later insert
// throws, the rows already written remain in the caller's open transaction.
void addSale(Database& db, Date issued, const Sale& sale)
{
    const Decimal rate = rateOf(db, sale.taxCode);
    // A note without lines counts as a single net amount at the rate of its tax code. With lines,
    // the amount is ignored and each line's own rate counts.
    const auto nets = sale.lines.empty() ? std::map<Decimal, Decimal>{{rate, sale.amount}} : addLines(db, sale);
    Decimal goods;
    Decimal vat;
    // A net of 1000 at 22 % with a document discount of 3 becomes 970.00, with VAT of 213.40 and a
    // total of 1183.40. Both figures are rounded within the loop, so the total is a sum of whole
    // cents.
    for (const auto& [lineRate, net] : nets) {
        const Decimal discounted = less(net, sale.discount).rounded(2);
        goods += discounted;
        vat += (discounted * lineRate / 100).rounded(2);
    }

    // The currency follows from the price list, so a sale cannot name one that disagrees with its
    // prices.
    const int currency = db.find({LISTA::Cod_lista(sale.list)})[LISTA::Cod_moneda];
    ColumnValues document{DOCUME::DocuTip(sale.key.type),
                          DOCUME::DocuNro(sale.key.number),
                          DOCUME::DocuFchEmi(issued),
                          DOCUME::Nro_deudor(sale.customer),
                          DOCUME::SucuCod(sale.branch),
                          DOCUME::DocuMoneda(currency),
                          DOCUME::DocuDto1(sale.discount),
                          DOCUME::DocuMerca(goods),
                          DOCUME::DocuCodIva(sale.taxCode),
                          DOCUME::DocuPorIva(rate),
                          DOCUME::DocuIva(vat),
                          DOCUME::DocuTotal(goods + vat)};
    document.insert(document.end(), sale.more.begin(), sale.more.end());
    insert(db, DOCUME::table, document);
    // Credit is one instalment: the full total, due that many days after the issue. Without credit
    // there is no VENCIM row.
    if (sale.daysOfCredit > 0)
        insert(db, VENCIM::table,
               {VENCIM::DocuTip(sale.key.type), VENCIM::DocuNro(sale.key.number),
                VENCIM::DocuFchVto(issued + sale.daysOfCredit), VENCIM::DocuMonto(goods + vat)});
}

std::vector<Sale> salesOfADay()
{
    // These keys have names because later entries correct the same documents. A note and its
    // original must agree on type and number, so change them here and not in the entries.
    const DocumentKey ticket{"FCTIC A", 48211};
    const DocumentKey invoice{"FCFAC A", 7340};
    const DocumentKey exported{"FCEXP A", 212};
    const DocumentKey remittance{"REMIT A", 1905};
    const DocumentKey withholding{"ERESG A", 388};
    // Goes into the two sales of belts, which name the supplier for whom the company sells.
    const ColumnValues onBehalf{DOCUME::DocuProvee(saddler)};
    return {
        {ticket, anyone, {{blueShirt, 2}, {oil, 3}, {book}}},
        {.key = {"FCTIC A", 48212}, .lines = {{trousers, 1, 15}, {coffee, 2}}, .branch = pocitos, .discount = 5},
        // Large enough for the buyer to be named.
        {{"FCTIC A", 48213}, resident, {{blanket, 12}}},
        {{"FCTIC A", 48214}, visitor, {{jacket, 18}}, inDollars, wholesale},
        {.key = {"FCTIC P", 2000517}, .lines = {{sugar, 2.5_dec}, {oil}}, .branch = paysandu},
        {{"FCCON A", 131}, anyone, {{sugar, 4}}},
        {.key = {"NCTIC A", 915}, .lines = {{blueShirt}}, .more = correcting(ticket, "Cambio de talle")},
        {.key = {"DCTIC A", 120}, .amount = 150, .more = correcting(ticket, "Envío a domicilio")},

        {.key = invoice,
         .customer = hotel,
         .lines = {{blanket, 20, 10}, {coffee, 24}, {book, 2}},
         .discount = 3,
         .daysOfCredit = 30,
         .more = {DOCUME::CarpTipo("ORDC"), DOCUME::CarpNro(310), DOCUME::DocuComent("Entregar por la mañana"),
                  DOCUME::DocuAdenda("Atención: Sra. Ibáñez, ama de llaves")}},
        {{"FCFAC A", 7341}, canteen, {{oil, 24}, {sugar, 50, 4}}},
        {.key = {"FCFAC A", 7342},
         .customer = club,
         .lines = {{whiteShirt, 22, 10}},
         .list = inDollars,
         .branch = wholesale},
        {{"FCFAC A", 7343}, kiosk, {{coffee, 6}}},
        {{"FCFAC A", 7344}, seamstress, {{whiteShirt, 3}}},
        {.key = {"NCFAC A", 402},
         .customer = hotel,
         .lines = {{blanket, 2, 10}},
         .more = correcting(invoice, "Fallas")},
        {.key = {"NCRFI A", 500031}, .customer = resident, .amount = 400, .more = {DOCUME::DocuComent("Bonificación")}},
        {.key = {"DCFAC A", 156}, .customer = hotel, .amount = 1200, .more = correcting(invoice, "Flete")},
        {{"FCDOT A", 500077}, canteen, {{coffee, 10}}},
        {.key = {"FCTCA A", 640}, .lines = {{belt}}, .more = onBehalf},
        {.key = {"FCFCA A", 175}, .customer = canteen, .lines = {{belt, 4}}, .more = onBehalf},

        {.key = exported,
         .customer = importer,
         .lines = {{blanket, 150}, {jacket, 80, 5}},
         .list = forExport,
         .branch = wholesale,
         .daysOfCredit = 60,
         .more = {DOCUME::CarpTipo("CEXP"), DOCUME::CarpNro(41)}},
        {.key = {"NCEXP A", 114},
         .customer = importer,
         .lines = {{jacket, 3, 5}},
         .list = forExport,
         .branch = wholesale,
         .more = correcting(exported, "Faltante")},
        {.key = {"DCEXP A", 109},
         .customer = importer,
         .list = forExport,
         .branch = wholesale,
         .amount = 240,
         .taxCode = 3,
         .more = correcting(exported, "Seguro")},
        {{"REMIX A", 188}, importer, {{blanket, 150}}, forExport, wholesale},

        {remittance, hotel, {{blanket, 20}, {coffee, 24}}},
        {.key = {"NDREM A", 500012},
         .customer = hotel,
         .lines = {{blanket, 2}},
         .more = correcting(remittance, "Vuelven")},
        {withholding, resident, {{.product = rentWithholding, .price = 42000, .rate = 10.5_dec}}},
        {.key = {"ERDEV A", 500006},
         .customer = resident,
         .lines = {{.product = rentWithholding, .price = 2000, .rate = 10.5_dec}},
         .more = correcting(withholding, "Retenido de más")},
    };
}

std::vector<DocumentKey> addManySales(Database& db, Date issued, int count)
{
    // The numbers are read once and then counted in memory. If something else stores documents of
    // these types meanwhile, the insert in addSale throws.
    DocumentKey ticket{"FCTIC A", nextNumber(db, "FCTIC A")};
    DocumentKey invoice{"FCFAC A", nextNumber(db, "FCFAC A")};
    std::vector<DocumentKey> keys;
    for (int index = 0; index < count; ++index) {
        // Indexes 4, 9, 14 and so on are invoices: a count of 10 gives eight tickets and two
        // invoices.
        const bool isInvoice = index % 5 == 4;
        // A reference, so that the increment below advances the counter of the right type. The
        // sale and the returned list hold copies of the key from before it.
        DocumentKey& key = isInvoice ? invoice : ticket;
        // The remainders vary quantities and discounts in a repeatable way. Index 7 sells 2
        // shirts, trousers at 15 % off and 1 unit of oil.
        addSale(db, issued,
                {key,
                 isInvoice ? hotel : anyone,
                 {{blueShirt, 1 + index % 3}, {trousers, 1, index % 4 * 5}, {oil, 1 + index % 7}, {coffee}, {book}}});
        keys.push_back(key);
        ++key.number;
    }
    db.commit();
    return keys;
}

void queuePostingJobs(Database& db, Date issued)
{
    // The jobs are stamped from 21:00 on the day of issue but dated the day after. The second is
    // stamped one second later, so the two stamps differ and keep the order of the list.
    DateTime queued{issued, std::chrono::hours(21)};
    for (const char* kind : {"ASIE", "ASID"}) {
        insert(
            db, COBOL::table,
            {COBOL::CoboFech(issued + 1), COBOL::CoboTStamp(queued), COBOL::TaskTipo(kind), COBOL::TaskVFEmi(issued)});
        queued = queued + std::chrono::seconds(1);
    }
    db.commit();
}

} // namespace telvoran::sandbox
