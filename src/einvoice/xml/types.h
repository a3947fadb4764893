#pragma once

#include "einvoice/xml/xsdt.h"

// The structured XML types: one struct for each entry of the catalogue, _sdtdata.inc.
//
//     dgi_CFEDefType cfe;
//     cfe.efact.encabezado.iddoc.nro = 1234;
//     cfe.efact.detalle.items.add().nomitem = "yerba";
//
// Texts are `QString`, numbers `Decimal`, repeated elements `sdtCollection`.

// The catalogue holds names as general as `Messages`, which must never meet another type at link time.
namespace telvoran {
inline namespace sdt {

// clang-format off
// NOLINTBEGIN(bugprone-macro-parentheses)
#define Type(space, name, element)                                                  \
    struct name : SdtType<name> {                                                   \
        name() : name(QLatin1String(element)) {}                                    \
        explicit name(QLatin1String xmlname) : SdtType(xmlname) {}                  \
        [[nodiscard]] QLatin1String _xmlnspace() const override;                    \
        [[nodiscard]] SdtRows rows() override;
#define End };
#define Same(name, element, other)                                                  \
    struct name : SdtType<name, other> {                                            \
        name() : name(QLatin1String(element)) {}                                    \
        explicit name(QLatin1String xmlname) : SdtType<name, other>(xmlname) {}     \
    };
#define Text(member, element)                QString member;
#define Number(member, element)              Decimal member;
#define Required(member, element)            Decimal member;
#define Nested(member, element, type)        type member{QLatin1String(element)};
#define Items(member, item, type)            sdtCollection<type> member{QLatin1String(item)};
#define Wrapped(member, wrapper, item, type) Items(member, item, type)
#define Texts(member, item)                  QStringList member;
#define Version()                            QString version;
#define Signature()                          QString signature;
// NOLINTEND(bugprone-macro-parentheses)
// clang-format on

#include "einvoice/xml/_sdtdata.inc"

} // namespace sdt
} // namespace telvoran
