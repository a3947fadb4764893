#include "library/controls/cursor_windows.h"

#include "library/controls/printing.h"
#include "library/reports/export_files.h"
#include "library/reports/spreadsheet.h"
#include "platform/values/date.h"
#include "platform/values/text.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace telvoran {

namespace {

constexpr const char* usualFileTypes =
    "Microsoft Excel worksheet:XLS;Lotus 1-2-3 revision 2.x spreadsheet:WK1;Lotus 1-2-3 spreadsheet:WKS;"
    "Texto delimitado por tabulaciones:TXT;DBF (dBASE):DBF";

class CursorModel final : public QAbstractTableModel {
public:
    explicit CursorModel(const Cursor& cursor) : m_fields(cursor.fields()), m_records(cursor.records()) {}

    [[nodiscard]] int rowCount(const QModelIndex&) const override { return static_cast<int>(m_records.size()); }
    [[nodiscard]] int columnCount(const QModelIndex&) const override { return static_cast<int>(m_fields.size()); }

    [[nodiscard]] QVariant data(const QModelIndex& cell, int role) const override
    {
        const CursorField& field = m_fields[cell.column()];
        if (role == Qt::TextAlignmentRole && field.type == TypeLetter::Number)
            return (Qt::AlignRight | Qt::AlignVCenter).toInt();
        return role == Qt::DisplayRole ? plainText(m_records[cell.row()][cell.column()], field) : QVariant();
    }

    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? m_fields[section].name : QVariant();
    }

private:
    std::vector<CursorField> m_fields;
    std::vector<Cursor::Record> m_records;
};

/// Qt's chooser writes the dates of the files in the workstation's language, which need not be Spanish.
class SpanishFileDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    [[nodiscard]] QVariant data(const QModelIndex& cell, int role) const override
    {
        constexpr int dateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || cell.column() != dateColumn)
            return QIdentityProxyModel::data(cell, role);
        const QDateTime modified = files->lastModified(mapToSource(cell));
        return Date(modified.date()).toText() + u' ' + modified.time().toString("HH:mm");
    }
};

void printListing(Operator& op, const Cursor& cursor)
{
    TextPrinter printer;
    if (printer.choosePrinter() && !printer.print(listingLines(cursor), true))
        op.errorBox("No se pudo imprimir el listado.");
}

} // namespace

std::optional<std::size_t> browse(const Cursor& cursor, const QString& title, bool offersChoice)
{
    CursorModel model(cursor);
    QDialog window(QApplication::activeModalWidget(),
                   Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(title);
    window.resize(720, 440);

    auto* table = new QTableView;
    table->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table->setModel(&model);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    table->selectRow(0);
    (new QVBoxLayout(&window))->addWidget(table);
    if (offersChoice)
        QObject::connect(table, &QTableView::activated, &window, &QDialog::accept);

    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return table->currentIndex().row();
}

void xbrowse(Context& ctx, PassThrough* xhandler, const QString& table)
{
    const auto rows = readTable(xhandler, table, ctx.clock.now());
    if (const auto* refusal = std::get_if<InPlaceRefusal>(&rows))
        ctx.op.errorBox("No se pudo abrir la tabla " + trimBlanks(table) + refusalText(*refusal));
    else
        browse(std::get<Cursor>(rows), trimBlanks(table));
}

void xexport(Context& ctx, const Report& report, const QString& file, const QString& format, const QString& fieldList)
{
    const QString code = isBlank(format) ? "XL5" : trimBlanks(format).toUpper();
    if (code == u"MSE")
        toExcel(ctx, report, file);
    else if (code == u"PRN")
        printListing(ctx.op, report.micursor().projected(fieldList));
    else if (code == u"SCR")
        browse(report.micursor().projected(fieldList), "Reporte");
    else
        exportToFile(ctx, report.micursor().projected(fieldList), file, code);
}

QString xgetFile(const QString& fileTypes)
{
    QStringList filters;
    for (const QString& type : (isBlank(fileTypes) ? usualFileTypes : fileTypes).split(u';'))
        filters << type.section(u':', 0, 0) + " (*." + type.section(u':', 1) + ")";

    QFileDialog chooser(QApplication::activeModalWidget(), "Seleccionar archivo");
    chooser.setProxyModel(new SpanishFileDates(&chooser));
    chooser.setNameFilters(filters);
    chooser.setLabelText(QFileDialog::FileName, "Archivo");
    chooser.setLabelText(QFileDialog::FileType, "Archivos de tipo");
    chooser.setLabelText(QFileDialog::Accept, "Seleccionar");
    return chooser.exec() == QDialog::Accepted ? chooser.selectedFiles().value(0) : QString();
}

} // namespace telvoran
