/*
 * Prints one label on a chosen printer, or shows it in a preview. prepare lets the caller's
 * PrinterChoice pick the device, then sets up a borderless page of exactly labelSize. The three
 * printed labels share printPlain and differ in which fields of Label they hand it, since the
 * layout skips what is zero or blank.
 */
#include "labels/label_outputs.h"

#include "labels/label_layout.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace telvoran {

namespace {

constexpr const char* labelForm = "ETIQUETAMARCADO";
constexpr const char* noPrinterMessage = "No se pudo abrir la impresora de etiquetas";

bool prepare(Context& ctx, QPrinter& printer, const PrinterChoice& choose, const QString& documentName)
{
    if (!choose(ctx, printer))
        return false;
    printer.setDocName(documentName);
    printer.setCopyCount(1);
    // Full-page mode comes before the zero margins: in standard mode Qt may refuse margins below
    // the printer's own minimum.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(labelSize, QPageSize::Point, {}, QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins({});
    return true;
}

/// Qt stands in for a desktop without printers with one that writes a PDF to nowhere.
bool leadsSomewhere(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat || !printer.outputFileName().isEmpty();
}

void printPlain(Context& ctx, const Label& label, const PrinterChoice& choose, const QString& documentName)
{
    QPrinter printer(QPrinter::HighResolution);
    QPainter page;
    // The order matters: the device is chosen and checked before begin() starts a job on it.
    if (prepare(ctx, printer, choose, documentName) && leadsSomewhere(printer) && page.begin(&printer))
        drawPlainLabel(page, label);
    else
        ctx.op.status(noPrinterMessage);
}

} // namespace

bool chooseLabelPrinter(Context& ctx, QPrinter& printer)
{
    QString name = qEnvironmentVariable(labelForm);
    if (name.isEmpty())
        name = ctx.settings.text(labelForm, {});
    // No name leaves the printer as it was constructed, on the default device.
    if (name.isEmpty())
        return true;
    if (QPrinterInfo::printerInfo(name).isNull())
        return false;
    printer.setPrinterName(name);
    return true;
}

void retiquetagondola(Context& ctx, const Label& label, const PrinterChoice& choose)
{
    // Without alternativeCode the layout has no bar code to draw and sets the price large across
    // the label.
    const Label shelf{.product = label.product, .description = label.description, .cashPrice = label.cashPrice};
    printPlain(ctx, shelf, choose, "Etiqueta de Góndola");
}

void retiquetasuper(Context& ctx, const Label& label, const PrinterChoice& choose)
{
    const Label unpriced{label.product, label.alternativeCode, label.description, label.family};
    printPlain(ctx, unpriced, choose, "Etiqueta de Supermercado");
}

void retiquetamarcado(Context& ctx, const Label& label, const PrinterChoice& choose)
{
    printPlain(ctx, label, choose, "Etiqueta de Marcado");
}

void retiqprecscr(Context& ctx, const Label& label, const PrinterChoice& choose)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!prepare(ctx, printer, choose, "Etiqueta con Precio SCR"))
        return ctx.op.status(noPrinterMessage);

    ctx.op.status("Imprimiendo...");
    QPrintPreviewDialog viewer(&printer, QApplication::activeModalWidget());
    viewer.setWindowTitle(printer.docName());
    viewer.setWindowState(Qt::WindowMaximized);
    // The signal comes each time the preview needs its pages, so the label is drawn anew for each
    // target. The reference to it holds because exec() returns before this function does.
    QObject::connect(&viewer, &QPrintPreviewDialog::paintRequested, [&label](QPrinter* target) {
        if (QPainter page; page.begin(target))
            drawPriceLabel(page, label);
    });
    viewer.exec();
    ctx.op.status({});
}

} // namespace telvoran
