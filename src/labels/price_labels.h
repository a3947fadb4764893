#pragma once

#include "labels/label_outputs.h"

namespace telvoran {

/// What is to be done, by the letter that the ERP's programs pass. Any other letter is `Marked`.
enum class LabelMode : char {
    /// Leaves a job for the labels daemon.
    Queue = 'D',
    /// One shelf label, whatever the product's format.
    Gondola = 'G',
    Screen = 'J',
    Marked = ' ',
};

/// The labels of one product, as a rule of a line of a purchase document.
struct LabelRequest {
    LabelMode mode = LabelMode::Marked;
    QString documentType{};
    int documentNumber = 0;
    int supplier = 0;
    qint64 product = 0;
    /// The quantity of the line, or 0.
    Decimal count{};
    /// Above 0, the number of labels of a product that is labelled with its price.
    Decimal requested{};
};

/// Prints a product's price labels, or queues them, and commits. A labelled product without an
/// alternative code is given one. Gives the count settled on, whose whole part was printed.
Decimal petiq9_2020(Context& ctx, const LabelRequest& request, const PrinterChoice& choose = chooseLabelPrinter);

} // namespace telvoran
