#include "library/reports/export_files.h"

#include "library/basics.h"
#include "library/code_pages.h"
#include "library/files.h"
#include "library/reports/dbase.h"
#include "library/reports/old_spreadsheets.h"
#include "platform/os/desktop.h"
#include "platform/values/text.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <map>

namespace telvoran {

namespace {

using CellText = std::function<QString(const AnyValue&, const CursorField&)>;

QStringList recordLines(const Cursor& cursor, const QString& separator, const CellText& cellText)
{
    QStringList lines;
    for (const Cursor::Record& record : cursor.records()) {
        QStringList cells;
        for (const CursorField& field : cursor.fields())
            cells << cellText(record[cells.size()], field);
        lines << cells.join(separator);
    }
    return lines;
}

QByteArray textFile(const QStringList& lines)
{
    return lines.isEmpty() ? QByteArray() : toWindows1252(lines.join(u"\r\n") + "\r\n");
}

QString quotedCell(const AnyValue& value, const CursorField& field)
{
    QString text = plainText(value, field);
    const bool needsQuotes = field.type == TypeLetter::Text || text.isEmpty() || text.contains(u' ');
    return needsQuotes ? u'"' + text.replace(u'"', "\"\"") + u'"' : text;
}

QString inColumn(const QString& text, const CursorField& field, int width)
{
    return field.type == TypeLetter::Number ? padLeft(text, width) : fit(text, width);
}

QString fullWidthCell(const AnyValue& value, const CursorField& field)
{
    if (const auto* number = std::get_if<Decimal>(&value))
        return formatNumber(*number, field.width, field.decimals);
    // As wide as the column once it is in the code page.
    return fit(composed(plainText(value, field)), plainWidth(field));
}

std::optional<QByteArray> fullWidthBytes(const Cursor& cursor)
{
    if (!numbersFitTheirFields(cursor))
        return std::nullopt;
    return textFile(recordLines(cursor, {}, fullWidthCell));
}

/// The bytes of a file, or why there are none.
using FileBytes = std::function<std::variant<QByteArray, TableFailure>(const Cursor&)>;

FileBytes writerOf(const QString& format, Date today)
{
    using Writer = std::optional<QByteArray> (*)(const Cursor&);
    const auto fitting = [](Writer writer) {
        return [writer](const Cursor& cursor) -> std::variant<QByteArray, TableFailure> {
            auto bytes = writer(cursor);
            if (!bytes)
                return TableFailure::DoesNotFit;
            return std::move(*bytes);
        };
    };
    const auto text = [](const QString& separator, const CellText& cellText) {
        return [=](const Cursor& cursor) -> std::variant<QByteArray, TableFailure> {
            return textFile(recordLines(cursor, separator, cellText));
        };
    };
    std::map<QString, FileBytes> writers{
        {"TXT", text("\t", quotedCell)},
        {"TXB", text(" ", quotedCell)},
        {"DAT", fitting(fullWidthBytes)},
        {"DBF", [today](const Cursor& cursor) { return tableFileBytes(cursor, today); }},
        {"XLS", fitting(excel2Bytes)},
        {"XL5", fitting(excel5Bytes)},
        {"WK1", fitting(lotus2Bytes)},
        {"WKS", fitting(lotus1Bytes)},
    };
    return writers[format];
}

} // namespace

bool exportToFile(Context& ctx, const Cursor& cursor, const QString& file, const QString& format)
{
    Operator& op = ctx.op;
    const FileBytes writer = writerOf(format, ctx.clock.today());
    if (!writer) {
        op.errorBox("Formato de exportación desconocido: " + format);
        return false;
    }
    const auto made = writer(cursor);
    const auto* bytes = std::get_if<QByteArray>(&made);
    if (!bytes && std::get<TableFailure>(made) == TableFailure::DoesNotFit)
        op.errorBox("Los datos no caben en el formato " + format + ". Elija otro formato.");
    else if (!bytes || !writeFile(realPath(file), *bytes))
        op.errorBox("No se pudo escribir el archivo " + file);
    else
        return true;
    return false;
}

QStringList listingLines(const Cursor& cursor)
{
    const auto widthOf = [](const CursorField& field) {
        return std::max(plainWidth(field), static_cast<int>(field.name.size()));
    };
    QStringList names;
    for (const CursorField& field : cursor.fields())
        names << inColumn(field.name, field, widthOf(field));
    return QStringList{names.join(u"  ")}
           + recordLines(cursor, "  ", [&](const AnyValue& value, const CursorField& field) {
                 return inColumn(plainText(value, field), field, widthOf(field));
             });
}

QString xgetFullName(const QString& name, const QString& extension)
{
    const QString full = trimBlanks(name).toUpper();
    const QString ending = u'.' + trimBlanks(extension).toUpper();
    return full.size() > 3 && full.right(4) == ending ? full : full + ending;
}

QString xrtf2pdf(Operator& op, const QString& file)
{
    const auto source = ChkParms(trimBlanks(file).toLower());
    if (!source)
        return {};
    const QString office = officeProgram();
    if (office.isEmpty()) {
        op.errorBox("No se puede convertir a PDF: LibreOffice no está instalado.");
        return {};
    }

    // With a profile of its own, it does not hand the job to a copy that the user has open.
    const QTemporaryDir scratch;
    QProcess converter;
    converter.start(office, {"-env:UserInstallation=" + QUrl::fromLocalFile(scratch.filePath("profile")).toString(),
                             "--headless", "--convert-to", "pdf", "--outdir", scratch.path(), *source});
    constexpr int patienceInMilliseconds = 180'000;
    converter.waitForFinished(patienceInMilliseconds);

    const QString name = QFileInfo(*source).completeBaseName() + ".pdf";
    const QString pdf = getTempDir() + name.toLower();
    return copyfile(scratch.filePath(name), pdf) ? pdf : QString();
}

} // namespace telvoran
