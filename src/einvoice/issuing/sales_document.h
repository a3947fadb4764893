#pragma once

#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/lookups.h"

#include <vector>

// Everything that goes into a CFE, as read from the database. The rest of the filling only calculates.

namespace telvoran {

/// `IndFact`, and `DLinIndFac`: how a line is taxed.
enum class BillingIndicator {
    None = 0,
    Exempt = 1,
    MinimumRate = 2,
    BasicRate = 3,
    OtherRate = 4,
    NonBillable = 6,
    NonBillableNegative = 7,
    RemittanceReturn = 8,
    WithholdingReturn = 9,
    Export = 10,
    SoldByNonTaxpayer = 13,
    SoldBySmallTaxpayer = 14,
    SoldByFarmer = 15,
};

/// A line with a product.
struct SalesLine {
    int number = 0;
    qint64 product = 0;
    Decimal quantity{};
    Decimal price{};
    Decimal discount{};
    Decimal bonus{};
    Decimal net{};
    Decimal rate{}; ///< of VAT or of a withholding, in percent
    BillingIndicator indicator = BillingIndicator::None;
    QString description{}; ///< padded, as stored
    QString alternativeCode{};
    QString unit{};
    QString withholdingCode{};
};

/// The issuer, a customer or a principal. Its texts are trimmed.
struct Party {
    QString taxId{};
    QString name{};
    QString address{};
    QString city{};
    QString department{};
    QString country{};
    QString countryCode{};
};

/// A customer. Quotes and ampersands are gone from its names and address.
struct Customer : Party {
    CustomerClass customerClass{};
    QString personalName{};

    /// Whether its country is Uruguay, by its name. One without any country buys here, as a walk-in customer does.
    [[nodiscard]] bool isDomestic() const
    {
        return country.startsWith(u"URUGUAY") || (country.isEmpty() && countryCode.isEmpty());
    }
    /// The country's code as its CFE names it: UY for one taken as Uruguayan for want of any country.
    [[nodiscard]] QString writtenCountryCode() const;
    /// Whether an ordinary invoice can name it: only by a Uruguayan tax id, which persons and foreigners lack.
    [[nodiscard]] bool hasUruguayanTaxId() const;
    /// Whether a ticket can name it as a person: by its identity card and the check digit of that.
    [[nodiscard]] bool hasIdentityCard() const;
    /// Whether it can be named by a document of another country: one with a document and a country.
    [[nodiscard]] bool hasForeignDocument() const;
};

/// A sales document with all that it refers to.
struct SalesDocument {
    DocumentKey key{};
    CfeClass cfeClass = CfeClass::None;
    int cfeType = 0;
    Date issued{};
    QString stamp{}; ///< of the signature
    QString additionalText{};
    Authorisation authorisation{};
    PaymentForm paymentForm = PaymentForm::Cash;

    Party issuer{};
    int branchCode = 0;
    Customer customer{};
    std::optional<Party> principal{}; ///< of a sale on its behalf
    /// Of a ticket: above it, its CFE names the customer. Nothing while the indexed unit has no value to tell it.
    std::optional<Decimal> receiverThreshold{};
    /// While the installation works with the authority's test or certification services, whose test set
    /// prescribes values of its own.
    bool forCertification = false;

    QString currencyCode{};
    std::optional<Decimal> exchangeRate{}; ///< of a foreign currency
    Decimal basicRate{};
    Decimal minimumRate{};

    std::vector<SalesLine> lines{};
    Decimal goods{};     ///< the net amount, which stands in for missing lines
    Decimal goodsRate{}; ///< and its VAT rate
    Decimal firstDiscount{};
    Decimal secondDiscount{};

    QString comment{};
    DocumentKey affected{};
    int affectedCfeType = 0;

    // From its folder.
    QString purchaseId{};
    bool inExportFolder = false;
    QString saleClause{};
    int transport = 0;

    [[nodiscard]] bool typeBegins(QStringView prefix) const { return key.type.startsWith(prefix); }
    /// Whether it corrects another document.
    [[nodiscard]] bool isNote() const;
    [[nodiscard]] bool isExport() const;
    [[nodiscard]] bool isOnBehalf() const;
    /// Whether its CFE must name the customer: an invoice always, a ticket above the receiver threshold, or when
    /// that is not known.
    [[nodiscard]] bool needsReceiver() const;
    /// What the two discounts on the whole document leave of 1.
    [[nodiscard]] Decimal globalFactor() const { return discountFactor(firstDiscount, secondDiscount); }
};

/// All of a document's row, with what its customer and its folder give its envelope: all that its
/// issue reads of the row, in one read.
Row readDocumentToIssue(Context& ctx, const DocumentKey& key);

/// The time stamp that the signature of a document's row would carry: the one kept from an earlier attempt, or now.
QString signatureStamp(const Context& ctx, const Row& document);

/// Nothing when there is no such document, or when a read failed: that would pass for a missing row.
std::optional<SalesDocument> readSalesDocument(Context& ctx, const DocumentKey& key);
/// The same from its row as `readDocumentToIssue` read it.
std::optional<SalesDocument> readSalesDocument(Context& ctx, const DocumentKey& key, const Row& header);

/// Whether a text is an identity card followed by its check digit.
bool isIdentityCard(const QString& text);

/// A text without any of these characters.
QString without(QString text, QStringView characters);

} // namespace telvoran
