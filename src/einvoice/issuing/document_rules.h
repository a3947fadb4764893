#pragma once

#include "platform/context.h"
#include "rates/percentages.h"
#include "tables/documents.h"

#include <optional>

// What a sales document means to the tax authority. The CFE, the exchange and the daily report must
// agree on all of it.

namespace telvoran {

/// The authority's type codes that a rule singles out. A contingency type is its ordinary one plus 100.
struct CfeType {
    static constexpr int ticketCreditNote = 102;
    static constexpr int invoiceCreditNote = 112;
    static constexpr int exportInvoice = 121;
    static constexpr int exportDebitNote = 123;
    static constexpr int exportRemittance = 124;
    static constexpr int firstOnBehalf = 131;
    static constexpr int lastOnBehalf = 143;
    static constexpr int remittance = 181;

    /// The ordinary type that a contingency type stands in for; any other is itself.
    static constexpr int ordinary(int type) { return type / 100 == 2 ? type - 100 : type; }
};

/// The family of CFE that a document becomes.
enum class CfeClass { None, Remittance, Ticket, Invoice, Withholding, Boleta };

/// `CateTip`. Other programs may store other values.
enum class CustomerClass { Company = 1, Person = 2, Foreigner = 3, ForeignCompany = 4, SmallTaxpayer = 5, Farmer = 6 };

/// The rates in `Por_iva` that mark a line as not billable.
Decimal nonBillableRate();
Decimal nonBillableNegativeRate();

/// The kind of a `DocuTip`: its characters 1-5.
QString kindOf(const QString& type);
/// The series of a `DocuTip`: its characters 6-7, without blanks.
QString seriesOf(const QString& type);

/// The CFE type code of a document type; 0 when its kind is not electronic.
int pgete2(Context& ctx, const QString& type);
/// Another name of `pgete2`.
inline int peqdgi(Context& ctx, const QString& type)
{
    return pgete2(ctx, type);
}

/// Whether the daemon signs documents of this type: remittances, tickets and invoices with their notes,
/// and withholding receipts. Its first letters tell.
bool isSignedByDaemon(const QString& type);

/// The code under which a document is issued: its kind's, but an "NCRF" note to a customer who takes
/// tickets (one without a tax id, a person or a foreigner) is a ticket's credit note.
int issuedCfeType(const QString& type, int codeOfKind, const QString& customerTaxId, CustomerClass customerClass);

/// The type's first letters give the family, and the code that it is issued under gives the sub-document,
/// since each sub-document admits only its own codes. None when the family has no sub-document for the code.
CfeClass cfeClassOf(const QString& type, int cfeType);

/// The most items that a CFE of that class may hold.
int mostItemsOf(CfeClass cfeClass);

/// The 15 characters with which every `InfoAdicionalDoc` of ours begins, and which lead a reply back to
/// its document.
QString keyText(const DocumentKey& key);
/// `InfoAdicionalDoc`: that key, the customer's number, and the program that wrote the CFE.
QString additionalText(const DocumentKey& key, int customer);
/// Whether an `InfoAdicionalDoc` was written by this program, and not by another of the ERP.
bool namesThisProgram(const QString& text);
/// The document that an `InfoAdicionalDoc` names, if any.
std::optional<DocumentKey> keyInAdditionalText(const QString& text);

/// The amount in national currency above which a ticket must name its receiver on that day. Nothing when the
/// indexed unit has no value above 0 on or before the day: then no one can tell.
std::optional<Decimal> receiverThreshold(Context& ctx, Date day);

} // namespace telvoran
