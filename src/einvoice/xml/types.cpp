/*
 * Turns the entries of `_sdtdata.inc` into two methods per `Type`: one gives its XML namespace,
 * the other, `rows`, pairs element names with members. The macros must be defined before the
 * include that expands them. `xsdt::FromNode` walks these rows to fill an object from a parsed
 * file.
 */
#include "einvoice/xml/types.h"

#include "einvoice/xml/namespaces.h"

namespace telvoran {
inline namespace sdt {

namespace {

constexpr QLatin1String Cfe = cfeNamespace;
constexpr QLatin1String WebService = webServiceNamespace;
constexpr QLatin1String XmlSignature = xmlSignatureNamespace;
constexpr QLatin1String XmlEncryption = xmlEncryptionNamespace;
constexpr QLatin1String Own{"Telvoran"};
constexpr QLatin1String Unqualified;

} // namespace

// clang-format off
// NOLINTBEGIN(bugprone-macro-parentheses)
#define Type(space, name, element)                           \
    QLatin1String name::_xmlnspace() const { return space; } \
    SdtRows name::rows() { return {
#define End }; }
#define Same(name, element, other)
// A row points into the object whose `rows` was called, so it is valid only while that object
// stays in place. The pointer's type chooses the reader's `read` overload.
#define ROW(member, element, form)           SdtRow{QLatin1String(element), &member, SdtRow::Form::form},
#define Text(member, element)                ROW(member, element, Element)
#define Number(member, element)              ROW(member, element, Element)
#define Required(member, element)            ROW(member, element, Required)
#define Nested(member, element, type)        ROW(member, element, Element)
#define Items(member, item, type)            ROW(member, item, Element)
// Only the wrapper's name goes into the row; the reader takes the item's from the member's
// `_xmlname`.
#define Wrapped(member, wrapper, item, type) ROW(member, wrapper, Wrapped)
#define Texts(member, item)                  ROW(member, item, Element)
#define Version()                            ROW(version, "version", Attribute)
#define Signature()                          ROW(signature, "Signature", ReadOnly)
// NOLINTEND(bugprone-macro-parentheses)
// clang-format on

#include "einvoice/xml/_sdtdata.inc"

} // namespace sdt
} // namespace telvoran
