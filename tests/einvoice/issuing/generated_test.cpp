#include "einvoice/issuing/filling.h"
#include "einvoice/issuing/issuing.h"
#include "platform/os/files.h"
#include "sandbox/cfe_rules.h"
#include "support/einvoice/invoicing_fixture.h"
#include "tables/currencies.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

// Ordinary documents made up from a seed, as shops issue them every day: each is signed, with every item its
// line's price and its quantity times that price less its discount and with its surcharge, and every total what
// the document charged and what its items add up to; or it is not signed, for the reason that the test works out
// from the document and the authority's rules on receivers and totals. The documents are filled in memory from what
// the program reads of a document of their kind, customer and currency; one in ten is also written to the
// database, signed, checked against the schemas and sent to the stand-in authority.
//
// One FCTIK ticket in five goes through the database, now and then as a third kind of its CFE type whose range its
// own overlaps, at a number that the other kind has taken: it waits when the other signed it, and no CFE is signed
// twice.
//
// A failing document is printed with its seed, as lines that a test of its own can keep.

namespace telvoran {
namespace {

using sandbox::ParsedXml;

constexpr int documentCount = 10'000;
constexpr int shardCount = 4; // run side by side
constexpr int sentEvery = 10;
constexpr int ticketSentEvery = 5;
constexpr quint64 defaultSeed = 20'260'310;
constexpr int lineNumberStep = 2;           // as the fixture numbers them
constexpr qint64 withholdingProduct = 2183; // the fixture's

const std::array kinds{"FCTIK A", "NCTIK A", "DCTIK A", "FCFAC A", "NCFAC A", "DCFAC A", "FCEXP A", "NCEXP A",
                       "DCEXP A", "REMIT A", "NDREM A", "REMIX A", "ERESG A", "ERDEV A", "FCTIX A"};

/// A second kind of ticket, of the same CFE type as FCTIK and a range of numbers of its own.
constexpr const char* sharedKind = "FCTIX";
constexpr int sharedRangeStart = 2'000'000;
constexpr int mostLines = 200;

/// A third kind of ticket, whose range is that of FCTIK: a set-up error that lets two documents reach one CFE.
constexpr const char* overlappingKind = "FCTIY A";
constexpr const char* overlappedKind = "FCTIK A";

/// A made-up document.
struct Made {
    QString type;
    int customer = 0;
    bool inDollars = false;
    bool isWholesale = false; ///< of thousands of units
    Decimal firstDiscount{};
    Decimal secondDiscount{};
    std::vector<TestLine> lines{};

    [[nodiscard]] bool isWithholding() const { return type.startsWith(u"ER"); }
    [[nodiscard]] bool isTicket() const { return type.startsWith(u"FCTI") || type.mid(2, 3) == u"TIK"; }
    [[nodiscard]] bool isExport() const { return type.mid(2, 3) == u"EXP" || type.startsWith(u"REMIX"); }
    [[nodiscard]] bool isInvoice() const { return !isTicket() && !isRemittance() && !isWithholding(); }
    [[nodiscard]] bool isRemittance() const { return type.startsWith(u"REM") || type.startsWith(u"NDRE"); }
    [[nodiscard]] bool isNote() const { return type.startsWith(u"NC") || type.startsWith(u"DC"); }

