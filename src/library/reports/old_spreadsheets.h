#pragma once

#include "library/reports/cursor.h"

// A cursor in the spreadsheet formats of the 1980s and 1990s: a row of field names, then the
// records. Each gives nothing for more rows or columns than its format holds.

namespace telvoran {

/// An Excel 2 worksheet, of up to 16,384 rows.
std::optional<QByteArray> excel2Bytes(const Cursor& cursor);

/// An Excel 5 workbook, of up to 16,384 rows.
std::optional<QByteArray> excel5Bytes(const Cursor& cursor);

/// A Lotus 1-2-3 worksheet of release 1A (WKS), of up to 2,048 rows.
std::optional<QByteArray> lotus1Bytes(const Cursor& cursor);

/// A Lotus 1-2-3 worksheet of release 2 (WK1), of up to 8,192 rows.
std::optional<QByteArray> lotus2Bytes(const Cursor& cursor);

} // namespace telvoran
