#include "accounting/sales_posting.h"

#include "accounting/line_writer.h"
#include "accounting/sale_lookup.h"
#include "installation/audit.h"
#include "rates/currency.h"
#include "rates/in_force.h"

#include <QScopeGuard>

#include <algorithm>

// Posting has two phases. The first looks everything up: it holds no row, commits freely and may wait
// for the operator. The second locks the document and writes all of it under one commit.

namespace telvoran {

namespace {

/// What is audited once nothing is pending.
using Remarks = QStringList;

QString remarkOn(const Row& document, const QString& what)
{
    return "(V)" + what + ": " + document[DOCUME::DocuTip] + u' '
           + padLeft(QString::number(document[DOCUME::DocuNro]), 6) + u' '
           + formatNumber(document[DOCUME::Nro_deudor], 6);
}

/// Nothing when the document is to be posted; otherwise what there is to say about leaving it.
std::optional<Remarks> reasonToLeave(const Row& document)
{
    if (!document || document[DOCUME::DocuStatus] < 0 || document[DOCUME::DocuNAsie] < 0)
        return Remarks{};
    if (document[DOCUME::DocuNAsie] > 0)
        return Remarks{remarkOn(document, "Asiento Existente")};
    return std::nullopt;
}

/// Without a rate, every line of a foreign-currency document would be worth 0 pesos.
bool hasRate(Context& ctx, const Row& document)
{
    return !pxchange(ctx, 1, document[DOCUME::DocuMoneda], nationalCurrency, rateDateOf(document)).isZero();
}

/// A line's value as it counts towards a side: negative on the other.
LedgerAmount signedValue(const ValuedLine& line, Side side)
{
    const int sign = line.side == side ? 1 : -1;
    return {sign * line.value.national, sign * line.value.account, sign * line.value.dollars};
}

bool isRoundingOf(const ValuedLine& line, const Sale& sale)
{
    return line.entry == sale.entries.sales && line.account == sale.roundingAccount && line.text == u"Redondeo";
}

/// Each line is valued on its own, so where the sale's own currency balances, its pesos and its dollars may still
/// miss each other by some cents. Those go to the rounding line too, or to one of their own where its currencies
/// would go to different sides.
void balanceLedger(Context& ctx, const Sale& sale, std::vector<ValuedLine>& lines)
{
    if (sale.roundingAccount <= 0)
        return;
    const EntryLine rounding = roundingLineOf(sale, 0);
    LedgerAmount owed; // to the rounding line's side, for the sales entry to balance
    for (const ValuedLine& line : lines) {
        if (line.entry == sale.entries.sales && !isRoundingOf(line, sale))
            owed += signedValue(line, opposite(rounding.side));
    }
    LedgerAmount value; // what the rounding line had
    const auto old = std::ranges::find_if(lines, [&](const ValuedLine& line) { return isRoundingOf(line, sale); });
    if (old != lines.end()) {
        value = signedValue(*old, rounding.side);
        lines.erase(old);
    }
    const Decimal national = owed.national;
    const Decimal dollars = owed.dollars;
    const bool inDollars = !dollars.isZero() && pgetmone(ctx, sale.roundingAccount) == dollarCurrency;
    // What the line had in the account's currency stays; in dollars it is the dollars themselves.
    const Decimal account = inDollars ? dollars : value.account;
    if ((national < 0 && dollars > 0) || (national > 0 && dollars < 0)) {
        lines.push_back(valuedAs(rounding, {.national = national, .account = inDollars ? Decimal() : account}));
        lines.push_back(valuedAs(rounding, {.account = inDollars ? account : Decimal(), .dollars = dollars}));
    } else if (!national.isZero() || !dollars.isZero() || !account.isZero()) {
        lines.push_back(valuedAs(rounding, {national, account, dollars}));
    }
}

std::vector<ValuedLine> valuedLinesOf(Context& ctx, const Sale& sale)
{
    std::vector<ValuedLine> lines;
    for (const EntryLine& line : entryLinesOf(sale)) {
        if (auto withValue = valued(ctx, line))
            lines.push_back(std::move(*withValue));
    }
    balanceLedger(ctx, sale, lines);
    return lines;
}

void markPosted(Context& ctx, const Sale& sale)
{
    for (const SoldItem& item : sale.items) {
        if (item.cost && item.cost->fillsPrecio2) {
            ctx.db.update({DOCULI::Precio2(item.cost->unit.national)},
                          {DOCULI::DocuTip(sale.key.type), DOCULI::DocuNro(sale.key.number),
                           DOCULI::DocuNroLin(item.lineNumber)});
        }
    }
    ColumnValues mark{DOCUME::DocuNAsie(sale.entries.sales)};
    if (sale.singleAmount && sale.singleAmount->isReservation)
        mark.push_back(DOCUME::DocuDUA(formatNumber(sale.singleAmount->account, 8, 3)));
    ctx.db.update(mark, documentRow(sale.key));
}

/// Nothing when a statement failed, and then nothing is written.
std::optional<Remarks> writeWhole(Context& ctx, const Sale& sale, std::span<const ValuedLine> lines)
{
    const int failuresBefore = ctx.db.failures();
    const auto dropWhatIsPending = qScopeGuard([&ctx] { ctx.db.rollback(); });

    const Row document =
        ctx.db.findForUpdate(documentRow(sale.key), {DOCUME::DocuTip, DOCUME::DocuNro, DOCUME::Nro_deudor,
                                                     DOCUME::DocuStatus, DOCUME::DocuNAsie, DOCUME::DocuDUA});
    if (ctx.db.failures() != failuresBefore)
        return std::nullopt;
    if (auto reason = reasonToLeave(document))
        return reason;

    markPosted(ctx, sale);
    auto remarks = pgrlinew(ctx, lines);
    const bool isWhole = remarks && ctx.db.failures() == failuresBefore;
    return isWhole && ctx.db.commit() == DataStatus::Ok ? remarks : std::nullopt;
}

Remarks post(Context& ctx, const DocumentKey& key)
{
    const int failuresBefore = ctx.db.failures();
    const Row document = readDocumentToPost(ctx, key);
    if (auto reason = reasonToLeave(document))
        return *reason;
    if (!hasRate(ctx, document))
        return {remarkOn(document, "Sin Cotización")};
    const auto sale = lookUpSale(ctx, document);
    if (!sale)
        return {remarkOn(document, "Sin Número de Asiento")};
    const auto lines = valuedLinesOf(ctx, *sale);

    // What is pending is not ours to drop. And a read that failed has passed for a missing account or rate.
    ctx.db.commit();
    const auto remarks = ctx.db.failures() == failuresBefore ? writeWhole(ctx, *sale, lines) : std::nullopt;
    return remarks.value_or(Remarks{remarkOn(document, "Asiento No Grabado")});
}

} // namespace

void pasiven2(Context& ctx, const DocumentKey& key)
{
    for (const QString& remark : post(ctx, key))
        paudit(ctx, workstationUser, remark);
    ctx.db.commit();
}

} // namespace telvoran
