#pragma once

#include "labels/label.h"

#include <QSizeF>

class QPainter;

namespace telvoran {

/// Of every label, in points: two inches by one.
inline constexpr QSizeF labelSize(144, 72);

/// The price label, with its cash price and its instalments, zeros included.
void drawPriceLabel(QPainter& page, const Label& label);

/// The one layout of the gondola, supermarket and marked-price labels. It leaves out what is 0 or
/// blank, and gives the room of a missing bar code to the price.
void drawPlainLabel(QPainter& page, const Label& label);

} // namespace telvoran
