#pragma once

#include "einvoice/issuing/amounts.h"
#include "einvoice/issuing/certification_set.h"
#include "einvoice/xml/types.h"

// The parts of a CFE, each filled from what was read. The seven sub-documents have types of their own
// with mostly the same members, so an overload says only where one differs.

namespace telvoran {

/// A coded value as the number that the XML carries.
template <typename Code>
    requires std::is_enum_v<Code> Decimal coded(Code code)
    {
        return static_cast<int>(code);
    }

/// For a text without which the authority would refuse the whole envelope.
inline QString orNotApplicable(const QString& text)
{
    return isBlank(text) ? QString(notApplicable) : text;
}

/// Identification, issuer, receiver and totals.
void fillHeader(eTckEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eFactEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eFact_ExpEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eRemEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eRem_ExpEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eResgEncabezado& header, const SalesDocument& document, const Amounts& amounts);
void fillHeader(eBoletaEncabezado& header, const SalesDocument& document, const Amounts& amounts);

/// On whose behalf the sale is made, if on anyone's.
void fillPrincipal(dgi_Compl_Fiscal_DataType& data, const SalesDocument& document);

/// The item lines, or one that stands for a document without counted lines.
void fillItems(sdtCollection<dgi_Item_Det_Fact>& items, const SalesDocument& document, const Amounts& amounts);
void fillItems(sdtCollection<dgi_Item_Det_Fact_Exp>& items, const SalesDocument& document, const Amounts& amounts);
void fillItems(sdtCollection<dgi_Item_Det_Boleta>& items, const SalesDocument& document, const Amounts& amounts);
void fillItems(sdtCollection<dgi_Item_Rem>& items, const SalesDocument& document, const Amounts& amounts);
void fillItems(sdtCollection<dgi_Item_Rem_Exp>& items, const SalesDocument& document, const Amounts& amounts);
void fillItems(sdtCollection<dgi_Item_Resg>& items, const SalesDocument& document, const Amounts& amounts);

/// The discount on the whole document, once for each class of VAT among the items.
void fillGlobalDiscounts(dgi_DscRcgGlobal& discounts, const sdtCollection<dgi_Item_Det_Fact>& items,
                         const SalesDocument& document);

/// The earlier CFE that a note corrects, or its reason for having none.
void fillReferences(dgi_Referencia& references, const SalesDocument& document);

} // namespace telvoran
