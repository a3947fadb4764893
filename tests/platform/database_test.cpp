/*
 * Puts the database layer through writes, locks, rollbacks, aborts and lost connections, and
 * checks the outcome by reading back. Tests on DatabaseTest run once per dialect and start from
 * three committed rows; those on ErpTest and PostgresTest create the tables they need. Most work
 * goes through db, while other() is a second session: what it sees has been committed, and the
 * locks it holds stand in the way of db. Messages meant for the user collect in op.errors, so a
 * test can tell a quiet status from a refusal that was shown. The last tests need no database and
 * check cells, statement texts and error codes directly.
 */
#include "platform/values/text.h"
#include "schema/schema.h"
#include "support/fixture.h"

#include <latch>
#include <thread>

namespace telvoran {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;

// clang-format off
TELVORAN_TABLE(SAMPLE,
    (Code,    bigInteger(15).key()),
    (Account, number(12, 2).key()),
    (Name,    text(224)),
    (Tag,     text(6)),
    (Amount,  number(15, 4)),
    (Due,     date()),
    (Stamp,   dateTime()),
    (Journal, longText(120832)))

TELVORAN_TABLE(SAMPLE_LOG,
    (Code,    bigInteger(15).key()),
    (Line,    text(40)))
// clang-format on

class DatabaseTest : public ErpTest, public testing::WithParamInterface<Dialect> {
protected:
    // The test parameter is set before the fixture is constructed, so the dialect can already be
    // handed on here.
    DatabaseTest() : ErpTest(GetParam()) {}

    // Leaves Codes 1 to 3 with Tags Ab1 to Ab3 and the other columns blank. The row counts and the
    // zero amounts that the tests expect rest on exactly this.
    void SetUp() override
    {
        // A skip in the base class returns from the base's SetUp alone, so it has to be asked for
        // here before db is used.
        ErpTest::SetUp();
        if (IsSkipped())
            return;
        createTable(db, SAMPLE::table);
        for (const int code : {1, 2, 3})
            db.insert(SAMPLE::table, {SAMPLE::Code(code), SAMPLE::Tag(QString("Ab%1").arg(code))});
        // Once committed, the rows are visible to other() and outlast a rollback made by a test.
        db.commit();
    }

