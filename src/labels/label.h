#pragma once

#include "platform/values/decimal.h"

namespace telvoran {

/// What a label can say of a product.
struct Label {
    qint64 product = 0;
    QString alternativeCode{}; ///< its bar code
    QString description{};
    int family = 0;
    Decimal cashPrice{}; ///< with VAT; 0 on a label without a price
    Decimal instalment{};
    int instalments = 0;
};

/// A product code is its article, followed by three digits of size and three of colour.
struct ProductCode {
    explicit ProductCode(qint64 product) : article(product / 1'000'000), articleAndSize(product / 1'000) {}

    [[nodiscard]] qint64 size() const { return articleAndSize % 1'000; }
    /// The same product in no colour, which stands in for it where it has no price.
    [[nodiscard]] qint64 baseArticle() const { return articleAndSize * 1'000; }

    qint64 article;
    qint64 articleAndSize;
};

} // namespace telvoran
