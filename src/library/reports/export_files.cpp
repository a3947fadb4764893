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

/// A cell in the code page of the text files, which a text file keeps apart from its neighbours, so
/// that an accent that begins it is not joined to the letter that ends the one before.
using CellBytes = std::function<QByteArray(const AnyValue&, const CursorField&)>;

QByteArray textFile(const Cursor& cursor, const QByteArray& separator, const CellBytes& cellBytes)
{
    QByteArray file;
    for (const Cursor::Record& record : cursor.records()) {
        for (std::size_t place = 0; place < record.size(); ++place)
            file += (place == 0 ? QByteArray() : separator) + cellBytes(record[place], cursor.fields()[place]);
        file += "\r\n";
    }
    return file;
}

QByteArray quotedCell(const AnyValue& value, const CursorField& field)
{
    QByteArray bytes = toWindows1252(plainText(value, field));
    const bool needsQuotes = field.type == TypeLetter::Text || bytes.isEmpty() || bytes.contains(' ');
    return needsQuotes ? '"' + bytes.replace('"', "\"\"") + '"' : bytes;
}

QByteArray fullWidthCell(const AnyValue& value, const CursorField& field)
{
    if (const auto* number = std::get_if<Decimal>(&value))
        return formatNumber(*number, field.width, field.decimals).toLatin1();
    // As wide as the column in the code page, where each character is a byte.
    return toWindows1252(plainText(value, field)).leftJustified(plainWidth(field), ' ', true);
}

std::optional<QByteArray> fullWidthBytes(const Cursor& cursor)
{
    if (!numbersFitTheirFields(cursor))
        return std::nullopt;
    return textFile(cursor, {}, fullWidthCell);
}

/// A cell of a printed listing, in its column. An accent that begins it, which would join the blank
/// before it, and a sign that ends it and would join the blank after it, such as the Arabic number sign,
/// are a "?" in their own place, as in the files.
QString inColumn(const QString& text, const CursorField& field, int width)
{
    QString cell = composed(text);
    if (!cell.isEmpty() && characterCount(u' ' + cell) == characterCount(cell))
        cell.replace(0, leftCharacters(cell, 1).size(), u'?');
    cell = field.type == TypeLetter::Number ? padLeftCharacters(cell, width) : fitCharacters(cell, width);
    if (!cell.isEmpty() && characterCount(cell + u' ') == characterCount(cell)) {
        const std::vector<qsizetype> ends = characterEnds(cell);
        const qsizetype last = ends.size() > 1 ? ends[ends.size() - 2] : 0;
        cell.replace(last, cell.size() - last, u'?');
    }
    return cell;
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
    const auto text = [](const QByteArray& separator, const CellBytes& cellBytes) {
        return [=](const Cursor& cursor) -> std::variant<QByteArray, TableFailure> {
            return textFile(cursor, separator, cellBytes);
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

/// The reason why the file was not written, to end a message to the operator.
QString notReplacedText(const NotReplaced& why)
{
    if (const auto* refusal = std::get_if<InPlaceRefusal>(&why))
        return refusalText(*refusal);
    return reasonText(std::get<WriteFailure>(why));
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
    if (!bytes && std::get<TableFailure>(made) == TableFailure::DoesNotFit) {
        op.errorBox("Los datos no caben en el formato " + format + ". Elija otro formato.");
        return false;
    }
    const auto failure = bytes ? replaceWhole(realPath(file), *bytes) : NotReplaced(WriteFailure::Other);
    if (failure)
        op.errorBox("No se pudo escribir el archivo " + file + notReplacedText(*failure));
    return !failure;
}

QStringList listingLines(const Cursor& cursor)
{
    const auto widthOf = [](const CursorField& field) {
        return std::max(plainWidth(field), static_cast<int>(characterCount(field.name)));
    };
    const auto line = [&](const auto& cellOf) {
        QStringList cells;
        for (const CursorField& field : cursor.fields())
            cells << inColumn(cellOf(cells.size(), field), field, widthOf(field));
        return cells.join(u"  ");
    };
    QStringList lines{line([](qsizetype, const CursorField& field) { return field.name; })};
    for (const Cursor::Record& record : cursor.records())
        lines << line([&record](qsizetype place, const CursorField& field) { return plainText(record[place], field); });
    return lines;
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
