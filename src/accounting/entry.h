#pragma once

#include "platform/values/text.h"

#include <QString>

// The coded values of accounting entries, which other programs read and write too.

namespace telvoran {

/// `Tipo_diari`
enum class Journal {
    None = 0,
    General = 1,     ///< "GEN"
    Cash = 2,        ///< "CYF"
    Sales = 3,       ///< "VEN"
    Purchases = 4,   ///< "COM"
    CostOfSales = 5, ///< "CDV"
};

/// `Asto_actua`, which keeps apart the entries of one journal and day. Other programs have more kinds.
enum class EntryKind : char16_t {
    Sales = u'V',
    CostOfSales = u'X',
    Purchases = u'M',
    KeepsRateDates = u'D', ///< its lines may have a rate date outside its month
};

/// `Debe_haber`
enum class Side : char16_t { Debit = u'D', Credit = u'H' };

constexpr Side opposite(Side side)
{
    return side == Side::Debit ? Side::Credit : Side::Debit;
}

/// A kind or a side as its column holds it.
template <typename Code>
QString letterOf(Code code)
{
    static_assert(std::is_same_v<std::underlying_type_t<Code>, char16_t>);
    return QChar(static_cast<char16_t>(code));
}

/// Whether an amount always gets a line of its own, or joins an equal line (the preferences' "R").
enum class EntryForm { Detailed, Merged };

/// Names a folder, or none.
struct FolderKey {
    QString type = blanks(4); ///< `CarpTipo`
    int number = 0;           ///< `CarpNro`
};

} // namespace telvoran
