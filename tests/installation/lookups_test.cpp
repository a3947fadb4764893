/*
 * Checks the routines that record logins and audit lines, and the lookups of company, branch,
 * folders and permissions that depend on the workstation. Tests set the host name, the clock and
 * some rows, call a routine with the shared ctx, and check its result or the stored rows. Reads
 * through other() see only committed data, so they also prove that a routine committed. The clock
 * moves only when a test moves it, which makes the expected times exact.
 */
#include "installation/audit.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"
#include "support/fixture.h"
#include "tables/folders.h"
#include "tables/installation.h"

namespace telvoran {
namespace {

using namespace std::chrono_literals;

class Installation : public ErpTest {
protected:
    // The default key is the workstation name that the tests run under unless they change
    // host.name.
    Row committedLogin(const QString& key = "CAJA1") { return other().find({LOGIN::LogiWkSt(key)}); }
};

TEST_F(Installation, AFirstLoginCreatesTheRowAndALogoutClearsItsReservation)
{
    // Sixteen characters, of which the key keeps the first ten: DEPOSITO-C.
    host.name = "DEPOSITO-CENTRAL";
    // Neither 0 nor -1 creates a row for a workstation that has none.
    plogin(ctx, 0);
    plogin(ctx, -1);
    EXPECT_EQ(count("LOGIN"), 0);

    plogin(ctx, 667);
    // The type is kept to seven characters, so "FCCON A-cut" is stored as "FCCON A".
    preservar(ctx, "FCCON A-cut", 1234);
    Row row = committedLogin("DEPOSITO-C");
    EXPECT_EQ(row[LOGIN::WkStDesc], fit("DETECTADA POR ZOV", 30));
    EXPECT_EQ(row[LOGIN::WkstUsua], 667);
    EXPECT_EQ(row[LOGIN::SucuCod], 1);
    EXPECT_EQ(row[LOGIN::WkstDTip], "FCCON A");

    clock.time = {Date(2026, 3, 5), 14h + 7min + 9s};
    // Now that the row exists, user 0 logs out: user, reserved type and number are cleared, and
    // the time is stamped in WksSeNr.
    plogin(ctx, 0);
    row = committedLogin("DEPOSITO-C");
    EXPECT_EQ(row[LOGIN::WkstUsua], 0);
    EXPECT_TRUE(isBlank(row[LOGIN::WkstDTip]));
    EXPECT_EQ(row[LOGIN::WkstDNro], 0);
    EXPECT_EQ(row[LOGIN::WksSeNr], fit("05/03/2026 14:07:09", 30));
}

TEST_F(Installation, AuditLinesOfOneMillisecondAreAllKeptAndCommitWhatIsPending)
{
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(12)});
    clock.time.sinceMidnight = 9h + 5min + 3s + 7ms;
    // Not committed here. The last check still finds the 4 through other(), because paudit commits
    // pending work with its line.
    db.update({LOGIN::SucuCod(4)}, {LOGIN::LogiWkSt("CAJA1")});
    // Users 0, -1 and 1000 are replaced by 12 from the login row, while 999 is kept. The clock
    // stands still, so the lines move on to the next free milliseconds, 007 to 010.
    for (const int user : {0, -1, 1000, 999})
        paudit(ctx, user, QString(95, u'ñ'));

    QStringList lines;
    for (const Row& row : other().all("SELECT * FROM AUDITO ORDER BY AudiHora")) {
        lines << row[AUDITO::AudiHora] + " " + QString::number(row[AUDITO::UsuaCod]);
        // The 95 characters are cut to 80 characters, not bytes.
        EXPECT_EQ(row[AUDITO::AudiTexto], QString(80, u'ñ'));
    }
    EXPECT_EQ(lines, QStringList({"09:05:03:007 12", "09:05:03:008 12", "09:05:03:009 12", "09:05:03:010 999"}));
    EXPECT_EQ(committedLogin()[LOGIN::SucuCod], 4);
}

class AuditAlongside : public ErpTest, public testing::WithParamInterface<Dialect> {
protected:
    AuditAlongside() : ErpTest(GetParam()) {}
};

// The lambda puts the dialect in the test name in place of an index.
INSTANTIATE_TEST_SUITE_P(On, AuditAlongside, testing::Values(Dialect::Sqlite, Dialect::PostgreSql),
                         [](const auto& info) { return info.param == Dialect::Sqlite ? "Sqlite" : "PostgreSql"; });

