#pragma once

#include "einvoice/issuing/sales_document.h"

#include <variant>

// The values that the tax authority's certification test set prescribes for certain CFE types and
// numbers. They apply only while the installation works with the authority's test or certification
// services: a real document is filled from its own data.

namespace telvoran {

/// An earlier CFE.
struct ReferredCfe {
    int cfeType = 0;
    int number = 0;
    QString series = QStringLiteral("A");
};

/// `ModVenta`
enum class SaleMode { None = 0, General = 1, Consignment = 2 };

/// `ViaTransp`
enum class Transport { Sea = 1, Air = 2, Land = 3, NotApplicable = 8 };

/// What the format takes for a text that it requires and that we do not have.
inline constexpr QLatin1String notApplicable{"N/A"};

namespace fixed {

/// A document of that class is on credit, whatever its instalments.
struct OnCredit {
    CfeClass cfeClass;
};

/// The terms of an export that no export folder gives.
struct ExportSale {
    QString clause = notApplicable;
    SaleMode mode = SaleMode::None;
    Transport transport = Transport::NotApplicable;
};

/// The name of every item but a discount.
struct ItemName {
    QString name;
};

/// What a note without a comment refers to, whatever document it affects.
struct NoteRefersTo {
    ReferredCfe cfe;
};

/// What a debit note refers to that has neither a comment nor an affected document.
struct BareDebitNoteRefersTo {
    ReferredCfe cfe;
};

/// What the document refers to in any case.
struct References {
    std::vector<ReferredCfe> cfes;
};

using Value = std::variant<OnCredit, ExportSale, ItemName, NoteRefersTo, BareDebitNoteRefersTo, References>;

/// The values for a document's type and number, in the order of the table.
std::vector<Value> valuesFor(const SalesDocument& document);

/// Whether the test set has any value for a CFE type and number, whether or not the installation certifies.
bool hasValuesFor(int cfeType, int number);

/// The first of them that is a `T`.
template <typename T>
std::optional<T> valueFor(const SalesDocument& document)
{
    for (const Value& value : valuesFor(document)) {
        if (const T* wanted = std::get_if<T>(&value))
            return *wanted;
    }
    return std::nullopt;
}

} // namespace fixed

} // namespace telvoran
