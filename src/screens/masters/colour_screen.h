#pragma once

#include "forms/screen/screen_definition.h"

namespace telvoran {

/// The colour code that asks `tcolor` for a new colour. It comes back if one was stored.
inline constexpr int newColour = -1;
/// What comes back in its place when the screen is left without a transaction.
inline constexpr int noNewColour = -2;

/// One transaction on one colour. The arguments are its code, where any negative one stands for the
/// next free code, and the mode; the screen hands both back.
ScreenDefinition tcolor(Arguments& arguments);

/// The code for a new colour: the highest plus 1, and past 9999 the lowest free one. It reserves
/// nothing, and gives nothing when every code is taken.
std::optional<int> psumcolor(Context& ctx);

} // namespace telvoran