TEST_P(AuditAlongside, AWriteThatGoesWithALineIsMadeOnceWhereverTheLineLands)
{
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(12), LOGIN::SucuCod(1)});
    clock.time.sinceMidnight = 9h + 5min + 3s + 7ms;
    // These two lines occupy 007 and 008, so the third has to land on 009.
    paudit(ctx, 12, "primera");
    paudit(ctx, 12, "segunda");
    // Adding 1 reveals a repeat, which setting a fixed value would hide: from 1, a single run
    // gives 2 and a second would give 3.
    const auto raise = [](const QString& workstation) {
        return Write{"UPDATE LOGIN SET SucuCod = SucuCod + 1 WHERE LogiWkSt = ?", {workstation}};
    };
    EXPECT_TRUE(paudit(ctx, 12, "tercera", raise("CAJA1")));
    EXPECT_EQ(other().find({LOGIN::LogiWkSt("CAJA1")})[LOGIN::SucuCod], 2);
    // No login row matches NADIE, so the write reports NoRow, but its line is still kept at 010.
    EXPECT_EQ(paudit(ctx, 12, "cuarta", raise("NADIE")).status, DataStatus::NoRow);

    QStringList lines;
    for (const Row& row : other().all("SELECT * FROM AUDITO ORDER BY AudiHora"))
        lines << row[AUDITO::AudiHora] + " " + trimBlanks(row[AUDITO::AudiTexto]);
    EXPECT_EQ(lines, QStringList({"09:05:03:007 primera", "09:05:03:008 segunda", "09:05:03:009 tercera",
                                  "09:05:03:010 cuarta"}));
}

TEST_P(AuditAlongside, ALineWithANulIsRefusedWithItsReasonAndItsWriteWithIt)
{
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(12), LOGIN::SucuCod(1)});
    // "Sobre " has six characters, which puts the NUL in place 7, as the message says.
    const QString nul = QString("Sobre ") + QChar(0) + "de otro";
    paudit(ctx, 12, nul);
    const Write raise{"UPDATE LOGIN SET SucuCod = SucuCod + 1 WHERE LogiWkSt = ?", {QString("CAJA1")}};
    EXPECT_EQ(paudit(ctx, 12, nul, raise).status, DataStatus::Refused);

    EXPECT_EQ(count("AUDITO"), 0);
    // Still 1: the write did not go through without its line.
    EXPECT_EQ(other().find({LOGIN::LogiWkSt("CAJA1")})[LOGIN::SucuCod], 1);
    // Both calls report an error, so index 1 belongs to the one that carried a write.
    ASSERT_EQ(op.errors.size(), 2);
    EXPECT_TRUE(op.errors[1].contains("Un texto que empieza por \"Sobre \" lleva un carácter NUL en su lugar 7"))
        << op.errors[1].toStdString();
}

TEST_F(Installation, ALineOnceADayIsWrittenOnceADayByAnyRunOfTheProgram)
{
    const QString waits = "Documento FCCON A 12 sin Rango de CAE";
    clock.time = {Date(2026, 3, 5), 9h};
    auditOnceADay(ctx, 667, waits);
    // The same text on the same day adds no line, while the different text that follows gets its
    // own.
    auditOnceADay(ctx, 667, waits);
    auditOnceADay(ctx, 667, "Otra espera");

    // Another run of the program knows nothing of what this one wrote, but finds it in the trail.
    ctx.auditedToday.reset();
    clock.time.sinceMidnight = 18h;
    auditOnceADay(ctx, 667, waits);

    clock.time = {Date(2026, 3, 6), 8h};
    // Nothing is reset this time; the new date alone makes the text due again.
    auditOnceADay(ctx, 667, waits);

    QStringList lines;
    for (const Row& row : other().all("SELECT * FROM AUDITO ORDER BY AudiFecha, AudiHora"))
        lines << row[AUDITO::AudiFecha].toIso() + " " + trimBlanks(row[AUDITO::AudiTexto]);
    EXPECT_EQ(lines, QStringList({"2026-03-05 " + waits, "2026-03-05 Otra espera", "2026-03-06 " + waits}));
}

TEST_F(Installation, TheIdentityTakesTheLowestCompanyAndLeavesMissingRowsBlank)
{
    // The higher code is added first, so taking the first row inserted would give the wrong
    // company.
    add({EMPRES::Cod_empres(7), EMPRES::Des_empres("Otra")});
    add({EMPRES::Cod_empres(3), EMPRES::Des_empres("Tres")});
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::WkstUsua(12), LOGIN::SucuCod(5)});
    add({USUARI::UsuaCod(12), USUARI::UsuaNom("Inés")});

    const WorkstationIdentity identity = puspusu(ctx);
    EXPECT_EQ(identity.user.name, "Inés      ");
    EXPECT_EQ(identity.workstation, "CAJA1     ");
    EXPECT_EQ(identity.branchCode, 5);
    // Branch 5 has no row in SUCU, so the name is blank although the code is known from the login
    // row.
    EXPECT_TRUE(isBlank(identity.branchName));
    EXPECT_EQ(identity.companyTitle, fit("Tres", 40));
    EXPECT_EQ(pgetnemp(ctx), blanks(40));
}

