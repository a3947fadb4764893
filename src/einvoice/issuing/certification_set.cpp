/*
 * Looks up, by CFE type and number, the values that a fixed table prescribes for a document. Each
 * entry of the table joins some types, an inclusive range of numbers and one value, and a document
 * collects the values of all the entries that hold it. valueFor in the header then takes the first
 * value of the wanted kind, so the order of the entries is part of the result.
 */
#include "einvoice/issuing/certification_set.h"

#include <algorithm>
#include <limits>

namespace telvoran::fixed {

namespace {

// Both ends belong to the range. The constructors are not explicit, which lets an entry give a
// bare number: 2 becomes 2 to 2.
struct Numbers {
    constexpr Numbers(int only) : first(only), last(only) {}
    constexpr Numbers(int from, int to) : first(from), last(to) {}

    int first;
    int last;
};

constexpr Numbers any{0, std::numeric_limits<int>::max()};

struct Entry {
    std::vector<int> cfeTypes;
    Numbers numbers;
    Value value;
};

// Where entries of one kind overlap, the narrower has to stand first. CFE 121 number 2 is in both
// the Air entry and the {0, 100} Sea entry, and valueFor gives Air; number 4 gives Sea.
const std::vector<Entry>& certificationSet()
{
    using enum SaleMode;
    using enum Transport;
    // clang-format off
    static const std::vector<Entry> entries{
        {{101, 131},      2,        OnCredit{CfeClass::Ticket}},
        {{102, 132},      1,        OnCredit{CfeClass::Ticket}},
        {{111, 141, 121}, 2,        OnCredit{CfeClass::Invoice}},
        {{112, 142},      1,        OnCredit{CfeClass::Invoice}},
        {{211},           952001,   OnCredit{CfeClass::Invoice}},
        {{221},           954001,   OnCredit{CfeClass::Invoice}},
        {{241},           957001,   OnCredit{CfeClass::Invoice}},

        {{121, 221},      2,        ExportSale{"FOB", General, Air}},
        {{121, 221},      3,        ExportSale{"FOB", General, Land}},
        {{121, 221},      {0, 100}, ExportSale{"FOB", General, Sea}},
        {{121, 221},      954001,   ExportSale{"FOB", General, Sea}},
        {{122},           1,        ExportSale{"FOB", General, Sea}},
        {{122, 123},      {1, 2},   ExportSale{"FOB", None, NotApplicable}},
        {{124, 224},      1,        ExportSale{"FOB", General, Air}},
        {{124, 224},      2,        ExportSale{"FOB", General, Sea}},
        {{124, 224},      955001,   ExportSale{"CIF", Consignment, Air}},

        {{122},           2,        ItemName{"Dto.pago adelantado"}},

        {{132},           1,        NoteRefersTo{{131, 1}}},
        {{142},           1,        NoteRefersTo{{111, 2}}},

        {{133},           1,        BareDebitNoteRefersTo{{131, 3}}},
        {{103},           any,      BareDebitNoteRefersTo{{101, 4}}},
        {{113, 143},      any,      BareDebitNoteRefersTo{{111, 4}}},

        {{121},           2,        References{{{124, 1}}}},
        {{121},           4,        References{{{124, 2}}}},
        {{122},           any,      References{{{121, 1}}}},
        {{123},           any,      References{{{121, 3}}}},
        {{182, 282},      1,        References{{{111, 25}, {111, 30}}}},
        {{182, 282},      2,        References{{{111, 45}}}},
        {{182, 282},      3,        References{{{111, 90}}}},
        {{182, 282},      4,        References{{{101, 26}}}},
        {{182, 282},      953501,   References{{{111, 42}}}},
    };
    // clang-format on
    return entries;
}

} // namespace

namespace {

// A negative number is in no entry, not even in one with any, which starts at 0.
bool holds(const Entry& entry, int cfeType, int number)
{
    return entry.numbers.first <= number && number <= entry.numbers.last
           && std::ranges::count(entry.cfeTypes, cfeType) > 0;
}

} // namespace

// Empty for a document that is not for certification, so that valueFor finds nothing and its
// callers fall back on other data.
std::vector<Value> valuesFor(const SalesDocument& document)
{
    std::vector<Value> values;
    if (!document.forCertification)
        return values;
    for (const Entry& entry : certificationSet()) {
        if (holds(entry, document.cfeType, document.key.number))
            values.push_back(entry.value);
    }
    return values;
}

// It sees no document and so cannot look at forCertification: 101 number 2 gives true even where
// valuesFor returns nothing.
bool hasValuesFor(int cfeType, int number)
{
    return std::ranges::any_of(certificationSet(), [&](const Entry& entry) { return holds(entry, cfeType, number); });
}

} // namespace telvoran::fixed