    // Names Code alone, though Account belongs to the key too. As a condition this is enough while
    // no two rows share a Code. As the values of an insert it leaves Account at 0, which is why a
    // raw INSERT of (1, 0) meets a duplicate.
    static ColumnValues row(qint64 code) { return {SAMPLE::Code(code)}; }
    // Through db this includes db's own pending writes, through other() just what was committed. A
    // missing row reads as 0 as well, so a 0 does not prove that the row is there.
    static Decimal amountSeenBy(Database& reader, int code) { return reader.find(row(code))[SAMPLE::Amount]; }
};

// The suffix becomes part of the test's name, as in
// On/DatabaseTest.ValuesSurviveARoundTrip/Sqlite. Any dialect but Sqlite is named PostgreSql, so a
// third one needs a name of its own: duplicate names are rejected.
INSTANTIATE_TEST_SUITE_P(On, DatabaseTest, testing::Values(Dialect::Sqlite, Dialect::PostgreSql),
                         [](const auto& info) { return info.param == Dialect::Sqlite ? "Sqlite" : "PostgreSql"; });

// Writes through db and reads through other(), so the values compared have been through the
// database and are not copies kept by the writing session.
TEST_P(DatabaseTest, ValuesSurviveARoundTrip)
{
    QString everyCharacter;
    // Codes 32 to 255 are 224 characters, exactly the declared width of Name, so one lost or
    // doubled character shows.
    for (char16_t code = 32; code <= 255; ++code)
        everyCharacter += QChar(code);
    // The piece is 15 characters long, so 9000 of them make 135000, cut to the 120832 that Journal
    // declares. Its quotes, question mark, backslash and percent sign would do harm if the text
    // were pasted into the statement instead of bound.
    const QString journal = QString("<ñ a=\"'\">?\\ %\r\n").repeated(9000).left(120832);
    const DateTime stamp{Date(2026, 2, 28), 23h + 59min + 58s};
    // Both values fill their columns: 15 digits for Code, and 10 digits plus 2 decimals for the 12
    // of Account.
    const ColumnValues key{SAMPLE::Code(999'999'999'999'999), SAMPLE::Account(1101020304.07_dec)};

    ASSERT_EQ(db.dialect(), GetParam());
    // Three values are given with more than their columns hold: Tag has 9 characters for 6, Amount
    // has 5 decimals for 4, and Stamp carries 999 ms.
    ASSERT_TRUE(db.insert(SAMPLE::table, {key[0], key[1], SAMPLE::Name(everyCharacter), SAMPLE::Tag("'\"';--cut"),
                                          SAMPLE::Amount(-12345678901.23455_dec), SAMPLE::Stamp(stamp + 999ms),
                                          SAMPLE::Journal(journal)}));
    db.commit();

    const Row found = other().find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(found[SAMPLE::Code], 999'999'999'999'999);
    EXPECT_EQ(found[SAMPLE::Account], 1101020304.07_dec);
    EXPECT_EQ(found[SAMPLE::Name], everyCharacter);
    EXPECT_EQ(found[SAMPLE::Tag], "'\"';--");
    // Rounded at the fourth decimal, not cut: .23455 becomes .2346.
    EXPECT_EQ(found[SAMPLE::Amount], -12345678901.2346_dec);
    EXPECT_TRUE(found[SAMPLE::Due].isEmpty());
    // The milliseconds are dropped, not rounded; rounding would have given 23:59:59.
    EXPECT_EQ(found[SAMPLE::Stamp], stamp);
    EXPECT_EQ(journal.size(), 120832);
    EXPECT_TRUE(found[SAMPLE::Journal] == journal);
    // A date left out of the insert is held as 0001-01-01, and an empty Date() is bound as that
    // same day. Were it held as NULL, the comparison with = would find no row.
    EXPECT_EQ(count("SAMPLE WHERE Due = '0001-01-01' AND Due = ? AND Stamp = ?", {Date(), stamp}), 1);
}

// SQLite keeps whatever another program wrote, however wide its column is declared.
TEST_F(ErpTest, ACellWiderThanItsColumnComesWholeBesideTheOthersOfItsRow)
{
    createTable(db, SAMPLE::table);
    // arg() replaces the marker in all 3000 copies, which gives 9000 characters, or 18000 bytes in
    // UTF-8, for a column declared with 6.
    const QString wide = QString("ñ€%1").repeated(3000).arg(7);
    // 120000 characters, within the width of Journal, but 150000 bytes in UTF-8.
    const QString journal = QString("<ñ/>").repeated(30000);
    // A raw statement binds the text as it is; an insert through the typed column would cut Tag to
    // 6.
    db.execute("INSERT INTO SAMPLE (Code, Tag, Name, Journal) VALUES (1, ?, 'Ana', ?)", {wide, journal});
    db.commit();

    // The second round covers a statement that has already been run, with the wide cells of the
    // first read behind it.
    for (int read = 0; read < 2; ++read) {
        const Row found = db.find({SAMPLE::Code(1)}, {SAMPLE::Tag, SAMPLE::Journal, SAMPLE::Name});
        EXPECT_TRUE(found[SAMPLE::Tag] == wide);
        EXPECT_TRUE(found[SAMPLE::Journal] == journal);
        // Stored as three characters and read padded to the 224 of its column: 3 + 221.
        EXPECT_EQ(found[SAMPLE::Name], "Ana" + blanks(221));
    }
}

TEST_P(DatabaseTest, ARollbackDropsWhatIsPendingAndLeavesTheConnectionUsable)
{
    db.update({SAMPLE::Amount(5)}, row(1));
    db.rollback();
    // Nothing is called between the rollback and this write, so the next transaction has to start
    // by itself.
    db.update({SAMPLE::Amount(7)}, row(2));
    db.commit();

    EXPECT_EQ(amountSeenBy(other(), 1), 0);
    EXPECT_EQ(amountSeenBy(other(), 2), 7);
}

// The amounts differ in sign and decimals while the statement stays the same. If the first value,
// 5, fixed the parameter as a whole number, 0.0001 would arrive as 0.
TEST_P(DatabaseTest, OneStatementTakesWholeAndFractionalNumbers)
{
    for (const Decimal& amount : {Decimal(5), 0.0001_dec, Decimal(-7), 2.5_dec}) {
        db.update({SAMPLE::Amount(amount)}, row(1));
        EXPECT_EQ(amountSeenBy(db, 1), amount);
        EXPECT_EQ(count("SAMPLE WHERE Amount = ?", {amount}), 1);
    }
}

TEST_P(DatabaseTest, NullAndAMissingRowReadAsBlank)
{
    db.execute("UPDATE SAMPLE SET Tag = NULL, Amount = NULL, Due = NULL WHERE Code = 1");
    // Row 1 exists and holds NULLs, row 9 does not exist; both have to read as the same blanks.
    for (const Row& blank : {db.find(row(1)), db.find(row(9))}) {
        EXPECT_EQ(blank[SAMPLE::Tag], "      ");
        EXPECT_EQ(blank[SAMPLE::Amount], 0);
        EXPECT_TRUE(blank[SAMPLE::Due].isEmpty());
    }
    // The status is what tells a missing row from a blank one.
    EXPECT_EQ(db.find(row(9)).status(), DataStatus::NoRow);
    // A column that was not asked for throws instead of reading as blank, so a forgotten column
    // cannot pass for an empty value.
    EXPECT_THROW(db.find(row(1), {SAMPLE::Tag})[SAMPLE::Amount], std::logic_error);

    // A year of no century is no date either.
    db.execute("UPDATE SAMPLE SET Due = '0099-12-31' WHERE Code = 1");
    EXPECT_TRUE(db.find(row(1))[SAMPLE::Due].isEmpty());
    db.execute("UPDATE SAMPLE SET Due = '0100-01-01' WHERE Code = 1");
    // Year 100 is the first one taken as a date; the day before it reads as empty.
    EXPECT_EQ(db.find(row(1))[SAMPLE::Due], Date(100, 1, 1));
}

TEST_P(DatabaseTest, TextComparesWithoutPaddingButLikeSeesItAndTheCase)
{
    // The C++ literal holds three characters: a, one backslash and ñ.
    db.update({SAMPLE::Tag("a\\ñ")}, row(3));
    EXPECT_EQ(db.find(row(1))[SAMPLE::Tag], "Ab1   ");
    EXPECT_EQ(count("SAMPLE WHERE Tag = ?", {"Ab1"}), 1);
    // Blanks beyond the width of the column do not count in a comparison either.
    EXPECT_EQ(count("SAMPLE WHERE Tag = ?", {"Ab1         "}), 1);
    // Inside an SQL literal the backslash is an ordinary character and does not escape the ñ.
    EXPECT_EQ(count("SAMPLE WHERE Tag = 'a\\ñ'"), 1);

    // LIKE sees the padded value, "Ab1   ", so the bare "Ab1" finds nothing and "Ab_   " finds
    // rows 1 and 2. In the last pattern the backslash stands for itself and _ matches the ñ; taken
    // as an escape, it would look for an underscore and find no row.
    const std::pair<const char*, int> patterns[] = {{"Ab%", 2},    {"ab%", 0},   {"Ab1", 0},
                                                    {"Ab_   ", 2}, {"Ab1 %", 1}, {"a\\_ %", 1}};
    for (const auto& [pattern, matches] : patterns)
        EXPECT_EQ(count("SAMPLE WHERE Tag LIKE ?", {pattern}), matches) << pattern;
}

TEST_P(DatabaseTest, ATextAtItsWidthKeepsWholeCharactersOnly)
{
    const QString acute = "\u0301";
    const QString flag = "🇺🇾";
    // A column of 6 counts code points, as PostgreSQL does: a flag takes two, an emoji and a letter
    // whose accent is written apart, once composed, one.
    const std::pair<QString, QString> cases[] = {
        {"abcde😀", "abcde😀"},
        {"abcde😀x", "abcde😀"},
        {"abcd" + flag, "abcd" + flag},
        {"abcde" + flag, "abcde "},
        {"abcdE" + acute, "abcdÉ"},
        {("E" + acute).repeated(7), QString("É").repeated(6)},
        {"ab👍🏽cd", "ab👍🏽cd"},
        {"abcd👍🏽", "abcd👍🏽"},
        {"abcde👍🏽", "abcde "},
        {"a\r\nbcdef", "a\r\nbcd"},
        // Half of a character alone, which no engine can hold.
        {"ab" + QString(QChar(0xd83d)) + "cdef", "ab?cde"},
    };
    // QString counts UTF-16 units, which is not the measure here: "abcde😀" has 7 units but 6 code
    // points and fits. With the flag after five letters there are 7 code points, so the whole flag
    // goes and a blank takes its place. Seven É written apart are 14 code points, composed to 7
    // and then cut to 6.
    for (const auto& [written, expected] : cases) {
        db.update({SAMPLE::Tag(written)}, row(1));
        db.commit();
        const QString stored = db.find(row(1))[SAMPLE::Tag];
        // Both sides are trimmed because a read pads the text to the width of the column.
        EXPECT_EQ(trimRight(stored), trimRight(expected)) << written.toStdString();
        // The condition gets the text as it was written, so it must be composed and cut just as
        // the stored value was: "abcde😀x" has to find the row holding "abcde😀".
        EXPECT_EQ(db.find({SAMPLE::Tag(written)})[SAMPLE::Code], 1) << written.toStdString();
    }
    // What the server itself holds: no other character, and no more than the width.
    const QString tone = "abcd👍🏽";
    db.update({SAMPLE::Tag(tone)}, row(2));
    db.commit();
    const Row held = db.first("SELECT Tag, LENGTH(Tag) FROM SAMPLE WHERE Code = ?", {SAMPLE::Code(2)});
    EXPECT_EQ(held.text(0), tone);
    // Four letters, the thumb and its skin tone: 6 code points, so the tone was neither split off
    // nor counted as part of the thumb.
    EXPECT_EQ(held.number(1), 6);
    EXPECT_FALSE(SAMPLE::Tag.fits(QString("abcde" + flag)));
    // Twelve code points and two blanks as written, yet it fits: the accents are composed first
    // and trailing blanks take no room.
    EXPECT_TRUE(SAMPLE::Tag.fits(QString(("E" + acute).repeated(6) + "  ")));
}

TEST_P(DatabaseTest, ATextStoredWithItsAccentsApartIsFoundReadWrittenAndRemovedByItsComposedForm)
{
    // As an earlier version stored a pasted text: bound as it came, the accent after its letter.
    const QString apart = "CAFE\u0301";
    ASSERT_TRUE(db.execute("UPDATE SAMPLE SET Tag = ? WHERE Code = ?", {apart, SAMPLE::Code(2)}));
    ASSERT_TRUE(db.execute("UPDATE SAMPLE SET Tag = ? WHERE Code = ?", {QString("A\u0301B"), SAMPLE::Code(3)}));
    db.commit();
    // Confirms the premise of the test: in a raw statement the composed text does not equal the
    // one stored apart, so the typed reads below have to do more than bind the value.
    ASSERT_EQ(count("SAMPLE WHERE Tag = ?", {QString("CAFÉ")}), 0) << "the rows hold the form apart";

    EXPECT_EQ(db.find({SAMPLE::Tag("CAFÉ")})[SAMPLE::Code], 2);
    // The Code is 0 because no row was found, and a missing row reads as blank.
    EXPECT_EQ(db.findForUpdate({SAMPLE::Tag("café")})[SAMPLE::Code], 0) << "a text is not found in another case";
    EXPECT_TRUE(db.exists({SAMPLE::Tag("ÁB")}));
    // The accent still counts: the plain letter does not match the accented one in either form.
    EXPECT_FALSE(db.exists({SAMPLE::Tag("CAFE")}));
    db.commit();
    {
        // Remembered reads take a path of their own, which has to find the form apart as well.
        const Database::Pass pass(db);
        EXPECT_EQ(db.findRemembered({SAMPLE::Tag("CAFÉ")})[SAMPLE::Code], 2);
    }
    EXPECT_EQ(db.update({SAMPLE::Amount(4)}, {SAMPLE::Tag("CAFÉ")}).rowsAffected, 1);
    EXPECT_EQ(amountSeenBy(db, 2), 4);

    // Where a row holds the composed text as well, it is the one read and written: one row, as before.
    ASSERT_TRUE(db.insert(SAMPLE::table, {SAMPLE::Code(4), SAMPLE::Tag("CAFÉ")}));
    EXPECT_EQ(db.find({SAMPLE::Tag("CAFÉ")})[SAMPLE::Code], 4);
    EXPECT_EQ(db.update({SAMPLE::Amount(5)}, {SAMPLE::Tag("CAFÉ")}).rowsAffected, 1);
    // Still 4: the update went to row 4, which holds the composed text, and left row 2 alone.
    EXPECT_EQ(amountSeenBy(db, 2), 4);
    // Takes row 4, the composed one. The same call then takes row 2, stored apart, and the third
    // finds nothing, which leaves rows 1 and 3.
    EXPECT_EQ(db.remove({SAMPLE::Tag("CAFÉ")}).rowsAffected, 1);
    EXPECT_EQ(db.remove({SAMPLE::Tag("CAFÉ")}).rowsAffected, 1);
    EXPECT_EQ(db.remove({SAMPLE::Tag("CAFÉ")}).status, DataStatus::NoRow);
    db.commit();
    EXPECT_EQ(count("SAMPLE"), 2);
}

TEST_P(DatabaseTest, CountsAffectedRowsAndLimitsQueries)
{
    // Codes 2 and 3 match; the count is of the rows that the condition met.
    EXPECT_EQ(db.execute("UPDATE SAMPLE SET Amount = 1 WHERE Code >= ?", {2}).rowsAffected, 2);
    EXPECT_EQ(db.update({SAMPLE::Amount(1)}, row(9)).status, DataStatus::NoRow);
    EXPECT_EQ(db.remove(row(9)).status, DataStatus::NoRow);
    EXPECT_EQ(db.all(Sql("SELECT Code FROM SAMPLE ORDER BY Code").limit(2)).size(), 2U);
    EXPECT_EQ(db.remove(row(3)).rowsAffected, 1);
    // Row 3 has just been removed, so 2 is the highest. The cell is found by the column although
    // the statement writes it with the alias s.
    EXPECT_EQ(db.first("SELECT s.Code FROM SAMPLE s ORDER BY s.Code DESC")[SAMPLE::Code], 2);
}

TEST_P(DatabaseTest, ALoneWriteCommitsAsItRunsAndOneAfterOthersCommitsThemToo)
{
    // Adds to the amount instead of setting it, so a write that ran twice, or was lost, changes
    // the total.
    const Sql raise = "UPDATE SAMPLE SET Amount = Amount + ? WHERE Code = ?";
    const qint64 before = db.statements();
    ASSERT_TRUE(db.executeAndCommit(raise, {5, 1}));
    // SQLite's driver cannot tell what a write changed, which is asked of the engine.
    EXPECT_EQ(db.statements() - before, GetParam() == Dialect::Sqlite ? 2 : 1) << "no transaction is begun or ended";
    EXPECT_EQ(amountSeenBy(other(), 1), 5);
    EXPECT_EQ(db.executeAndCommit(raise, {5, 9}).status, DataStatus::NoRow);
    // Row 1 already holds Account 0, so these two values repeat its whole key.
    EXPECT_EQ(db.executeAndCommit("INSERT INTO SAMPLE (Code, Account) VALUES (?, 0)", {1}).status,
              DataStatus::Duplicate);

    db.update({SAMPLE::Amount(7)}, row(2));
    // Commits the pending amount of row 2 along with its own, so the rollback that follows has
    // nothing left to undo.
    EXPECT_TRUE(db.executeAndCommit(raise, {5, 1}));
    db.rollback();
    // 5 from the first call and 5 from the last; the one for row 9 and the duplicate added
    // nothing.
    EXPECT_EQ(amountSeenBy(other(), 1), 10);
    EXPECT_EQ(amountSeenBy(other(), 2), 7);

    // What a lone write changed is read again in a pass.
    const Database::Pass pass(db);
    // Inside the pass the second call would answer 0 from memory if executeAndCommit did not
    // forget the reads of the table it wrote.
    const auto remembered = [&] { return db.findRemembered(row(3), {SAMPLE::Amount})[SAMPLE::Amount]; };
    EXPECT_EQ(remembered(), 0);
    ASSERT_TRUE(db.executeAndCommit(raise, {4, 3}));
    EXPECT_EQ(remembered(), 4);
}

TEST_P(DatabaseTest, WritesThatGoTogetherAreKeptTogetherOrNotAtAll)
{
    createTable(db, SAMPLE_LOG::table);
    db.commit();
    const auto raise = [](int amount, qint64 code) {
        return Write{"UPDATE SAMPLE SET Amount = Amount + ? WHERE Code = ?", {amount, code}};
    };
    // insertion() makes a Write that can be passed on with others; nothing runs until
    // executeAndCommit gets it.
    const auto log = [](qint64 code) { return Database::insertion(SAMPLE_LOG::table, {SAMPLE_LOG::Code(code)}); };

    const qint64 before = db.statements();
    // The two writes touch different tables, so the checks on both show that they were committed
    // as one.
    ASSERT_TRUE(db.executeAndCommit({raise(5, 1), log(1)}));
    if (GetParam() == Dialect::PostgreSql) {
        EXPECT_EQ(db.statements() - before, 1) << "one round trip";
    }
    EXPECT_EQ(amountSeenBy(other(), 1), 5);
    EXPECT_TRUE(other().exists({SAMPLE_LOG::Code(1)}));

    // The key that the line meets undoes the raise, but not what was pending before.
    db.update({SAMPLE::Amount(7)}, row(2));
    // log(1) repeats a key, so the raise before it is undone and row 1 stays at 5 instead of 10.
    // The 7 pending for row 2 was there before the group and is committed all the same.
    EXPECT_EQ(db.executeAndCommit({raise(5, 1), log(1)}).status, DataStatus::Duplicate);
    EXPECT_EQ(amountSeenBy(other(), 1), 5);
    EXPECT_EQ(amountSeenBy(other(), 2), 7);

    // A write that finds no row is no failure of the others.
    EXPECT_EQ(db.executeAndCommit({raise(5, 9), log(2)}).status, DataStatus::NoRow);
    // NoRow is the status of the whole call, yet its other write was kept. A caller must not read
    // it as a sign that nothing was written.
    EXPECT_TRUE(other().exists({SAMPLE_LOG::Code(2)}));
    // Two writes of one row see each other, as in any transaction.
    EXPECT_TRUE(db.executeAndCommit({raise(1, 3), raise(1, 3), log(3)}));
    EXPECT_EQ(amountSeenBy(other(), 3), 2);
    const Write countLines{"UPDATE SAMPLE SET Amount = (SELECT COUNT(*) FROM SAMPLE_LOG) WHERE Code = ?", {2}};
    EXPECT_TRUE(db.executeAndCommit({log(4), countLines}));
    EXPECT_EQ(amountSeenBy(other(), 2), 4) << "the count sees the line written before it";
    // Both raises succeed before log(3) meets its key, so both have to be undone: row 3 stays at
    // 2.
    EXPECT_EQ(db.executeAndCommit({raise(1, 3), raise(1, 3), log(3)}).status, DataStatus::Duplicate);
    db.commit();
    EXPECT_EQ(amountSeenBy(other(), 3), 2) << "nothing was left pending";
    EXPECT_EQ(amountSeenBy(other(), 1), 5);
}

TEST_P(DatabaseTest, RowsOutliveCommitsAndTheSameStatementRunMeanwhile)
{
    const Sql query = "SELECT Code FROM SAMPLE WHERE Code >= ? ORDER BY Code";
    std::vector<std::size_t> nested;
    // The rows must be held in memory by the time the loop starts. With rows fetched as it goes,
    // the commit, or the same statement run again inside the loop, would disturb the cursor being
    // read.
    for (const Row& each : db.all(query, {1})) {
        db.update({SAMPLE::Amount(1)}, row(each[SAMPLE::Code]));
        db.commit();
        nested.push_back(db.all(query, {each[SAMPLE::Code]}).size());
    }
    // From Code 1 there are three rows, from 2 two and from 3 one, so each inner run used its own
    // value.
    EXPECT_THAT(nested, ElementsAre(3, 2, 1));
}

TEST_P(DatabaseTest, APassRemembersWhatItReadUntilItWritesThatTable)
{
    // The statements that a read takes: the database layer's own count.
    const auto costOf = [&](const std::function<void()>& work) {
        const qint64 before = db.statements();
        work();
        return db.statements() - before;
    };
    const auto tag = [&] { return trimBlanks(db.findRemembered(row(1), {SAMPLE::Tag})[SAMPLE::Tag]); };
    // One statement for each of the two calls.
    EXPECT_EQ(costOf(tag) + costOf(tag), 2) << "without a pass, every read goes to the database";
    {
        const Database::Pass pass(db);
        EXPECT_EQ(costOf(tag), 1);
        other().update({SAMPLE::Tag("Theirs")}, row(1));
        other().commit();
        EXPECT_EQ(costOf([&] { EXPECT_EQ(tag(), "Ab1"); }), 0) << "another program's write waits for the next pass";
        EXPECT_EQ(costOf([&] { db.all("SELECT Code FROM SAMPLE"); }), 1) << "a plain read is never remembered";

        // Writes row 3, while the remembered read is of row 1: what a write makes forgotten is the
        // table, not the row.
        db.update({SAMPLE::Amount(2)}, row(3));
        EXPECT_EQ(tag(), "Theirs") << "our own write to the table makes its reads be made again";
        db.rollback();
        EXPECT_EQ(costOf(tag), 1) << "what was read may have seen writes that are gone";
        // Opened after a read was remembered in the outer pass, so a cost of 0 shows that the
        // inner one neither starts empty nor clears it.
        const Database::Pass inner(db);
        EXPECT_EQ(costOf(tag), 0) << "a pass inside a pass is the same pass";
    }
    EXPECT_EQ(costOf(tag), 1) << "the next pass reads again";
}

TEST_P(DatabaseTest, APassTellsApartReadsWhoseValuesReadAlike)
{
    // Written as the ERP shows dates, both days would be 01/03/26.
    db.update({SAMPLE::Due(Date(1926, 3, 1))}, row(1));
    db.update({SAMPLE::Due(Date(2026, 3, 1))}, row(2));
    db.commit();
    const Database::Pass pass(db);
    const auto codeDue = [&](Date day) {
        return db.firstRemembered("SELECT Code FROM SAMPLE WHERE Due = ?", {day})[SAMPLE::Code];
    };
    // The first answer is now remembered. If the dates were told apart by their two-digit year,
    // the next call would get row 1 again instead of row 2.
    EXPECT_EQ(codeDue(Date(1926, 3, 1)), 1);
    EXPECT_EQ(codeDue(Date(2026, 3, 1)), 2);
}

TEST_P(DatabaseTest, ADuplicateLeavesTheTransactionUsable)
{
    // Committed by the other session, so db learns of the key from the engine when it inserts.
    other().insert(SAMPLE::table, row(7));
    other().commit();

    db.update({SAMPLE::Amount(10)}, row(1));
    EXPECT_EQ(db.insert(SAMPLE::table, row(7)).status, DataStatus::Duplicate);
    db.update({SAMPLE::Amount(20)}, row(2));
    // The duplicate has neither committed nor undone the 10, which is still pending and so unseen
    // from outside.
    EXPECT_EQ(amountSeenBy(other(), 1), 0);
    db.commit();

    EXPECT_EQ(amountSeenBy(other(), 1), 10);
    EXPECT_EQ(amountSeenBy(other(), 2), 20);
    // A duplicate comes back as a status for the caller to handle; no message is shown.
    EXPECT_TRUE(op.errors.isEmpty());
}

TEST_P(DatabaseTest, ALockIsReportedOrWaitedFor)
{
    // The second session holds row 1 from here until its commit in the third pause.
    ASSERT_TRUE(other().findForUpdate(row(1)));
    other().update({SAMPLE::Amount(5)}, row(1));
    EXPECT_EQ(db.findForUpdate(row(1), {}, OnLock::Report).status(), DataStatus::Locked);
    EXPECT_EQ(db.remove(row(1), OnLock::Report).status, DataStatus::Locked);

    int pauses = 0;
    // Runs when db pauses between its tries for the lock. The third pause frees the row, so the
    // next try succeeds and reads the 5 committed by then.
    op.onPause = [&] {
        if (++pauses == 3)
            other().commit();
    };
    // Without OnLock::Report the call waits instead of returning Locked.
    EXPECT_EQ(db.findForUpdate(row(1))[SAMPLE::Amount], 5);
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(db.findForUpdate(row(2))[SAMPLE::Code], 2) << "the same statement, with its cursor still open";

    // The roles are now reversed: db holds row 1 through its findForUpdate until it commits.
    EXPECT_EQ(other().update({SAMPLE::Amount(6)}, row(1), OnLock::Report).status, DataStatus::Locked);
    db.commit();
    EXPECT_TRUE(other().update({SAMPLE::Amount(6)}, row(1), OnLock::Report));
}

TEST_P(DatabaseTest, AnotherCommitBetweenOurReadAndOurWriteBlocksNothing)
{
    // This read must leave no transaction open. In SQLite's WAL mode a connection still reading an
    // old snapshot is refused the write once another has committed.
    EXPECT_EQ(amountSeenBy(db, 1), 0);
    other().update({SAMPLE::Amount(5)}, row(1));
    other().commit();

    EXPECT_TRUE(db.update({SAMPLE::Amount(6)}, row(2), OnLock::Report));
    EXPECT_EQ(amountSeenBy(db, 1), 5);
}

TEST_P(DatabaseTest, ARefusalIsShownAndWorkGoesOn)
{
    db.execute("CREATE TABLE CHECKED (Amount INT CHECK (Amount > 0))");
    // A broken CHECK is neither a duplicate nor a lock, so it is shown to the user as well as
    // returned as Refused.
    EXPECT_EQ(db.execute("INSERT INTO CHECKED VALUES (?)", {-1}).status, DataStatus::Refused);
    EXPECT_TRUE(db.execute("INSERT INTO CHECKED VALUES (?)", {1}));
    ASSERT_EQ(op.errors.size(), 1);
    // Just the opening is compared, since the reason after it is worded by each engine.
    EXPECT_TRUE(op.errors[0].startsWith("Error:500. The text for the message is: "));
}

TEST_P(DatabaseTest, ATextWithANulIsRefusedWithItsReasonAndNeverStoredCut)
{
    createTable(db, SAMPLE_LOG::table);
    db.commit();
    // Built in three parts because a QString made from a char literal ends at its first NUL.
    const QString nul = QString("ab") + QChar(0) + "cd";
    // Left pending through the refusals below, to show that none of them undoes it.
    db.update({SAMPLE::Amount(7)}, row(2));
    EXPECT_EQ(db.insert(SAMPLE::table, {SAMPLE::Code(4), SAMPLE::Name(nul)}).status, DataStatus::Refused);
    EXPECT_EQ(db.update({SAMPLE::Tag(nul)}, row(1)).status, DataStatus::Refused);
    // Here the NUL is in the condition, not in a value to store, and is refused as well.
    EXPECT_EQ(db.update({SAMPLE::Amount(1)}, {SAMPLE::Code(3), SAMPLE::Tag(nul)}).status, DataStatus::Refused);
    EXPECT_EQ(db.executeAndCommit("UPDATE SAMPLE SET Name = ? WHERE Code = 3", {nul}).status, DataStatus::Refused);
    db.commit();
    // Together with others, none is written.
    const Write raise{"UPDATE SAMPLE SET Amount = Amount + 1 WHERE Code = ?", {1}};
    // The first write is valid by itself; row 1 keeps its 0 because the second is refused.
    EXPECT_EQ(db.executeAndCommit({raise, Database::insertion(SAMPLE_LOG::table, {SAMPLE_LOG::Line(nul)})}).status,
              DataStatus::Refused);

    EXPECT_FALSE(other().exists(row(4)));
    EXPECT_EQ(other().find(row(1))[SAMPLE::Tag], "Ab1   ");
    EXPECT_EQ(amountSeenBy(other(), 1), 0);
    EXPECT_EQ(amountSeenBy(other(), 2), 7) << "what was pending is kept";
    EXPECT_EQ(amountSeenBy(other(), 3), 0);
    EXPECT_TRUE(isBlank(other().find(row(3))[SAMPLE::Name]));
    EXPECT_EQ(count("SAMPLE_LOG"), 0);
    // One message for each refusal: an insert, two updates, the lone write and the group.
    ASSERT_EQ(op.errors.size(), 5);
    // The place is counted from 1: after "ab" the NUL is the third character.
    EXPECT_EQ(op.errors[0], "Error:500. The text for the message is: Un texto que empieza por \"ab\" lleva un "
                            "carácter NUL en su lugar 3: la base de datos lo guardaría cortado allí, y no se guarda.");
}

TEST_P(DatabaseTest, AnAbortCommitsNothingAndALaterConnectWorks)
{
    db.update({SAMPLE::Amount(10)}, row(1));
    // A read that cannot be run throws, unlike a refused write, which returns its status and lets
    // the work go on.
    EXPECT_THROW(db.first("SELECT Code FROM NOWHERE"), ProgramAborted);
    ASSERT_EQ(op.errors.size(), 1);
    // PostgreSQL folds an unquoted name to lower case and SQLite repeats it as written.
    EXPECT_TRUE(op.errors[0].contains("nowhere", Qt::CaseInsensitive));
    EXPECT_TRUE(op.errors[0].endsWith(" Aborting."));
    EXPECT_FALSE(db.isConnected());

    db.ConnectOnce();
    // Ok also shows that the aborted session left no lock on the row it had updated.
    EXPECT_EQ(db.findForUpdate(row(1), {}, OnLock::Report).status(), DataStatus::Ok);
    EXPECT_EQ(amountSeenBy(db, 1), 0);
}

TEST_P(DatabaseTest, AGuardIsHeldByOneSessionUntilItEnds)
{
    // takeGuard returns nothing when the guard was free, or else the name of the session that
    // holds it.
    const Guard daemon{.number = 667, .program = "Telvoran", .holder = "CAJA-1"};
    ASSERT_EQ(db.takeGuard(daemon), std::nullopt);
    EXPECT_EQ(other().takeGuard({.number = 667, .holder = "CAJA-2"}), "CAJA-1");
    EXPECT_EQ(other().takeGuard({.number = 666, .holder = "CAJA-2"}), std::nullopt) << "another guard";

    // Neither the end of a transaction nor a statement that fails gives it up.
    db.update({SAMPLE::Amount(5)}, row(1));
    db.commit();
    db.update({SAMPLE::Amount(6)}, row(1));
    db.rollback();
    EXPECT_EQ(db.execute("INSERT INTO SAMPLE (Code, Account) VALUES (1, 0)").status, DataStatus::Duplicate);
    EXPECT_EQ(other().takeGuard({.number = 667, .holder = "CAJA-2"}), "CAJA-1");

    // The guard belongs to the connection, so ending it lets other() take the guard at once.
    db.EndConnection();
    EXPECT_EQ(other().takeGuard({.number = 667, .holder = "CAJA-2"}), std::nullopt);
    db.ConnectOnce();
    // Connecting again does not bring the guard back: other() has held it since.
    EXPECT_EQ(db.takeGuard(daemon), "CAJA-2");
}

TEST_P(DatabaseTest, AGuardTakenByManyAtOnceIsNamedToEachOfTheOthersByItsHolder)
{
    constexpr int sessions = 6;
    constexpr int rounds = 20;
    for (int round = 1; round <= rounds; ++round) {
        // The name carries the round, as in CAJA-3-0, so a holder left over from an earlier round
        // would not match.
        const auto holder = [round](int session) { return QString("CAJA-%1-%2").arg(round).arg(session); };
        // One slot for each thread, sized beforehand, so the threads write to different elements
        // and need no lock.
        std::vector<std::optional<QString>> found(sessions);
        // Holds the sessions back until all six are connected, so that their attempts fall
        // together.
        std::latch connected(sessions);
        std::latch tried(sessions);
        {
            // The threads are joined when this block ends. By then found is complete and the six
            // sessions are gone, which frees the guard for the next round.
            std::vector<std::jthread> starts;
            for (int session = 0; session < sessions; ++session) {
                // session is captured by value because the loop goes on changing it; the rest
                // outlives the threads and goes by reference.
                starts.emplace_back([&, session] {
                    // Clock, operator and connection belong to the thread, so the sessions meet
                    // only in the database.
                    SteppedClock clock;
                    ScriptedOperator op{clock};
                    Database starting(source, op);
                    starting.ConnectOnce();
                    connected.arrive_and_wait();
                    found[static_cast<std::size_t>(session)] =
                        starting.takeGuard({.number = 667, .program = "Telvoran", .holder = holder(session)});
                    // The holder keeps it until every other has been turned away.
                    tried.arrive_and_wait();
                });
            }
        }
        // Finds the first session that got the guard. A second one would have an empty slot too,
        // and would fail the comparison with the winner's name below.
        const auto winner = std::ranges::find_if(found, [](const auto& each) { return !each.has_value(); });
        ASSERT_NE(winner, found.end()) << "round " << round;
        const QString winnersName = holder(static_cast<int>(winner - found.begin()));
        for (const auto& each : found) {
            // Compares addresses, not values, to pass over the winner's own slot.
            if (&each != &*winner) {
                EXPECT_EQ(each, winnersName) << "round " << round;
            }
        }
    }
}

TEST_F(PostgresTest, ASessionStoresWideValuesByTheFasterCompressionUnlessTheServerRefusesIt)
{
    const auto methodOf = [](Database& session) { return session.first("SHOW default_toast_compression").text(); };
    // Asks the server whether it offers lz4, since that depends on how it was built; the expected
    // method follows from the answer.
    const bool hasIt = db.first("SELECT COUNT(*) FROM pg_settings WHERE name = 'default_toast_compression'"
                                " AND 'lz4' = ANY(enumvals)")
                           .number()
                       == 1;
    EXPECT_EQ(methodOf(db), hasIt ? "lz4" : "pglz");

    Database refusing(source, op);
    // Set before connecting, because the statement to refuse is sent while the connection is made.
    // An error returned here takes the place of the server's answer, and nullopt lets the
    // statement run.
    refusing.watch([](const QString& statement) -> std::optional<DriverError> {
        if (statement.startsWith(u"SET default_toast_compression"))
            return DriverError{"22023", 0, "invalid value for parameter \"default_toast_compression\": \"lz4\""};
        return std::nullopt;
    });
    refusing.ConnectOnce();
    // The refusal costs the session the faster method but not the connection.
    EXPECT_EQ(methodOf(refusing), "pglz");
    // Each reads what the other stored.
    createTable(db, SAMPLE::table);
    db.commit();
    const QString journal = QString("<ñ/>").repeated(30000);
    EXPECT_TRUE(refusing.insert(SAMPLE::table, {SAMPLE::Code(1), SAMPLE::Journal(journal)}));
    EXPECT_TRUE(db.insert(SAMPLE::table, {SAMPLE::Code(2), SAMPLE::Journal(journal + "2")}));
    // Both sessions must commit before the reads, or neither would see the other's row.
    refusing.commit();
    db.commit();
    EXPECT_TRUE(db.find({SAMPLE::Code(1)})[SAMPLE::Journal] == journal);
    EXPECT_TRUE(refusing.find({SAMPLE::Code(2)})[SAMPLE::Journal] == journal + "2");
}

TEST_F(PostgresTest, PendingWritesSurviveALockedRow)
{
    createTable(db, SAMPLE::table);
    db.insert(SAMPLE::table, {SAMPLE::Code(1)});
    db.commit();
    other().findForUpdate({SAMPLE::Code(1)});

    db.insert(SAMPLE::table, {SAMPLE::Code(2)});
    // In PostgreSQL an error spoils the whole transaction. Unless the failed statement is undone
    // by itself, the commit below would end as a rollback and row 2 would be lost.
    EXPECT_EQ(db.findForUpdate({SAMPLE::Code(1)}, {}, OnLock::Report).status(), DataStatus::Locked);
    db.commit();
    EXPECT_TRUE(other().exists({SAMPLE::Code(2)}));
}

TEST_F(PostgresTest, AFailureUndoesItsStatementAloneBeforeAndAfterTheFirstWrite)
{
    createTable(db, SAMPLE::table);
    db.insert(SAMPLE::table, {SAMPLE::Code(1)});
    db.execute("CREATE TABLE OTHER (Code INT)");
    db.commit();

    // The first statement of a transaction, which holds nothing yet.
    EXPECT_EQ(db.insert(SAMPLE::table, {SAMPLE::Code(1)}).status, DataStatus::Duplicate);
    // Works only if the duplicate before it left no failed transaction behind.
    EXPECT_TRUE(db.update({SAMPLE::Amount(5)}, {SAMPLE::Code(1)}));
    // A read that meets a lock after a write.
    other().execute("LOCK TABLE OTHER IN ACCESS EXCLUSIVE MODE");
    // ACCESS EXCLUSIVE is the one table lock that stops a plain SELECT, so even a read can meet
    // it.
    EXPECT_EQ(db.all(Sql("SELECT Code FROM OTHER").onLock(OnLock::Report)).status, DataStatus::Locked);
    other().rollback();
    EXPECT_TRUE(db.insert(SAMPLE::table, {SAMPLE::Code(2)}));
    db.commit();

    // The 5 was written before the read that failed and row 2 after it; both had to survive to the
    // commit.
    EXPECT_EQ(other().find({SAMPLE::Code(1)})[SAMPLE::Amount], 5);
    EXPECT_TRUE(other().exists({SAMPLE::Code(2)}));
}

TEST_F(PostgresTest, AReadHoldsNothingUntilTheFirstWrite)
{
    createTable(db, SAMPLE::table);
    db.commit();
    // This lock conflicts even with the weak one that a SELECT holds until its transaction ends,
    // so getting it proves that db has none open on the table.
    const Sql lockTheTable = Sql("LOCK TABLE SAMPLE IN ACCESS EXCLUSIVE MODE").onLock(OnLock::Report);

    db.all("SELECT Code FROM SAMPLE");
    EXPECT_TRUE(other().execute(lockTheTable)) << "the read left no transaction open";
    // Gives the table back; otherwise the insert that follows would wait for it.
    other().rollback();

    db.insert(SAMPLE::table, {SAMPLE::Code(1)});
    db.all("SELECT Code FROM SAMPLE");
    // After the first write a transaction is open, and it keeps its locks until the commit.
    EXPECT_EQ(other().execute(lockTheTable).status, DataStatus::Locked);
    other().rollback();
    db.commit();
    EXPECT_TRUE(other().execute(lockTheTable));
    other().rollback();
    EXPECT_TRUE(other().exists({SAMPLE::Code(1)}));
}

TEST_F(PostgresTest, AStatementPlannedOnceKeepsOnePlanForAnyValues)
{
    createTable(db, SAMPLE::table);
    for (const bool once : {false, true}) {
        // A different column gives the two rounds different statement texts, so their plans are
        // counted apart.
        const QString column = once ? "Tag" : "Code";
        const Sql read = "SELECT " + column + " FROM SAMPLE WHERE Name LIKE ?";
        for (const char* pattern : {"A%", "B%", "%"})
            db.all(once ? read.plannedOnce() : read, {QString(pattern)});
        // The view lists the prepared statements of this session alone, and this query does not
        // match its own pattern.
        const Row plans = db.first("SELECT generic_plans, custom_plans FROM pg_prepared_statements"
                                   " WHERE statement LIKE ?",
                                   {"SELECT " + column + " FROM SAMPLE %"});
        // PostgreSQL by default plans a statement anew for its first five runs, so three runs give
        // three custom plans. Planned once, the same three share the generic plan.
        EXPECT_EQ(plans.number(0), once ? 3 : 0) << read.text.toStdString();
        EXPECT_EQ(plans.number(1), once ? 0 : 3) << read.text.toStdString();
    }
    // Whatever makes the plan generic must not stay set for the statements that follow.
    EXPECT_EQ(db.first("SHOW plan_cache_mode").text(), "auto") << "the session is as it was";
}

TEST_F(PostgresTest, ACommitThatMeetsALockIsNeverTakenForDone)
{
    // A deferred key is checked by the commit itself.
    db.execute("CREATE TABLE LATE (Code INT UNIQUE DEFERRABLE INITIALLY DEFERRED)");
    db.commit();
    other().execute("INSERT INTO LATE VALUES (1)");
    // Accepted for now: the key is not checked yet, and the other session's 1 is still
    // uncommitted.
    ASSERT_TRUE(db.execute("INSERT INTO LATE VALUES (1)"));
    // The commit can neither pass nor reject the key while the other session is undecided. It
    // throws, so the caller cannot go on as if the row were saved.
    EXPECT_THROW(db.commit(), ProgramAborted);
}

TEST_F(PostgresTest, ALostConnectionIsToldInTheDriversWordsOnce)
{
    // The process number has to be read while the session is alive; other() needs it to end that
    // session.
    const Row session = db.first("SELECT pg_backend_pid()");
    // A statement prepared before.
    db.first("SELECT 1 WHERE 1 = ?", {1});
    db.commit();
    other().first("SELECT pg_terminate_backend(" + QString::number(session.number().toInteger()) + ")");
    // The same text as before the loss, so what fails is a statement already prepared, not the
    // preparing of a new one.
    EXPECT_THROW(db.first("SELECT 1 WHERE 1 = ?", {1}), ProgramAborted);
    // The driver gives the server's reason with the statement, then that the connection is lost.
    ASSERT_EQ(op.errors.size(), 1);
    EXPECT_TRUE(op.errors.front().startsWith("FATAL:  terminating connection due to administrator command"))
        << op.errors.front().toStdString();
    // The loss is reported along with the failed statement, and its sentence must not be repeated.
    EXPECT_EQ(op.errors.front().count("The connection has been lost"), 1);
    EXPECT_TRUE(op.errors.front().endsWith("The connection has been lost Aborting."));
}

TEST_F(ErpTest, NoMessageHoldsThePassword)
{
    // The driver manager quotes the name of a driver that it cannot load.
    Database missing({"Driver=/none/s3cret.so", "erp", "s3cret"}, op);
    // The driver's path contains the password, so the driver manager's error would repeat it.
    EXPECT_THROW(missing.ConnectOnce(), ProgramAborted);
    ASSERT_EQ(op.errors.size(), 1);
    // The password is masked inside the path, and the rest of the message stays readable.
    EXPECT_TRUE(op.errors[0].contains("/none/***.so")) << op.errors[0].toStdString();
}

TEST(Row, ATextComesWithoutItsTrailingBlanksPaddedToItsWidth)
{
    // A heading of one column, made with the count-and-value constructor: one element, the id of
    // Tag.
    const Row::Heading heading = std::make_shared<const std::vector<std::uint64_t>>(1, SAMPLE::Tag.id);
    // Blanks before and inside the text stay, those at its end are made up to 6. "Abcdefg  " has 7
    // letters and is wider than the column, so it loses its blanks but no letter.
    const std::pair<const char*, const char*> cases[] = {
        {"", "      "},         {"Ab", "Ab    "},       {"Ab  ", "Ab    "},       {"Abcdef", "Abcdef"},
        {"Ab      ", "Ab    "}, {"Abcdef  ", "Abcdef"}, {"Abcdefg  ", "Abcdefg"}, {" Ab ñ", " Ab ñ "},
    };
    for (const auto& [cell, read] : cases)
        EXPECT_EQ(Row(heading, {cell})[SAMPLE::Tag], read) << cell;
}

TEST(InstallationDialect, WritesItsOwnClauses)
{
    // A server name that is not recognised gives the installation's dialect.
    const Dialect dialect = dialectOf("Any other server");
    const Sql query = "SELECT Tag FROM SAMPLE WHERE Tag LIKE ?";
    // The limit goes right after SELECT, not at the end. limit() leaves query as it was, so the
    // next check starts from the same text.
    EXPECT_EQ(statementText(dialect, query.limit(20)), "SELECT FIRST 20 Tag FROM SAMPLE WHERE Tag LIKE ?");
    EXPECT_EQ(statementText(dialect, query.forUpdateOf({SAMPLE::Tag, SAMPLE::Due})),
              "SELECT Tag FROM SAMPLE WHERE Tag LIKE ? FOR UPDATE OF Tag, Due");
    EXPECT_THAT(sessionStatements(dialect), ElementsAre("SET LOCK MODE TO NOT WAIT"));
}

TEST(InstallationDialect, KnowsItsErrors)
{
    // The message is left empty, so the status has to come from the SQLSTATE and the native code
    // alone.
    const auto status = [](const char* state, int code) { return statusOf(Dialect::Installation, {state, code, {}}); };
    EXPECT_EQ(status("23000", 0), DataStatus::Duplicate);
    // HY000 is the general error state and says nothing by itself, so the native code decides.
    for (const int code : {-239, -268, -100})
        EXPECT_EQ(status("HY000", code), DataStatus::Duplicate) << code;
    for (const int code : {-243, -244, -245, -246, -263, -107, -113, -144})
        EXPECT_EQ(status("HY000", code), DataStatus::Locked) << code;
    // The ODBC state for an expired timeout, recognised without a native code.
    EXPECT_EQ(status("HYT00", 0), DataStatus::Interrupted);
    // A broken communication link gets no status at all, which keeps it apart from errors that a
    // caller can handle.
    EXPECT_EQ(status("08S01", -25582), std::nullopt);
}

} // namespace
} // namespace telvoran
