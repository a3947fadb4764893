/*
 * Keeps a report's definition and its work cursor, and writes an open table file back whenever the
 * cursor is replaced. Fields are declared through `xnewatt`, which extends the field list and the
 * presentation list together, so one index serves both. The cursor is swapped in `replaceCursor`,
 * which saves first; only opening a table file sets the cursor directly, after `xuse` has closed
 * the old one. While `m_file` is set a cursor is therefore open too.
 */
#include "library/reports/report.h"

#include "library/reports/dbase.h"
#include "platform/values/text.h"

namespace telvoran {

namespace {

// Two decimals give "#,##0.00", zero or fewer "#,##0", and none stated a plain "0".
QString numberFormatOf(std::optional<int> decimals)
{
    if (!decimals)
        return "0";
    return *decimals > 0 ? "#,##0." + QString(*decimals, u'0') : "#,##0";
}

} // namespace

void Report::xbegin(bool valueMode, TotalsPosition totals)
{
    // Assigning the whole struct also empties the texts, the fields and their presentation.
    m_definition = {valueMode, totals};
}

void Report::xcommentOnCell(const QString& text, int row, int column)
{
    m_definition.cellComment = text;
    m_definition.cellCommentAt = {std::max(row, 1), std::max(column, 1)};
}

void Report::xnewatt(const QString& name, TypeLetter type, int width, std::optional<int> decimals,
                     std::optional<Summary> total, bool freezes)
{
    m_definition.fields.push_back({name, type, width, decimals.value_or(0)});
    m_definition.presentation.push_back({total, freezes, type == TypeLetter::Number ? numberFormatOf(decimals) : ""});
}

void Report::xaddatt(const QString& name, TypeLetter type, int width, std::optional<int> decimals,
                     std::optional<Summary> total, bool freezes)
{
    // This comes first because `micursor` throws when no cursor is open, and the definition is
    // then still unchanged.
    micursor().addField({name, type, width, decimals.value_or(0)});
    xnewatt(name, type, width, decimals, total, freezes);
}

void Report::xend()
{
    if (!m_definition.fields.empty())
        replaceCursor(Cursor(m_definition.fields));
}

void Report::use(Cursor cursor)
{
    // The fields are added to those already declared, and must be read before the cursor is moved
    // away.
    for (const CursorField& field : cursor.fields())
        xnewatt(field.name, field.type, field.width, field.decimals);
    replaceCursor(std::move(cursor));
}

bool Report::xuse()
{
    const bool saved = replaceCursor({});
    m_definition = {};
    m_pivotTables.clear();
    return saved;
}

bool Report::xuse(const QString& tableFile, Context& ctx)
{
    // Closing first lets the same file be opened again with the changes just saved.
    const bool saved = xuse();
    auto opened = openTableFile(tableFile, ctx.clock.now());
    auto* table = std::get_if<TableInPlace>(&opened);
    if (!table) {
        ctx.op.errorBox("No se pudo abrir la tabla " + trimBlanks(tableFile)
                        + refusalText(std::get<InPlaceRefusal>(opened)));
        return false;
    }
    // The records are copied out before the table is moved into `m_file`. The context is kept by
    // pointer, so it must outlive the open file, even into the destructor.
    m_cursor = table->asRead;
    m_file = OpenFile{tableFile, std::move(*table), &ctx};
    // False here means that the earlier file was not saved; the new one is open all the same.
    return saved;
}

bool Report::xDBFtoCursor(const QString& tableFile, DateTime now,
                          const std::function<bool(const Cursor::Fields&)>& condition, bool structureOnly)
{
    const auto read = readTableFile(tableFile, now);
    const auto* table = std::get_if<Cursor>(&read);
    if (!table)
        return false;
    try {
        // `structureOnly` wins over a condition. Unlike `use`, this declares no fields in the
        // definition.
        return replaceCursor(structureOnly ? Cursor(table->fields()) : condition ? table->where(condition) : *table);
    } catch (const std::exception&) {
        return false; // the condition does not fit this table
    }
}

bool Report::replaceCursor(std::optional<Cursor> cursor)
{
    std::optional<TableNotUpdated> failure;
    // The save has to run while `m_cursor` still holds the old records.
    if (m_file)
        failure = updateTableFile(m_file->table, micursor(), m_file->ctx->clock.today());
    if (failure) {
        const QString why = failure->failure == TableFailure::DoesNotFit ? ": los datos no caben en sus campos"
                                                                         : reasonText(failure->why);
        m_file->ctx->op.errorBox("No se pudo guardar la tabla " + m_file->path + why + ". La tabla quedó como estaba.");
    }
    // After a failed save the file is closed and the cursor replaced just the same, so the old
    // records are gone.
    m_file.reset();
    m_cursor = std::move(cursor);
    return !failure;
}

} // namespace telvoran
