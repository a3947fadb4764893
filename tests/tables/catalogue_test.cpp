/*
 * Fills one row of each table in allTables() with the largest text and numbers its columns
 * declare, then reads the row back and compares value by value. One helper does the work, and two
 * tests run it, on SQLite and on PostgreSQL.
 */
#include "platform/values/text.h"
#include "support/fixture.h"
#include "tables/catalogue.h"

namespace telvoran {
namespace {

// Catches a name that a server reserves, and a width that its type cannot hold.
void expectEveryTableHoldsItsWidestValues(Database& db)
{
    for (const Table& table : allTables()) {
        ColumnValues widest;
        for (const ColumnInfo& column : table.columns) {
            // The width counts the digits on both sides of the point: width 7 with 2 decimals
            // gives 99999.99.
            const QString nines = QString(column.width - column.decimals, u'9') + u'.' + QString(column.decimals, u'9');
            // An ñ is one character but two bytes in UTF-8, so a width counted in bytes would fail
            // here.
            if (column.type == ColumnType::Text || column.type == ColumnType::LongText)
                widest.push_back(column.with(QString(column.width, u'ñ')));
            else if (column.type == ColumnType::Integer || column.type == ColumnType::Number)
                widest.push_back(column.with(leadingNumber(nines)));
        }
        ASSERT_TRUE(db.insert(table, widest)) << table.name;

        const Row row = db.first(QStringLiteral("SELECT * FROM ") + table.name);
        for (const auto& [column, value] : widest)
            EXPECT_TRUE(sameValue(row.value(column), value)) << table.name << '.' << column.name;
    }
}

using CatalogueOnSqlite = ErpTest;
using CatalogueOnPostgres = PostgresTest;

TEST_F(CatalogueOnSqlite, EveryTableHoldsItsWidestValues)
{
    expectEveryTableHoldsItsWidestValues(db);
}

TEST_F(CatalogueOnPostgres, EveryTableHoldsItsWidestValues)
{
    expectEveryTableHoldsItsWidestValues(db);
}

} // namespace
} // namespace telvoran
