#pragma once

#include "platform/context.h"

// A product's alternate code, its further codes kept as bar codes, and the name of its supplier.

namespace telvoran {

/// The first product other than this one, and other than code 0, whose alternate code is that code;
/// 0 for none or for a blank code.
qint64 alternativeCodeHolder(Context& ctx, qint64 product, const QString& alternativeCode);

/// `ppexisalter`: the other product that holds the alternate code, or 0.
inline qint64 ppexisalter(Context& ctx, const QString& alternativeCode, qint64 product)
{
    return alternativeCodeHolder(ctx, product, alternativeCode);
}

/// `pexistelote`: a product that keeps the code as a bar code, or 0; of several, any one.
qint64 pexistelote(Context& ctx, const QString& code);

/// `parchivar`: files the product's stored alternate code as one of its bar codes and blanks it, in
/// the database and in `alternativeCode`, and commits. The code passed is not the one filed: only
/// what is stored is. A product without a row, or with a blank code, changes nothing, and the commit
/// still comes.
void parchivar(Context& ctx, qint64 product, QString& alternativeCode);

/// The one argument of `borrarbar.bat` for a deleted bar code: the product's digits, led by zeros to
/// 13, then the code without its blanks, followed by "@" to 15.
QString deletedBarcodeArgument(qint64 product, const QString& barcode);

/// Whether the command processor, which alone runs a batch file on Windows, reads nothing in the text
/// but the text itself.
bool passesCommandProcessor(const QString& argument);

/// `pborrarbar`: starts the installation's `borrarbar.bat` of the working folder for a deleted bar
/// code, and does not wait. Where only the command processor can run it, a code that holds one of its
/// special characters starts nothing. Nothing is told of a batch file that is missing or fails.
void pborrarbar(Context& ctx, qint64 product, const QString& barcode);

/// `pgetprovnom`: the `Nom_acreed` of the product's own supplier; empty when the product, its supplier
/// number or that supplier's row is missing.
QString pgetprovnom(Context& ctx, qint64 product);

} // namespace telvoran
