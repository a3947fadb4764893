#pragma once

#include <QString>

#include <vector>

namespace telvoran {

/// A linear symbol, in modules: the width of its narrowest bar.
struct BarCode {
    /// From the first bar to the last; true is dark. None for a text that has no such symbol.
    std::vector<bool> modules{};
    /// The blank modules that a reader needs on either side.
    int quietZone = 0;
    /// What a reader gives.
    QString text{};
};

/// The EAN-13 symbol of 12 digits, to which it adds the check digit.
BarCode xean13(const QString& digits);

/// The Code 39 symbol of a text of digits, capitals, blanks and "-.$/+%".
BarCode code39(const QString& text);

} // namespace telvoran
