/*
 * Turns a sale into the lines of its sales entry and its cost of sales entry. A Draft collects the
 * lines and, on the way, sums the VAT bases by code and the revenue posted so far. The order in
 * entryLinesOf matters: items and the single amount fill the bases before addVat reads them, and
 * the rounding line comes last because it needs the full revenue. Cost lines stay out of that sum,
 * as each pair balances itself.
 */
#include "accounting/sale.h"

#include "tables/currencies.h"

#include <map>

namespace telvoran {

namespace {

/// Invoices and debit notes raise what the customer owes; every other type lowers it.
Side revenueSide(const QString& documentType)
{
    return beginsWith(documentType, "F") || beginsWith(documentType, "D") ? Side::Credit : Side::Debit;
}

/// The lines of one sale, as they grow.
class Draft {
public:
    explicit Draft(const Sale& sale) : m_sale(sale), m_revenueSide(revenueSide(sale.key.type)) {}

    void addItem(const SoldItem& item)
    {
        const Decimal gross = item.quantity * item.price;
        // With separate discounts the revenue is posted in full and the reduction gets a line of
        // its own below; otherwise the amount is already reduced.
        const Decimal amount = m_sale.separatesDiscounts ? gross : item.net * m_sale.discountFactor;
        addRevenue(ofFolder(item.sale.account, amount, item.description));
        if (item.cost)
            addCost(item, *item.cost);
        // The base is reduced by the document's discount in both cases, so the way discounts are
        // posted does not change the tax.
        m_vatBases[item.sale.vatCode] += item.net * m_sale.discountFactor;

        if (m_sale.separatesDiscounts) {
            // A gross of 100 with factors 0.9 and 0.95 gives 100 * (0.855 - 1) = -14.50. Being
            // negative, it goes to the discount account, and to the other side once the line is
            // valued.
            const Decimal surcharge = gross * (m_sale.discountFactor * item.discountFactor - 1);
            addRevenue(ofFolder(surcharge > 0 ? m_sale.surchargeAccount : m_sale.discountAccount, surcharge,
                                item.description));
        }
    }

    void addSingleAmount(const SingleAmount& single)
    {
        constexpr int highestTaxedCode = 15;
        addRevenue(ofFolder(single.account, single.net, m_sale.debtor.name));
        // Codes above 15 leave no base behind, so addVat writes no tax for them.
        if (single.vatCode <= highestTaxedCode)
            m_vatBases[single.vatCode] = single.net;
    }

    void addDebtor()
    {
        EntryLine owed = plain(m_sale.debtor.account, m_sale.total, m_sale.debtor.name);
        owed.side = opposite(m_revenueSide);
        owed.folder = m_sale.debtor.folder;
        // Goes straight to the lines and not through addRevenue, because the debtor's total is
        // what the revenue is measured against.
        m_lines.push_back(owed);
    }

    void addVat()
    {
        for (const auto& [code, tax] : m_sale.vat.codes) {
            // A code that nothing was sold under gets a base of 0 here and so no line. A base of
            // 200 at a rate of 21 gives 42.00.
            const Decimal base = m_vatBases[code];
            if (base > 0 && !tax.salesAccount.isZero())
                addRevenue(plain(tax.salesAccount, (base * tax.rate / 100).rounded(2), m_sale.debtor.name));
        }
    }

    // A total of 121.00 against 100.00 revenue and 20.99 tax leaves 0.01. An exact match gives a
    // line of 0, for which valued returns nothing.
    void addRounding() { addRevenue(rounding(m_sale.total - m_revenue)); }

    /// Rounding lines of one account and day add up on one line.
    [[nodiscard]] EntryLine rounding(const Decimal& amount) const
    {
        EntryLine line = ofFolder(m_sale.roundingAccount, amount, "Redondeo");
        line.form = EntryForm::Merged;
        return line;
    }

    [[nodiscard]] const std::vector<EntryLine>& lines() const { return m_lines; }

private:
    [[nodiscard]] EntryLine plain(const Decimal& account, const Decimal& amount, const QString& text) const
    {
        return {.entry = m_sale.entries.sales,
                .account = account,
                .side = m_revenueSide,
                .amount = amount,
                .currency = m_sale.currency,
                .exchangeDate = m_sale.exchangeDate,
                .text = text,
                .voucher = fit(m_sale.key.type, DOCUME::DocuTip.width) + u' ' + formatNumber(m_sale.key.number, 7)
                           + u' ' + formatNumber(m_sale.debtor.number, 6),
                .branch = m_sale.branch,
                .form = m_sale.entries.form};
    }

    [[nodiscard]] EntryLine ofFolder(const Decimal& account, const Decimal& amount, const QString& text) const
    {
        EntryLine line = plain(account, amount, text);
        line.folder = m_sale.folder;
        line.sector = m_sale.sector;
        line.section = m_sale.section;
        return line;
    }

    /// A line that stands against the debtor's. It counts as it will be written, to the cent, so that the
    /// rounding line closes the entry exactly.
    void addRevenue(const EntryLine& line)
    {
        m_lines.push_back(line);
        m_revenue += line.amount.rounded(2);
    }

    void addCost(const SoldItem& item, const ItemCost& cost)
    {
        const StockCost total = cost.unit * item.quantity;
        EntryLine line = ofFolder(cost.stockAccount, 0, item.description);
        line.entry = m_sale.entries.costOfSales;
        // The line's own amount is 0, so the value rests on these. Naming the dollar as the other
        // currency is what makes them count.
        line.given = {total.national, total.dollars, total.dollars, dollarCurrency};
        m_lines.push_back(line);
        line.account = cost.costAccount;
        // The same amounts go to the cost account on the other side: an invoice credits stock and
        // debits cost.
        line.side = opposite(line.side);
        m_lines.push_back(line);
    }

    // Held by reference, so the sale must outlive the draft.
    const Sale& m_sale;
    Side m_revenueSide;
    std::vector<EntryLine> m_lines;
    std::map<int, Decimal> m_vatBases;
    // Sums the rounded amounts of the lines that stand against the debtor; addRounding compares it
    // with the total.
    Decimal m_revenue;
};

} // namespace

bool isWithholding(const QString& documentType)
{
    return beginsWith(documentType, "ERESG") || beginsWith(documentType, "ERDEV");
}

EntryLine roundingLineOf(const Sale& sale, const Decimal& amount)
{
    return Draft(sale).rounding(amount);
}

std::vector<EntryLine> entryLinesOf(const Sale& sale)
{
    Draft draft(sale);
    for (const SoldItem& item : sale.items)
        draft.addItem(item);
    if (sale.singleAmount)
        draft.addSingleAmount(*sale.singleAmount);
    draft.addDebtor();
    if (!isWithholding(sale.key.type))
        draft.addVat();
    if (sale.roundingAccount > 0)
        draft.addRounding();
    return draft.lines();
}

} // namespace telvoran
