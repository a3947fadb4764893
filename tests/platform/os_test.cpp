#include "platform/os/files.h"
#include "support/fixture.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>

namespace telvoran {
namespace {

class Files : public testing::Test {
protected:
    static QStringList everythingIn(const QString& path) { return QDir(path).entryList(QDir::Files | QDir::Hidden); }

    WorkingFolder folder;
};

TEST_F(Files, PathsComeWithBackslashesAndInAnyCase)
{
    ASSERT_TRUE(makeFolder("EFACTUR") && makeFolder("efactur\\Aceptads\\"));
    ASSERT_TRUE(writeFile("Efactur\\ACEPTADS\\Sob_1.xml", "one"));
    ASSERT_TRUE(writeFile("Efactur\\ACEPTADS\\sob_1.xml", "other"));
    ASSERT_TRUE(writeFile("EFACTUR/Aceptads/Rep_1.xml", "report"));

    EXPECT_EQ(realPath(folder.path() + "\\efactur\\aceptads\\REP_1.XML"), folder.path("EFACTUR/Aceptads/Rep_1.xml"));
    EXPECT_EQ(realPath("efactur\\New\\x"), "EFACTUR/New/x");
    EXPECT_EQ(readFile("efactur\\aceptads\\Sob_1.xml"), "one");
    EXPECT_EQ(readFile("efactur\\aceptads\\sob_1.xml"), "other");
    EXPECT_FALSE(readFile("EFACTUR"));

    const auto listed = listFiles("efactur\\aceptads\\", "SOB*.xml");
    ASSERT_EQ(listed.size(), 2U);
    EXPECT_EQ(listed[0].name, "Sob_1.xml");
    EXPECT_EQ(listed[1].size, 5);
}

TEST_F(Files, AShortWriteLeavesTheOldFileAndNothingElse)
{
    ASSERT_TRUE(writeFile("a.xml", "old"));

    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    const rlimit full{1000, before.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &full);
    const bool written = writeFile("a.xml", QByteArray(5000, 'x'));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readFile("a.xml"), "old");
    EXPECT_EQ(everythingIn("."), QStringList{"a.xml"});
}

TEST_F(Files, NothingIsReplacedUnaskedOrWrittenThroughALink)
{
    ASSERT_TRUE(writeFile("a", "A") && writeFile("b", "B") && QFile::link("b", "link"));
    EXPECT_FALSE(writeFile("a", "new", IfTaken::Fail));
    EXPECT_FALSE(moveFile("a", "b", IfTaken::Fail));
    EXPECT_FALSE(moveFile("a", "missing\\a"));
    EXPECT_TRUE(writeFile("link", "new"));
    EXPECT_EQ(readFile("b"), "B");

    EXPECT_TRUE(moveFile("a", "b"));
    EXPECT_EQ(readFile("b"), "A");
    EXPECT_EQ(everythingIn("."), QStringList({"b", "link"}));
}

TEST_F(Files, SettingsStandAsWrittenAndErrorsNameThem)
{
    using testing::HasSubstr;
    using testing::ThrowsMessage;

    EXPECT_THAT([] { Settings::load(); }, ThrowsMessage<SettingError>(HasSubstr("telvoran.ini")));
    ASSERT_TRUE(
        writeFile("telvoran.ini", "\xEF\xBB\xBF# note\r\n[Db]\r\ndbpassword = a=B;c\\ñ#\r\nDbUser =\nPort=x\n"));
    const Settings settings = Settings::load();
    EXPECT_EQ(settings.text("DbPassword"), "a=B;c\\ñ#");
    EXPECT_EQ(settings.integer("Other", 7, 1, 9), 7);
    EXPECT_THAT([&] { return settings.text("DbUser"); },
                ThrowsMessage<SettingError>(HasSubstr("Falta el parámetro DbUser")));
    EXPECT_THAT([&] { return settings.integer("Port", 1, 1, 9); }, ThrowsMessage<SettingError>(HasSubstr("Port")));

    ASSERT_TRUE(writeFile("telvoran.ini", "A = 1\nDbPassword secret\n"));
    EXPECT_THAT([] { Settings::load(); },
                ThrowsMessage<SettingError>(testing::AllOf(HasSubstr("línea 2"), testing::Not(HasSubstr("secret")))));
}

TEST(CancelCheck, AsksOnlyAfterEscAndForgetsTheAnswer)
{
    SteppedClock clock;
    ScriptedOperator op(clock);
    op.keys = QString("6") + escapeKey + escapeKey;
    op.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(cancelCheck(op));
    EXPECT_TRUE(op.questions.isEmpty());
    EXPECT_FALSE(cancelCheck(op));
    EXPECT_TRUE(cancelCheck(op));
    EXPECT_FALSE(cancelCheck(op));
}

} // namespace
} // namespace telvoran
