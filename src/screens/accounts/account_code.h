#pragma once

#include "platform/context.h"

// An account code has nine digits in five levels: chapter, sub-chapter, rubro, sub-rubro and account,
// as in 1,2,34,56,789. A code's own level is the last that is not zero.

namespace telvoran {

/// The first chapter, and the unit of that level.
inline constexpr int lowestAccountCode = 100'000'000;

/// The level that an account lacks above it.
enum class MissingParent { None = 0, SubRubro = 1, Rubro = 2, SubChapter = 3, Chapter = 4 };

/// Looks for an account's parent, one level up and no further. A chapter needs none.
MissingParent pctrlrub(Context& ctx, int code);

} // namespace telvoran