TEST_F(Installation, ABranchWithoutATaxIdUsesTheCompanys)
{
    // The leading blank is gone when a branch falls back to this number; a branch's own number
    // comes back padded to 14 characters.
    add({EMPRES::Cod_empres(0), EMPRES::Ruc_empres(" 210000000019")});
    add({SUCU::SucuCod(1), SUCU::SucuRuc("220000000017")});
    add({SUCU::SucuCod(2)});
    EXPECT_EQ(pgetruc(ctx, 1), "220000000017  ");
    // Branch 2 has a row without a number, and 0 and 3 have no row; all three fall back to the
    // company.
    for (const int branch : {0, 2, 3})
        EXPECT_EQ(pgetruc(ctx, branch), "210000000019");
}

TEST_F(Installation, FlagsAreFolderNumberOneAndTheCutOverDayIsNotYetPast)
{
    // Number 2 does not set the flag; only the row with number 1, added further down, does.
    add({FOLDER::CarpTipo("BRIV"), FOLDER::CarpNro(2)});
    add({FOLDER::CarpTipo("KWY"), FOLDER::CarpNro(1)});
    EXPECT_FALSE(pesbrivo(ctx));
    EXPECT_TRUE(peskwynd(ctx));
    EXPECT_FALSE(pesapagon(ctx));

    add({FOLDER::CarpTipo("BRIV"), FOLDER::CarpNro(1)});
    // The cut-over date is today, which does not yet count as past. One day later it does.
    db.update({FOLDER::CarpFch2(clock.today())}, {FOLDER::CarpTipo("KWY")});
    EXPECT_TRUE(pesbrivo(ctx));
    EXPECT_FALSE(pesapagon(ctx));
    clock.advance(24h);
    EXPECT_TRUE(pesapagon(ctx));
}

TEST_F(Installation, TheWorkstationsFolderGoesBeforeItsBranchs)
{
    // With no login or branch row there is no root, and the path starts at the backslash.
    EXPECT_EQ(ppathimag(ctx, "EFACTUR"), R"(\EFACTUR\)");
    // The blank before the path and the backslash after it are trimmed, so no separator is doubled
    // when the folder is added.
    add({LOGIN::LogiWkSt("CAJA1"), LOGIN::SucuCod(3), LOGIN::WkStFProPa(R"( D:\Fotos\)")});
    add({SUCU::SucuCod(3), SUCU::SucuDGIPat(R"(\\srv\erp)"), SUCU::SucuFProPa(R"(E:\)")});
    EXPECT_EQ(ppathimag(ctx, "EFACTUR"), R"(\\srv\erp\EFACTUR\)");
    // FOTOPRO takes the workstation's D:\Fotos over the branch's E:\, whereas EFACTUR comes from
    // the branch's SucuDGIPat. OTRA has no root in either.
    EXPECT_EQ(ppathimag(ctx, "FOTOPRO"), R"(D:\Fotos\FOTOPRO\)");
    EXPECT_EQ(ppathimag(ctx, "OTRA"), R"(\OTRA\)");
}

TEST_F(Installation, ARegisteredOptionNeedsTheUsersRight)
{
    // The option has no row in OPCION yet, so no right is needed.
    EXPECT_TRUE(ptienepermiso(ctx, 2150, 12));
    add({OPCION::MenuCod(2150), OPCION::MenuOpt(12)});
    // The right belongs to user 5, who has not logged in yet, so the next check is refused.
    add({RIGHTS::MenuCod(2150), RIGHTS::UsuaCod(5), RIGHTS::MenuOpt(12)});
    EXPECT_FALSE(ptienepermiso(ctx, 2150, 12));

    // From here on, statements that mention OPCION fail with a timeout. The answer then rests on
    // the user's right: refused before the login, granted once user 5 is in.
    db.watch([](const QString& statement) {
        return statement.contains("OPCION") ? std::optional(DriverError{"HYT00", 0, "timed out"}) : std::nullopt;
    });
    EXPECT_FALSE(ptienepermiso(ctx, 2150, 12));
    plogin(ctx, 5);
    EXPECT_TRUE(ptienepermiso(ctx, 2150, 12));
}

} // namespace
} // namespace telvoran
