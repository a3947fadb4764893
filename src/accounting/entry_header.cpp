/*
 * Finds or creates the entry that a document posts into, and picks the form of its lines. pcassis
 * settles the user first, because an open entry must match it, then searches, then takes the
 * caller's number, and draws a new one last. A drawn number is committed before its header is
 * written, so a later failure leaves a gap in the numbers instead of handing one out twice. Header
 * and footer stay pending together until pcassis commits.
 */
#include "accounting/entry_header.h"

#include "installation/company.h"
#include "installation/workstation.h"
#include "tables/entries.h"
#include "tables/preferences.h"

namespace telvoran {

namespace {

constexpr int fallbackUser = 1;
constexpr int counterRow = 0;
constexpr int footerLine = 1;
/// Leaves room for one more document below the five digits of a line number.
constexpr int mostLinesOfAnOpenEntry = 99'800;

// The phrases end in a blank because addFooter puts the date right behind them. Without a journal
// the phrase is empty and the footer holds the date alone.
QString footerPhrase(const EntryHeader& header)
{
    switch (header.journal) {
    case Journal::General:
        return "Por las cuotas sociales al ";
    case Journal::Cash:
        return "Por los Movimientos de Caja al ";
    case Journal::Sales:
        return "Por las Ventas al ";
    case Journal::Purchases:
        return header.kind == EntryKind::Purchases ? "Por las Compras al " : "Por los Movimientos de Mercaderias al ";
    case Journal::CostOfSales:
        return "Por los Costos de Ventas al ";
    case Journal::None:
        break;
    }
    return {};
}

// Only an "R" in the preferences gives merged lines. Any other value, and any journal besides
// sales and purchases, gives detailed ones.
EntryForm preferredForm(Context& ctx, const EntryHeader& header)
{
    const auto read = [&ctx](const Column<int>& key, const Column<QString>& form) {
        return ctx.db.find({key(preferencesRow)}, {form})[form] == u"R" ? EntryForm::Merged : EntryForm::Detailed;
    };
    if (header.journal == Journal::Sales)
        return read(PREFVE::PrefCod, PREFVE::PrefAsient);
    if (header.journal != Journal::Purchases)
        return EntryForm::Detailed;
    return header.kind == EntryKind::Purchases ? read(PREFCO::CPrefCod, PREFCO::CPrefAsien)
                                               : read(SPRF::SPrfCod, SPRF::SPrfAsient);
}

bool takesAnEntryEach(Context& ctx, Journal journal)
{
    return journal == Journal::Purchases && peskwynd(ctx) && !pesbrivo(ctx);
}

/// The lowest-numbered one.
std::optional<int> findOpen(Context& ctx, const EntryHeader& header)
{
    const Rows entries =
        ctx.db.all("SELECT Tipo_diari, Fecha_asie, Nro_asient, CSucuCod, UsuaCod, Asto_actua, Cult_numer, NroAsAn"
                   " FROM CABAST WHERE Tipo_diari = ? AND Fecha_asie = ?"
                   " ORDER BY Tipo_diari, Fecha_asie, Nro_asient",
                   {header.journal, header.date});
    // The rows come in ascending number, so the first that agrees is the lowest.
    for (const Row& entry : entries) {
        const bool agrees = entry[CABAST::CSucuCod] == header.branch && entry[CABAST::UsuaCod] == header.user
                            && entry[CABAST::Asto_actua] == letterOf(header.kind);
        // An entry whose last line is 99,800 is still taken and one at 99,801 is not. The limit is
        // tested only here, before a document joins, which leaves that document 199 more numbers
        // up to 99,999.
        if (agrees && entry[CABAST::Cult_numer] <= mostLinesOfAnOpenEntry && entry[CABAST::NroAsAn] <= 0)
            return entry[CABAST::Nro_asient];
    }
    return std::nullopt;
}

/// Every program draws from this one row, so it is let go at once.
std::optional<int> drawNumber(Context& ctx)
{
    const ColumnValues key{NUMAST::Num_asto(counterRow)};
    // The row stays locked from this read to the commit, so two programs cannot draw the same
    // number.
    const Row counter = ctx.db.findForUpdate(key, {NUMAST::Ult_asto});
    const int number = counter[NUMAST::Ult_asto] + 1;
    // A missing counter row, a failed update or a failed commit all give no number, which ends the
    // loop in openNew.
    const bool drawn = counter && ctx.db.update({NUMAST::Ult_asto(number)}, key) && ctx.db.commit() == DataStatus::Ok;
    return drawn ? std::optional(number) : std::nullopt;
}

/// A footer that was left behind under that number does as well.
bool addFooter(Context& ctx, int number, const EntryHeader& header)
{
    const Outcome written =
        ctx.db.insert(PIEAST::table, {PIEAST::Nro_asient(number), PIEAST::Pie_asient(footerLine),
                                      PIEAST::Pie_concep(footerPhrase(header) + header.date.toText())});
    return written || written.status == DataStatus::Duplicate;
}

int openNew(Context& ctx, const EntryHeader& header)
{
    // Each round uses up one number. With the counter at 41 and entries 42 and 43 already there,
    // the loop passes over both and opens 44.
    while (const auto number = drawNumber(ctx)) {
        const DataStatus status = pgencab(ctx, *number, header);
        // A counter that has fallen behind hands out the numbers of other people's entries.
        if (status == DataStatus::Duplicate)
            continue;
        if (status == DataStatus::Ok && addFooter(ctx, *number, header))
            return *number;
        // Drops a header that was written without its footer; the drawn number stays used.
        ctx.db.rollback();
        break;
    }
    return 0;
}

} // namespace

OpenEntry pcassis(Context& ctx, EntryHeader header, int fallback)
{
    if (header.user == 0)
        header.user = pgetusua(ctx).code;
    if (header.user == 0)
        header.user = fallbackUser;

    OpenEntry entry{.form = preferredForm(ctx, header), .user = header.user};
    // With an entry for each call, the number stays 0 here, so the caller's fallback is passed
    // over too and a new entry is opened.
    if (!takesAnEntryEach(ctx, header.journal))
        entry.number = findOpen(ctx, header).value_or(fallback);
    if (entry.number == 0)
        entry.number = openNew(ctx, header);
    ctx.db.commit();
    return entry;
}

DataStatus pgencab(Context& ctx, int number, const EntryHeader& header)
{
    // UltPie already names the footer line that addFooter writes next, so the two rows belong in
    // one transaction.
    const ColumnValues row{CABAST::Nro_asient(number),
                           CABAST::Fecha_asie(header.date),
                           CABAST::Tipo_diari(header.journal),
                           CABAST::UltPie(footerLine),
                           CABAST::UsuaCod(header.user),
                           CABAST::CSucuCod(header.branch),
                           CABAST::Asto_actua(letterOf(header.kind))};
    return ctx.db.insert(CABAST::table, row).status;
}

} // namespace telvoran
