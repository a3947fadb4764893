/*
 * Writes valued lines into their entries and carries the amounts into the entry totals and monthly
 * balances. pgrlinew holds all headers first, then merges or appends line by line while the sums
 * gather in memory, and at the end updates each header and each balance once. The headers stay
 * locked until the caller ends the transaction, which is why the totals and last line numbers read
 * at the start can still be built on at the end. Failures are noticed by comparing the database's
 * failure count, not by testing each statement.
 */
#include "accounting/line_writer.h"

#include "tables/entries.h"
#include "tables/preferences.h"

#include <map>

// A locked row is tried again for ever, so two writers that took their locks in different orders would
// wait for each other for ever. All take the headers first, then the balances, each by ascending key.

namespace telvoran {

namespace {

/// What some lines add to each side.
struct Turnover {
    // The two sides are summed apart and not netted, because totals and balances have separate
    // debit and credit columns.
    LedgerAmount debit;
    LedgerAmount credit;

    void add(const ValuedLine& line) { (line.side == Side::Debit ? debit : credit) += line.value; }
};

/// An entry whose header we hold.
struct HeldEntry {
    // Stays as it was read, since addToTotals adds the gathered sums to these values in one go.
    Row header;
    // Starts from the header's Cult_numer and moves up with each appended line; a merged line
    // leaves it alone.
    int lastLine = 0;
    Turnover added{};

    [[nodiscard]] Date date() const { return header[CABAST::Fecha_asie]; }
};

struct BalanceKey {
    Decimal account;
    Date monthEnd;
    int branch = 0;