    [[nodiscard]] Decimal factor() const { return (100 - firstDiscount) * (100 - secondDiscount) / 10'000; }

    /// Whether some line is repeated right after itself, under a discount on the whole.
    [[nodiscard]] bool hasDiscountedRun() const
    {
        if (factor() == 1)
            return false;
        for (size_t at = 1; at < lines.size(); ++at) {
            const TestLine& a = lines[at - 1];
            const TestLine& b = lines[at];
            if (a.quantity == b.quantity && a.price == b.price && a.rate == b.rate && a.discount == b.discount)
                return true;
        }
        return false;
    }

    [[nodiscard]] ColumnValues header() const
    {
        ColumnValues values{DOCUME::DocuDto1(firstDiscount), DOCUME::DocuDto2(secondDiscount)};
        if (inDollars)
            values.push_back(DOCUME::DocuMoneda(dollarCurrency));
        if (isNote())
            values.push_back(DOCUME::DocuComent("Devolución"));
        return values;
    }

    /// As the lines of a test's document.
    [[nodiscard]] std::string shown() const
    {
        QString text = QString("%1 to customer %2 in %3, DocuDto1 %4, DocuDto2 %5, lines:\n")
                           .arg(type)
                           .arg(customer)
                           .arg(inDollars ? "dollars" : "pesos", firstDiscount.toString(), secondDiscount.toString());
        for (const TestLine& line : lines) {
            text += QString("    {.quantity = %1_dec, .price = %2_dec, .rate = %3_dec, .product = %4, .discount = "
                            "%5_dec, .bonus = %6_dec, .indicator = %7},\n")
                        .arg(line.quantity.toString(), line.price.toString(), line.rate.toString())
                        .arg(line.product)
                        .arg(line.discount.toString(), line.bonus.toString())
                        .arg(line.indicator);
        }
        return text.toStdString();
    }
};

/// The net amount of a line, as the ERP works it out.
Decimal netOf(const TestLine& line)
{
    return (line.quantity * line.price * (100 - line.discount) * (100 - line.bonus) / 10'000).rounded(2);
}

class Maker {
public:
    explicit Maker(quint64 seed) : m_random(seed) {}

    Made document()
    {
        Made made;
        made.type = kinds[below(kinds.size())];
        made.customer = 1 + below(5);
        made.inDollars = below(4) == 0;
        made.isWholesale = below(8) == 0;
        if (!made.isWithholding() && below(3) == 0) {
            made.firstDiscount = pick({3, 5, 7, 10, 12.5_dec, 15});
            if (below(6) == 0)
                made.secondDiscount = pick({2, 5});
        }
        const size_t count = lineCount();
        while (made.lines.size() < count) {
            const TestLine line = made.isWithholding() ? withholding() : sale(made.isWholesale);
            // Runs of one article, scanned or weighed again and again.
            const size_t run = below(3) == 0 ? 1 + below(std::min<size_t>(60, count - made.lines.size())) : 1;
            made.lines.insert(made.lines.end(), run, line);
        }
        // A deposit and a return of one, under a discount on the whole.
        if (!made.isWithholding() && made.factor() != 1 && below(3) == 0 && made.lines.size() + 2 <= mostLines) {
            for (const int indicator : {6, 7}) {
                TestLine line = sale(false);
                line.rate = pick({0, 99.99_dec, 99.98_dec});
                line.indicator = indicator;
                made.lines.insert(made.lines.begin() + static_cast<std::ptrdiff_t>(below(made.lines.size())), line);
            }
        }
        // Part of a line taken back, at the line's own price, on an export remittance; now and then of a weight to
        // four decimals, which its item writes to three at the price that they need.
        if (made.isRemittance() && made.isExport() && below(3) == 0 && made.lines.size() < mostLines) {
            TestLine& taken = made.lines[below(made.lines.size())];
            if (below(2) == 0)
                taken.quantity = Decimal(static_cast<qint64>(1 + below(50'000))) / 10'000;
            TestLine line = taken;
            const Decimal part = below(4) == 0 ? line.quantity : std::min(line.quantity, quantity());
            line.quantity = -part;
            made.lines.push_back(line);
        }
        return made;
    }

private:
    size_t below(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(m_random); }

    Decimal pick(std::initializer_list<Decimal> values) { return *(values.begin() + below(values.size())); }

    /// Most documents are short, and a few long.
    size_t lineCount()
    {
        const size_t kind = below(10);
        if (kind < 6)
            return 1 + below(10);
        return kind < 9 ? 11 + below(50) : 61 + below(140);
    }

    /// Of 2 to 5 decimals: a net price, or one worked back from a shop's price with its VAT.
    Decimal price(const Decimal& rate)
    {
        const int decimals = static_cast<int>(2 + below(4));
        if (below(2) == 0 && rate < 99) {
            const Decimal withVat = Decimal(static_cast<qint64>(1 + below(50'000))) / 100;
            return (withVat * 100 / (100 + rate)).rounded(decimals);
        }
        const size_t scale = tenTo(decimals);
        return Decimal(static_cast<qint64>(1 + below(2'000 * scale))) / static_cast<qint64>(scale);
    }

    static size_t tenTo(int power)
    {
        size_t result = 1;
        for (int each = 0; each < power; ++each)
            result *= 10;
        return result;
    }

    /// Whole units, or a weight of up to 3 decimals; a wholesaler's of up to 50,000.
    Decimal quantity(bool wholesale = false)
    {
        const size_t most = wholesale && below(2) == 0 ? 50'000 : below(2) == 0 ? 20 : 5;
        if (below(3) == 0)
            return static_cast<qint64>(1 + below(most));
        const size_t scale = tenTo(static_cast<int>(1 + below(3)));
        return Decimal(static_cast<qint64>(1 + below(most * scale))) / static_cast<qint64>(scale);
    }

    TestLine sale(bool wholesale)
    {
        TestLine line;
        // Deposits and their returns, and lines that the VAT rate marks as not billable.
        switch (below(12)) {
        case 0:
        case 1:
        case 2:
            line.rate = 22;
            break;
        case 3:
        case 4:
            line.rate = 10;
            break;
        case 5:
            line.rate = 0;
            line.indicator = below(3) == 0 ? 2 : 0;
            break;
        case 6:
            line.rate = 5;
            break;
        case 7:
        case 8:
            line.rate = 22;
            line.product = 999; // a product that is no longer there
            break;
        case 9:
            line.rate = pick({99.99_dec, 99.98_dec});
            break;
        default:
            line.rate = 0;
            line.indicator = static_cast<int>(6 + below(2));
            break;
        }
        line.quantity = quantity(wholesale);
        line.price = price(line.rate);
        if (below(30) == 0)
            line.price = -line.price; // a discount of its own, or a return
        if (below(4) == 0)
            line.discount = pick({5, 10, 12.5_dec, 15});
        if (below(10) == 0)
            line.bonus = pick({5, 10});
        return line;
    }

    TestLine withholding()
    {
        TestLine line{.rate = pick({2, 7, 10, 22, 60}), .product = withholdingProduct};
        line.quantity = below(2) == 0 ? Decimal(1) : quantity();
        line.price = price(0);
        return line;
    }

    std::mt19937_64 m_random;
};

/// The fixture's rate of the dollar, and what a ticket may come to without naming its receiver: 5,000 indexed units
/// of 6.
const Decimal dollarRate = 39.1255_dec;
const Decimal receiverThreshold = 30'000;

/// Whether a line's item includes its VAT: a ticket's, but of the lines that are exempt or not billable.
bool includesVat(const Made& made, const TestLine& line)
{
    return made.isTicket() && line.indicator != 6 && line.indicator != 7 && line.rate > 0 && line.rate < 99;
}

/// Whether a line gives a deposit back: its amount is subtracted whatever its sign. Its indicator says so, or on
/// what is not an export its rate; an indicator 6 says it is a deposit whatever its rate.
bool isGivenBack(const Made& made, const TestLine& line)
{
    return line.indicator == 7 || (line.indicator != 6 && !made.isExport() && line.rate == 99.98_dec);
}

/// What a document charges, worked out from its lines' net amounts: each class less the discounts on the
/// whole and rounded, its VAT on that. Withholdings and remittances are left to the stand-in.
struct Charge {
    std::map<int, Decimal> classes; ///< by indicator, less the discounts and rounded; 6 less 7 as 6
    Decimal total;
    Decimal payable;
};

Charge chargeOf(const Made& made)
{
    const bool isExport = made.isExport();
    std::map<int, Decimal> classes; // by indicator
    Decimal otherRateVat;
    for (const TestLine& line : made.lines) {
        const Decimal net = netOf(line);
        // An export's lines are exported whatever their rate, but for deposits.
        if (isGivenBack(made, line))
            classes[6] -= net.abs();
        else if (line.indicator == 6 || (!isExport && line.rate == 99.99_dec))
            classes[6] += net;
        else if (isExport)
            classes[10] += net;
        else if (line.rate == 22)
            classes[3] += net;
        else if (line.rate == 10)
            classes[2] += net;
        else if (line.rate.isZero())
            classes[1] += net;
        else {
            classes[4] += net;
            otherRateVat += net * line.rate / 100;
        }
    }
    // Not billable is one total: deposits less what is given back, less the discounts on the whole, rounded once.
    Charge charge;
    for (const auto& [indicator, amount] : classes)
        charge.classes[indicator] = (amount * made.factor()).rounded(2);
    const Decimal basic = charge.classes[3];
    const Decimal minimum = charge.classes[2];
    charge.classes[5] = (otherRateVat * made.factor()).rounded(2); // the VAT of the other rates
    charge.total = isExport ? charge.classes[10]
                            : basic + (basic * 22 / 100).rounded(2) + minimum + (minimum * 10 / 100).rounded(2)
                                  + charge.classes[1] + charge.classes[4] + charge.classes[5];
    charge.payable = charge.total + charge.classes[6];
    return charge;
}

/// What becomes of a document.
enum class Outcome { Signed, MissingCustomerData, ReceiverRefused, BelowZero, NotCarried };

/// A line's price after its own discounts.
Decimal unitPriceOf(const TestLine& line)
{
    return line.price * (100 - line.discount) * (100 - line.bonus) / 10'000;
}

/// What an export remittance's item must carry of a line: its quantity times its price, to the cent.
Decimal remittedOf(const TestLine& line)
{
    return (line.quantity * unitPriceOf(line)).rounded(2);
}

/// Whether some price of six decimals, at the quantity written to three, comes to the line's amount: the least
/// number of millionths whose product reaches the amount less half a cent stays below it plus half a cent.
bool canBeCarried(const TestLine& line)
{
    const Decimal amount = remittedOf(line).abs();
    const Decimal quantity = line.quantity.abs().rounded(3);
    if (quantity.isZero())
        return amount.isZero();
    const Decimal lowest = (amount - 0.005_dec) * 1'000'000 / quantity;
    Decimal millionths = lowest.rounded(0);
    if (millionths < lowest)
        millionths += 1;
    return quantity * millionths / 1'000'000 < amount + 0.005_dec;
}

/// Whether every line of an export remittance can be carried, and what it takes back, a negative quantity, of
/// one product at one price does not come to more than what it carries of it.
bool isCarried(const Made& made)
{
    std::map<std::pair<qint64, Decimal>, Decimal> carried;
    for (const TestLine& line : made.lines) {
        if (!canBeCarried(line))
            return false;
        const Decimal unit = unitPriceOf(line);
        carried[{line.product, unit.abs()}] += unit < 0 ? -line.quantity : line.quantity;
    }
    return std::ranges::none_of(carried, [](const auto& each) { return each.second < 0; });
}

/// Whether the authority admits a customer of the fixture as the receiver of a document that must name it: on a
/// ticket by an identity card, or by a document and a country; on an ordinary invoice by a Uruguayan tax id; on an
/// export by that, or abroad by a document and a country; on a withholding receipt by any document it has.
bool canBeNamed(const Made& made)
{
    switch (made.customer) {
    case 1: // a company with its tax id, in Uruguay
    case 5: // a small taxpayer, with its tax id
        return true;
    case 2: // a person with an identity card
        return made.isTicket() || made.isWithholding();
    case 4: // a company in Brazil, with a document of its own
        return !made.isInvoice() || made.isExport();
    default: // the walk-in customer, without any data
        return false;
    }
}

Outcome outcomeOf(const Made& made)
{
    Decimal goods;
    for (const TestLine& line : made.lines)
        goods += netOf(line);
    const bool mustName =
        made.isInvoice() || made.isWithholding()
        || (made.isTicket() && goods * (made.inDollars ? dollarRate : Decimal(1)) > receiverThreshold);
    if (mustName && !canBeNamed(made))
        return made.isWithholding() ? Outcome::ReceiverRefused : Outcome::MissingCustomerData;
    if (made.isRemittance() && made.isExport() && !isCarried(made))
        return Outcome::NotCarried;
    if (made.isRemittance() || made.isWithholding())
        return Outcome::Signed;
    // Each class and its VAT, and the total, are at least zero; an export has only its total.
    const Charge charge = chargeOf(made);
    bool belowZero = charge.total < 0;
    for (const int indicator : {1, 2, 3, 4, 5})
        belowZero = belowZero || (!made.isExport() && charge.classes.at(indicator) < 0);
    return belowZero ? Outcome::BelowZero : Outcome::Signed;
}

Decimal amountIn(const ParsedXml& element, const char* name)
{
    return Decimal::parse(element.text(name).trimmed()).value_or(Decimal());
}

/// The items of each indicator against their totals, to the cent, and the totals against what the document
/// charged.
QString totalsFault(const ParsedXml& part, const Made& made)
{
    std::map<int, Decimal> items;
    for (const ParsedXml& item : part.find("Detalle").all("Item"))
        items[item.text("IndFact").toInt()] += amountIn(item, "MontoItem");
    const ParsedXml totals = part.find("Encabezado").find("Totales");
    const auto has = [&](const char* name) { return !totals.text(name).isEmpty(); };
    const bool gross = part.find("IdDoc").text("MntBruto") == u"1";
    const auto withVat = [&](const char* net, const char* vat) {
        return amountIn(totals, net) + (gross ? amountIn(totals, vat) : Decimal());
    };
    std::vector<std::tuple<const char*, Decimal, Decimal>> sums;
    if (part.name() == u"eRem_Exp") {
        Decimal all;
        for (const auto& [indicator, sum] : items)
            all += sum;
        sums.emplace_back("MntExpoyAsim", amountIn(totals, "MntExpoyAsim"), all);
    } else if (has("MntTotal")) {
        sums = {{"MntNoGrv", amountIn(totals, "MntNoGrv"), items[1]},
                {"MntNetoIvaTasaMin", withVat("MntNetoIvaTasaMin", "MntIVATasaMin"), items[2]},
                {"MntNetoIVATasaBasica", withVat("MntNetoIVATasaBasica", "MntIVATasaBasica"), items[3]},
                {"MntNetoIVAOtra", withVat("MntNetoIVAOtra", "MntIVAOtra"), items[4]},
                {"MntExpoyAsim", amountIn(totals, "MntExpoyAsim"), items[10]},
                {"MontoNF", amountIn(totals, "MontoNF"), items[6] - items[7]}};
        const Charge charged = chargeOf(made);
        sums.emplace_back("MntTotal charged", amountIn(totals, "MntTotal"), charged.total);
        sums.emplace_back("MntPagar charged", amountIn(totals, "MntPagar"), charged.payable);
    }
    for (const auto& [name, total, added] : sums) {
        if (total != added)
            return QString("%1 is %2, and adds up to %3").arg(name, total.toString(), added.toString());
    }
    return {};
}

/// An export remittance's item against its line: its line's amount to the cent, its quantity to three decimals, and
/// its line's price, or one that makes that amount at that quantity.
QString remittedItemFault(const ParsedXml& item, const TestLine& line, size_t number)
{
    const Decimal amount = amountIn(item, "MontoItem");
    if (amount != remittedOf(line))
        return QString("item %1 is %2 of a line of %3").arg(number).arg(amount.toString(), remittedOf(line).toString());
    const Decimal quantity = amountIn(item, "Cantidad");
    if (quantity.abs() != line.quantity.abs().rounded(3))
        return QString("item %1 holds %2 of %3").arg(number).arg(quantity.toString(), line.quantity.toString());
    const Decimal shown = amountIn(item, "PrecioUnitario");
    const Decimal own = unitPriceOf(line).abs();
    if ((shown - own).abs() > 0.0000005_dec && (quantity * shown).rounded(2) != amount)
        return QString("item %1 shows the price %2 of %3").arg(number).arg(shown.toString(), own.toString());
    return {};
}

/// Each item against its line: it shows the line's price after its own discounts, with its VAT where it includes
/// it, rounded only as far as its schema and the cent allow, and it comes to the line's own share of the total by
/// what rounding explains: the cents of the line and of its price, and those that its class spreads.
QString itemsFault(const ParsedXml& part, const Made& made)
{
    if (part.name() == u"eRem" || part.name() == u"eResg")
        return {};
    const auto items = part.find("Detalle").all("Item");
    if (items.size() != made.lines.size())
        return QString("%1 items for %2 lines").arg(items.size()).arg(made.lines.size());
    for (size_t at = 0; at < items.size(); ++at) {
        const TestLine& line = made.lines[at];
        if (part.name() == u"eRem_Exp") {
            if (QString fault = remittedItemFault(items[at], line, at + 1); !fault.isEmpty())
                return fault;
            continue;
        }
        const Decimal vat = includesVat(made, line) ? 1 + line.rate / 100 : Decimal(1);
        const Decimal price = (unitPriceOf(line) * vat).abs();
        const Decimal shown = amountIn(items[at], "PrecioUnitario");
        if ((shown - price).abs() > 0.00505_dec)
            return QString("item %1 shows the price %2 of %3").arg(at + 1).arg(shown.toString(), price.toString());
        const Decimal share = netOf(line) * made.factor() * vat;
        const Decimal amount = amountIn(items[at], "MontoItem");
        // A return of a deposit is subtracted as it stands.
        const Decimal off = isGivenBack(made, line) ? amount - share.abs() : amount - share;
        if (off.abs() > 0.05_dec + line.quantity.abs() * 0.0001_dec)
            return QString("item %1 is %2 of a share of %3").arg(at + 1).arg(amount.toString(), share.toString());
    }
    return {};
}

class Generated : public InvoicingTest, public testing::WithParamInterface<int> {
protected:
    Generated()
    {
        add({VDTIPO::VDTiTip(sharedKind), VDTIPO::VDocuDGI(101)});
        add({CAETIPO::VDTiTip(sharedKind), CAETIPO::CAETSerie(" A"), CAETIPO::CAETInicio(sharedRangeStart),
             CAETIPO::CAETFinal(sharedRangeStart + 999'999), CAETIPO::CAETNro(90'260'000'999),
             CAETIPO::CAETDFch(Date(2026, 1, 1)), CAETIPO::CAETHFch(Date(2028, 1, 1))});
        add({VDTIPO::VDTiTip(kindOf(overlappingKind)), VDTIPO::VDocuDGI(101)});
        add({CAETIPO::VDTiTip(kindOf(overlappingKind)), CAETIPO::CAETSerie(" A"), CAETIPO::CAETInicio(1),
             CAETIPO::CAETFinal(999'999), CAETIPO::CAETNro(90'260'000'998), CAETIPO::CAETDFch(Date(2026, 1, 1)),
             CAETIPO::CAETHFch(Date(2028, 1, 1))});
    }

    /// How many documents found their CFE number held by another, and were kept unsigned.
    int heldNumbers = 0;

    /// A document of that kind, customer and currency, as the program reads it, with a line of each product.
    SalesDocument templateOf(const Made& made)
    {
        const auto index = std::tuple(made.type, made.customer, made.inDollars);
        if (const auto found = m_templates.find(index); found != m_templates.end())
            return found->second;
        const DocumentKey key{made.type, nextNumber(made.type)};
        Made shape = made;
        shape.lines = {TestLine(), {.product = 999}, {.product = withholdingProduct}};
        addDocument(key, made.customer, shape.lines, shape.header());
        const auto document = readSalesDocument(ctx, key);
        EXPECT_TRUE(document);
        return m_templates.emplace(index, document.value_or(SalesDocument())).first->second;
    }

    /// The same document filled with the made-up lines.
    SalesDocument documentOf(const Made& made)
    {
        SalesDocument document = templateOf(made);
        std::map<qint64, SalesLine> shapes;
        for (const SalesLine& line : document.lines)
            shapes[line.product] = line;
        document.lines.clear();
        document.goods = 0;
        document.firstDiscount = made.firstDiscount;
        document.secondDiscount = made.secondDiscount;
        for (const TestLine& made_line : made.lines) {
            SalesLine line = shapes[made_line.product];
            line.number = lineNumberStep * static_cast<int>(document.lines.size() + 1);
            line.quantity = made_line.quantity;
            line.price = made_line.price;
            line.discount = made_line.discount;
            line.bonus = made_line.bonus;
            line.net = netOf(made_line);
            line.rate = made_line.rate;
            line.indicator = BillingIndicator{made_line.indicator};
            document.lines.push_back(line);
            document.goods += line.net;
        }
        return document;
    }

    /// What is wrong with the filling of a document; empty when nothing is.
    QString faultOf(const Made& made, const FilledCfe& filled, const QString& log)
    {
        const Outcome expected = outcomeOf(made);
        const bool asExpected = [&] {
            switch (expected) {
            case Outcome::Signed:
                return filled.error == IssueError::None;
            case Outcome::MissingCustomerData:
                return filled.error == IssueError::MissingCustomerData;
            case Outcome::ReceiverRefused:
                return filled.error == IssueError::Refused && log.startsWith(u"<Motivos>Receptor no Admitido: ");
            case Outcome::BelowZero:
                return filled.error == IssueError::Refused && log.contains(u" bajo cero<");
            case Outcome::NotCarried:
                return filled.error == IssueError::Refused
                       && (log.contains(u" MontoItem ") || log.contains(u" no elimina un ítem del propio CFE<"));
            }
            return false;
        }();
        if (!asExpected)
            return QString("outcome %1 expected, error %2: %3").arg(int(expected)).arg(int(filled.error)).arg(log);
        if (filled.error != IssueError::None)
            return {};
        const ParsedXml cfe = ParsedXml::parse(filled.cfe.toXml());
        for (const QString& fault : {sandbox::cfeFormFault(cfe), sandbox::cfeAmountsFault(cfe)}) {
            if (!fault.isEmpty())
                return fault;
        }
        for (const ParsedXml& part : cfe.children()) {
            for (const QString& fault : {totalsFault(part, made), itemsFault(part, made)}) {
                if (!fault.isEmpty())
                    return fault;
            }
        }
        return {};
    }

    /// Through the database, the signature, the schemas and the stand-in authority, as the daemon issues it.
    QString sentFault(const Made& made, IssueError expected, quint64 seed)
    {
        const DocumentKey key = addDocument(keyToSend(made, seed), made.customer, made.lines, made.header());
        const bool mayBeHeld = key.type == QLatin1String(overlappingKind) || key.type == QLatin1String(overlappedKind);
        const auto holder = mayBeHeld ? m_signedCfes.find(cfeOfTicket(key)) : m_signedCfes.end();
        if (holder != m_signedCfes.end())
            expected = IssueError::NumberHeld;
        const IssueError error = penviacfe(ctx, key);
        if (error != expected)
            return QString("issued with error %1, expected %2").arg(int(error)).arg(int(expected));
        if (holder != m_signedCfes.end()) {
            ++heldNumbers;
            const QString mark = "Sin Firmar " + keyText(key) + ": su CFE " + holder->first + " ya es de "
                                 + trimBlanks(holder->second.type) + ' ' + QString::number(holder->second.number);
            if (stored(key).as<DgiState>(DOCUME::DocuStatDG) != DgiState::Unsigned || !auditTrail().contains(mark))
                return "not kept unsigned with the mark: " + mark;
        }
        if (error != IssueError::None)
            return {};
        const auto file = readFile("EFACTUR/Sob_210000000019_" + trimBlanks(stored(key)[DOCUME::DocuSobre]) + ".xml");
        const QString envelope = QString::fromUtf8(file.value_or(""));
        if (const auto judgement = judged(envelope); !judgement)
            return judgement.message();
        const ParsedXml id = ParsedXml::parse(envelope).find("IdDoc");
        const QString cfe = id.text("TipoCFE") + ' ' + id.text("Serie") + ' ' + id.text("Nro");
        if (const auto [other, isNew] = m_signedCfes.emplace(cfe, key); !isNew)
            return "CFE " + cfe + " signed again, after " + keyText(other->second);
        const sandbox::Ruling ruling = authority.receiveEnvelope(envelope, false);
        return ruling.answer.contains("<Estado>AS</Estado>") ? QString() : ruling.complaint + ruling.answer;
    }

    /// Half of the tickets go as the overlapping kind; half of the time at a number that the other kind has
    /// taken and this one has not, signed or not.
    DocumentKey keyToSend(const Made& made, quint64 seed)
    {
        if (made.type != QLatin1String(overlappedKind))
            return {made.type, nextNumber(made.type)};
        std::mt19937_64 random(~seed);
        const auto below = [&](size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(random); };
        const QString type = below(2) == 0 ? overlappingKind : overlappedKind;
        std::set<int>& own = m_taken[type];
        std::vector<int> others;
        std::ranges::set_difference(m_taken[type == overlappingKind ? overlappedKind : overlappingKind], own,
                                    std::back_inserter(others));
        const int number = !others.empty() && below(2) == 0 ? others[below(others.size())] : nextNumber(type);
        own.insert(number);
        return {type, number};
    }

    /// The CFE that a document of a kind of ticket would be signed as.
    static QString cfeOfTicket(const DocumentKey& key)
    {
        return "101 " + seriesOf(key.type) + ' ' + QString::number(key.number);
    }

    /// Beyond the numbers that the certification set fixes values for, and within each kind's range.
    int nextNumber(const QString& type)
    {
        return ++(type.startsWith(QLatin1String(sharedKind)) ? m_lastSharedNumber : m_lastNumber);
    }

    std::map<std::tuple<QString, int, bool>, SalesDocument> m_templates;
    /// Every CFE signed, as "type series number", and its document.
    std::map<QString, DocumentKey> m_signedCfes;
    /// The numbers that each kind of ticket has taken through the database.
    std::map<QString, std::set<int>> m_taken;
    int m_lastNumber = 1000;
    int m_lastSharedNumber = sharedRangeStart;
};

quint64 baseSeed()
{
    bool given = false;
    const quint64 seed = qEnvironmentVariable("TELVORAN_GENERATOR_SEED").toULongLong(&given);
    return given ? seed : defaultSeed;
}

TEST_P(Generated, EveryOrdinaryDocumentIsSignedWithItemsAndTotalsThatAddUp)
{
    const quint64 base = baseSeed();
    constexpr int perShard = documentCount / shardCount;
    std::map<Outcome, int> outcomes;
    int discountedRuns = 0;
    int deposits = 0;
    int partialReturns = 0; ///< export remittances signed with part of a line taken back
    int failures = 0;
    for (int index = GetParam() * perShard; index < (GetParam() + 1) * perShard && failures < 5; ++index) {
        const quint64 seed = base + static_cast<quint64>(index);
        const Made made = Maker(seed).document();
        const SalesDocument document = documentOf(made);
        const FilledCfe filled = fillCfe(ctx, document);
        const QString log = filled.error == IssueError::None
                                ? QString()
                                : QString(db.find(documentRow(document.key), {DOCUME::DocuXML})[DOCUME::DocuXML]);
        db.rollback(); // the motive that a refusal writes on the document whose reading it borrowed
        QString fault = faultOf(made, filled, log);
        const bool isSent =
            index % sentEvery == 0 || (made.type == QLatin1String(overlappedKind) && index % ticketSentEvery == 0);
        if (fault.isEmpty() && isSent)
            fault = sentFault(made, filled.error, seed);
        if (!fault.isEmpty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << fault.toStdString() << "\n" << made.shown();
        }
        ++outcomes[outcomeOf(made)];
        discountedRuns += made.hasDiscountedRun() ? 1 : 0;
        const auto hasIndicator = [&](int indicator) {
            return std::ranges::any_of(made.lines, [&](const TestLine& line) { return line.indicator == indicator; });
        };
        deposits += made.factor() != 1 && hasIndicator(6) && hasIndicator(7) ? 1 : 0;
        const bool takesBack = std::ranges::any_of(made.lines, [](const TestLine& line) { return line.quantity < 0; });
        partialReturns += takesBack && outcomeOf(made) == Outcome::Signed ? 1 : 0;
    }
    // Most are signed, many hold runs of one article under a cash discount, and some both a deposit and a return
    // under one; some are for customers that cannot be named, and some notes fall below zero.
    EXPECT_GT(outcomes[Outcome::Signed], perShard / 2);
    EXPECT_GT(discountedRuns, perShard / 10);
    EXPECT_GT(deposits, perShard / 50);
    EXPECT_GT(partialReturns, perShard / 200);
    for (const Outcome outcome :
         {Outcome::MissingCustomerData, Outcome::ReceiverRefused, Outcome::BelowZero, Outcome::NotCarried})
        EXPECT_GT(outcomes[outcome], 0) << int(outcome);
    EXPECT_GT(heldNumbers, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, Generated, testing::Range(0, shardCount));

} // namespace
} // namespace telvoran
