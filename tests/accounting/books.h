#pragma once

#include "accounting/sales_posting.h"
#include "support/fixture.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/entries.h"
#include "tables/folders.h"
#include "tables/parties.h"
#include "tables/preferences.h"
#include "tables/prices.h"
#include "tables/products.h"

namespace telvoran {

/// A small firm's books, on 10 March 2026. The dollar is at 40, and was at 39.50 on 20 February.
///
///     1101 customers (with "CLIE" folders)   1102 the same in dollars    1301 stock    5101 cost of sales
///     4101 sales at 22 %, VAT in 2101        4102 sales at 10 %, VAT in 2102
///     4201 surcharges    5201 discounts    5901 rounding    and 9050, 9070, 9075 for those roles
///
/// The next entry is number 42.
class BooksTest : public ErpTest {
protected:
    static constexpr int customer = 150;
    static constexpr qint64 shirt = 1'001'001; ///< at 22 %
    static constexpr qint64 rice = 2'000'000;  ///< at 10 %
    static constexpr int salesEntry = 42;
    static constexpr int costEntry = 43;
    static inline const Date today{2026, 3, 10};
    static inline const Date lastMonth{2026, 2, 20};

    using ErpTest::ErpTest;
    void SetUp() override;

    /// A `DOCULI` row without discounts; `more` overrides any column.
    static ColumnValues item(qint64 product, const Decimal& quantity, const Decimal& price,
                             const ColumnValues& more = {});

    /// Stores a peso document of today, for the customer and branch 1; `more` overrides any column.
    DocumentKey document(const QString& type, const Decimal& total, const std::vector<ColumnValues>& items = {},
                         const ColumnValues& more = {});
    /// Stores and posts one.
    DocumentKey post(const QString& type, const Decimal& total, const std::vector<ColumnValues>& items = {},
                     const ColumnValues& more = {});

    void prefer(const ColumnValues& salesPreferences);
    void markInstallation(const QString& flag);

    /// The committed row of a document.
    Row stored(const DocumentKey& key);
    /// Those columns of the committed lines that meet a condition, one text a line.
    QStringList lines(const QString& where, const Columns& columns);
    /// "account side pesos own-currency dollars"
    QStringList entry(int number);
    /// "account side pesos", of the sales lines with that document's voucher.
    QStringList linesOf(const DocumentKey& key);

    /// Entries' totals, their last line numbers and the monthly balances all agree with the lines.
    void expectBooksInStep();

private:
    int m_lastNumber = 0;
};

} // namespace telvoran