    // Compares account, month end and branch in that order. The map of balances is walked in this
    // order, so it is also the order in which their rows are locked.
    friend auto operator<=>(const BalanceKey&, const BalanceKey&) = default;
};

// Gives the new sum, not an increment, so the row must have been read under a lock or another
// program's addition would be overwritten.
ColumnValue grown(const Row& row, const Column<Decimal>& column, const Decimal& amount)
{
    return column(row[column] + amount);
}

std::optional<std::map<int, HeldEntry>> holdEntries(Context& ctx, std::span<const ValuedLine> lines)
{
    std::map<int, HeldEntry> entries;
    // The map sorts the entry numbers and drops repeats, so each header is locked once and in
    // ascending order.
    for (const ValuedLine& line : lines)
        entries.try_emplace(line.entry);
    for (auto& [number, entry] : entries) {
        entry.header = ctx.db.findForUpdate({CABAST::Nro_asient(number)},
                                            {CABAST::Fecha_asie, CABAST::Asto_actua, CABAST::Cult_numer,
                                             CABAST::Tmn_debe, CABAST::Tmn_haber, CABAST::Tda_debe, CABAST::Tda_haber});
        // One missing header stops the whole batch before any line is written.
        if (!entry.header)
            return std::nullopt;
        entry.lastLine = entry.header[CABAST::Cult_numer];
    }
    return entries;
}

/// Only such a line can be merged, and counts in a monthly balance.
bool isComplete(const ValuedLine& line, const HeldEntry& entry)
{
    // A line that fails this is still appended and counted in the entry's totals, but it is left
    // out of the balances and earns a remark.
    return !line.account.isZero() && !entry.date().isEmpty() && line.branch != 0;
}

Date rateDate(const ValuedLine& line, const HeldEntry& entry)
{
    // A rate date of 31 March in an entry of 2 April is written as 2 April, unless the entry's
    // kind keeps rate dates. Only the written date changes; the value was converted earlier.
    const bool keepsItsOwn = entry.header[CABAST::Asto_actua] == letterOf(EntryKind::KeepsRateDates)
                             || line.exchangeDate.firstOfMonth() == entry.date().firstOfMonth();
    return keepsItsOwn ? line.exchangeDate : entry.date();
}

/// What equal lines agree in, but for the folder type.
ColumnValues identityOf(const ValuedLine& line, const HeldEntry& entry)
{
    // Serves both the search for an equal line and the insert of a new one, so a later line is
    // compared with just what was stored.
    return {LINAST::Nro_asient(line.entry),   LINAST::Debe_haber(letterOf(line.side)),
            LINAST::Cod_imputa(line.account), LINAST::Fec_cotiza(rateDate(line, entry)),
            LINAST::RengSucu(line.branch),    LINAST::CarpNro(line.folder.number),
            LINAST::Cod_sector(line.sector),  LINAST::Cod_seccio(line.section)};
}

std::optional<int> findEqualLine(Context& ctx, const ValuedLine& line, const HeldEntry& entry)
{
    const ColumnValues identity = identityOf(line, entry);
    Parameters parameters(identity.begin(), identity.end());
    parameters.emplace_back(LINAST::CarpTipo(line.folder.type));
    // If any type begins with ours, the first from ours on does. That order also keeps a server that has
    // no statistics yet from walking the whole entry by its key.
    const Row next = ctx.db.first("SELECT Nro_renglo, CarpTipo FROM LINAST WHERE " + equalities(identity)
                                      + " AND CarpTipo >= ? ORDER BY CarpTipo",
                                  parameters);
    // With the prefix "CL", a first hit of "CLI" is equal, while a first hit of "CO" shows that no
    // type begins with "CL".
    const bool isEqual = next && beginsWith(next[LINAST::CarpTipo], line.folder.type);
    return isEqual ? std::optional(next[LINAST::Nro_renglo]) : std::nullopt;
}

/// The number of the line that took the amount, if one did.
std::optional<int> merge(Context& ctx, const ValuedLine& line, const HeldEntry& entry)
{
    if (line.form != EntryForm::Merged || !isComplete(line, entry))
        return std::nullopt;
    const auto number = findEqualLine(ctx, line, entry);
    if (!number)
        return std::nullopt;
    const ColumnValues key{LINAST::Nro_asient(line.entry), LINAST::Nro_renglo(*number)};
    const Row equal = ctx.db.findForUpdate(
        key, {LINAST::Imp_mn, LINAST::Imp_me, LINAST::Dol_ajusta, LINAST::Line_conce, LINAST::Asto_compr});
    // If the line found can no longer be held, the amount is appended as a line of its own.
    if (!equal)
        return std::nullopt;
    // The text and voucher are emptied because they would name only one of the amounts that the
    // line now holds.
    ctx.db.update({grown(equal, LINAST::Imp_mn, line.value.national), grown(equal, LINAST::Imp_me, line.value.account),
                   grown(equal, LINAST::Dol_ajusta, line.value.dollars), LINAST::Line_conce(QString()),
                   LINAST::Asto_compr(QString())},
                  key);
    return number;
}

int append(Context& ctx, const ValuedLine& line, HeldEntry& entry)
{
    ColumnValues row = identityOf(line, entry);
    // Nro_renglo must stay the last value, since the loop below replaces row.back() for each try.
    row.insert(row.end(),
               {LINAST::CarpTipo(line.folder.type), LINAST::Imp_mn(line.value.national),
                LINAST::Imp_me(line.value.account), LINAST::Dol_ajusta(line.value.dollars),
                LINAST::Asto_compr(line.voucher), LINAST::Line_conce(line.text), LINAST::FechaAsien(entry.date()),
                LINAST::SinCotAuto(1), LINAST::AstoDeveng(line.isAccrual ? "A" : " "), LINAST::Nro_renglo(0)});
    // A number that is already taken leads to another try above it. Any other status ends the
    // loop, and pgrlinew then looks at the failure count.
    do {
        entry.lastLine = psumras(ctx, line.entry, entry.lastLine);
        row.back() = LINAST::Nro_renglo(entry.lastLine);
    } while (ctx.db.insert(LINAST::table, row).status == DataStatus::Duplicate);
    return entry.lastLine;
}

void addToTotals(Context& ctx, int number, const HeldEntry& entry)
{
    // Only the national and dollar sums go to the header; those in the account's currency cannot
    // be added across accounts and go to the balances.
    const auto& [debit, credit] = entry.added;
    const Row& header = entry.header;
    ctx.db.update({grown(header, CABAST::Tmn_debe, debit.national), grown(header, CABAST::Tmn_haber, credit.national),
                   grown(header, CABAST::Tda_debe, debit.dollars), grown(header, CABAST::Tda_haber, credit.dollars),
                   CABAST::Cult_numer(entry.lastLine)},
                  {CABAST::Nro_asient(number)});
}

void addToBalance(Context& ctx, const BalanceKey& balance, const Turnover& added)
{
    const ColumnValues key{COSAME::Cod_imputa(balance.account), COSAME::RubFecha(balance.monthEnd),
                           COSAME::SucuCod(balance.branch)};
    const auto& [debit, credit] = added;
    // Another program may open the month between our read and our insert.
    for (Outcome written{DataStatus::Duplicate}; written.status == DataStatus::Duplicate;) {
        const Row row = ctx.db.findForUpdate(
            key, {COSAME::RubMnD, COSAME::RubMnC, COSAME::RubMeD, COSAME::RubMeC, COSAME::RubDaD, COSAME::RubDaC});
        ColumnValues sums{grown(row, COSAME::RubMnD, debit.national), grown(row, COSAME::RubMnC, credit.national),
                          grown(row, COSAME::RubMeD, debit.account),  grown(row, COSAME::RubMeC, credit.account),
                          grown(row, COSAME::RubDaD, debit.dollars),  grown(row, COSAME::RubDaC, credit.dollars)};
        if (row) {
            written = ctx.db.update(sums, key);
        } else if (row.status() == DataStatus::NoRow) {
            // The key joins the values only for an insert; an update uses it to find the row.
            sums.insert(sums.end(), key.begin(), key.end());
            written = ctx.db.insert(COSAME::table, sums);
        } else {
            // The read gave neither a row nor a plain absence, so inserting here could not be
            // justified.
            return;
        }
    }
}

QString incompleteRemark(const ValuedLine& line, const HeldEntry& entry)
{
    return QStringLiteral("Null A:%1 I:%2 F:%3 S:%4")
        .arg(QString::number(line.entry), formatNumber(line.account, 7, 2), entry.date().toText(),
             QString::number(line.branch));
}

} // namespace

std::optional<QStringList> pgrlinew(Context& ctx, std::span<const ValuedLine> lines)
{
    const int failuresBefore = ctx.db.failures();
    const auto hasFailed = [&] { return ctx.db.failures() != failuresBefore; };
    const Date blockedBefore = pfecbloq(ctx);
    auto entries = holdEntries(ctx, lines);
    if (!entries)
        return std::nullopt;

    QStringList remarks;
    std::map<BalanceKey, Turnover> balances;
    for (const ValuedLine& line : lines) {
        // Always found, because holdEntries made an entry for each of these lines.
        HeldEntry& entry = entries->at(line.entry);
        const auto merged = merge(ctx, line, entry);
        const int number = merged ? *merged : append(ctx, line, entry);
        if (hasFailed())
            return std::nullopt;
        entry.added.add(line);
        // The line stays written even so; the breach only yields a remark.
        if (entry.date() < blockedBefore)
            remarks << QStringLiteral("Violación de Bloqueo Asto. %1 Lin. %2").arg(line.entry).arg(number);
        // Entries of 3 and 20 May with the same account and branch add to one balance, that of 31
        // May.
        if (isComplete(line, entry))
            balances[{line.account, entry.date().lastOfMonth(), line.branch}].add(line);
        else
            remarks << incompleteRemark(line, entry);
    }

    // These rows are locked already, so the balances below are the first new locks taken after the
    // lines.
    for (const auto& [number, entry] : *entries)
        addToTotals(ctx, number, entry);
    for (const auto& [balance, added] : balances)
        addToBalance(ctx, balance, added);
    return hasFailed() ? std::nullopt : std::optional(remarks);
}

int psumras(Context& ctx, int entry, int lastHandedOut)
{
    const Row highest = ctx.db.first("SELECT Nro_asient, Nro_renglo FROM LINAST WHERE Nro_asient = ? AND Nro_renglo > ?"
                                     " ORDER BY Nro_asient DESC, Nro_renglo DESC",
                                     {entry, lastHandedOut});
    return (highest ? highest[LINAST::Nro_renglo] : lastHandedOut) + 1;
}

Date pfecbloq(Context& ctx)
{
    return ctx.db.find({CONPRE::Con_pre(preferencesRow)}, {CONPRE::DeFecAS})[CONPRE::DeFecAS];
}

} // namespace telvoran
