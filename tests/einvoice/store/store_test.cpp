/*
 * Checks how file names are classified and built, and how a store on disk adds, moves, replaces
 * and clears away files. The name tests compare strings, while the store tests share a fixture
 * that makes the subfolders before each test body runs. Those tests put bytes into one folder,
 * often move them to another, then list names or read the bytes back to see what survived.
 */
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "support/fixture.h"

#include <QDir>

namespace telvoran {
namespace {

QStringList namesIn(const StoreFolder& folder)
{
    // Hidden and system entries are listed too, so that names starting with a dot and broken links
    // cannot escape a comparison.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

TEST(FileNames, TellWhatAWaitingFileIs)
{
    // Case is ignored, and a stem that merely ends in "AD", as in "SOBRE CIUDAD.XML", is enough
    // for an addendum copy. The M prefix outranks that ending, but needs its underscore:
    // "memo.xml" is Other.
    const std::pair<const char*, FileKind> cases[] = {
        {"Sob_21_20260310_1110000001.xml", FileKind::Envelope},
        {"sob.xml", FileKind::Envelope},
        {"Sob_21_20260310_1110000001AD.xml", FileKind::AddendumCopy},
        {"SOBRE CIUDAD.XML", FileKind::AddendumCopy},
        {"Rep_21_20260309_1.xml", FileKind::DailyReport},
        {"M_5_sob_ad.xml", FileKind::Acknowledgement},
        {"ME_5_sob_a.xml", FileKind::Acknowledgement},
        {"memo.xml", FileKind::Other},
        {"Sob_a.xml.tmp", FileKind::Other},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(kindOfWaitingFile(name), kind) << name;
}

TEST(FileNames, AreBuiltFromSafeParts)
{
    EXPECT_EQ(addendumFileName(envelopeFileName("21 ", "20260310_7")), "Sob_21_20260310_7AD.xml");
    EXPECT_EQ(mailedAddendumFileName("Sob_21_20260310_7AD.xml"), "sob_21_20260310_7.xml");
    EXPECT_EQ(reportFileName("21", Date(2026, 3, 9), 2), "Rep_21_20260309_2.xml");
    // Dots, separators and spaces drop out of the first part, so it cannot point to another
    // folder; an empty one leaves two underscores in a row.
    EXPECT_EQ(replyFileName(" ../4a\\2 ", "Sob_A.xml"), "M_4a2_sob_a.xml");
    EXPECT_EQ(replyFileName("", "Rep_A.xml"), "M__rep_a.xml");
}

TEST(FileNames, OfAttachmentsAreThoseOfPlainFiles)
{
    // Lengths are held to 200 bytes of UTF-8 with the extension kept: 3 + 96 * 2 + 4 = 199, and
    // one more two-byte "ñ" would make 201.
    const std::pair<QString, QString> cases[] = {
        {"Factura año 1.pdf", "Factura año 1.pdf"},
        {"../Sob_x.xml", "Sob_x.xml"},
        {"..\\a/..\\Rep_x.xml", "Rep_x.xml"},
        {"C:a\r\n*.xml", "C_a___.xml"},
        {"", "adjunto"},
        {"..", "adjunto"},
        {"a/", "adjunto"},
        {".~1.tmp. ", "~1.tmp"},
        {"NUL.xml", "_NUL.xml"},
        {"Sob" + QString(300, u'ñ') + ".xml", "Sob" + QString(96, u'ñ') + ".xml"},
        {"a." + QString(300, u'b'), "a." + QString(198, u'b')},
        // Cut between whole characters: a letter keeps its accent or goes with it.
        {"Sob" + QString(96, u'ñ') + "A\u0301x.xml", "Sob" + QString(96, u'ñ') + ".xml"},
    };
    for (const auto& [claimed, saved] : cases)
        EXPECT_EQ(attachmentFileName(claimed), saved);
}

class Store : public testing::Test {
protected:
    // EXPECT is used because a fatal ASSERT returns from its function, which a constructor does
    // not allow.
    Store() { EXPECT_EQ(store.makeSubFolders(), std::nullopt); }

    // Must stay declared before the store, whose initializer calls folder.path().
    WorkingFolder folder;
    EfacturStore store{folder.path()};
};

TEST_F(Store, FindsItsFoldersInAnyCaseAndNamesOneItCannotMake)
{
    ASSERT_TRUE(QDir().mkpath("Base/Efactur/aceptads"));
    ASSERT_TRUE(writeFile("Base/Efactur/ENVIADS", "a file"));

    const EfacturStore other("base\\EFACTUR\\");

    EXPECT_EQ(other.acceptedIn(Date(2026, 3, 1)).path(), "Base/Efactur/aceptads/2026-03");
    EXPECT_EQ(other.makeSubFolders(), "Base/Efactur/ENVIADS");
}

TEST_F(Store, NeverLetsOneFileTakeThePlaceOfAnother)
{
    EXPECT_EQ(store.received.add("Sob_A.xml", "first"), "Sob_A.xml");
    EXPECT_EQ(store.received.add("Sob_A.xml", "other"), "Sob_A_1.xml");
    // The same bytes under the same name give back the existing file's name instead of a further
    // copy.
    EXPECT_EQ(store.received.add("Sob_A.xml", "other"), "Sob_A_1.xml");
    EXPECT_TRUE(store.received.fileInto(store.accepted, "Sob_A.xml"));
    // "third" differs from the filed "first", so it becomes sob_a_1.xml; the second "first"
    // matches sob_a.xml and leaves no new file.
    for (const char* bytes : {"third", "first"}) {
        ASSERT_EQ(store.received.add("Sob_A.xml", bytes), "Sob_A.xml");
        EXPECT_TRUE(store.received.fileInto(store.accepted, "Sob_A.xml"));
    }

    EXPECT_EQ(namesIn(store.received), QStringList{"Sob_A_1.xml"});
    EXPECT_EQ(namesIn(store.accepted), (QStringList{"sob_a.xml", "sob_a_1.xml"}));
    EXPECT_EQ(store.accepted.read("sob_a.xml"), "first");
    EXPECT_EQ(store.accepted.read("sob_a_1.xml"), "third");
}

TEST_F(Store, DoesNotCountThroughEveryFileOfOneName)
{
    // Fills a.xml and a_1.xml to a_99.xml, each with different bytes.
    for (int number = 0; number < 100; ++number)
        ASSERT_TRUE(store.received.add("a.xml", QByteArray::number(number)));

    // SHA-256 of "abc" begins ba7816b, which is 195,527,019.
    EXPECT_EQ(store.received.add("a.xml", "abc"), "a_195527119.xml");
    EXPECT_EQ(store.received.add("a.xml", "abc"), "a_195527119.xml");
}

TEST_F(Store, KeepsAReportUnderItsExactNameAndNeverEmptiesIt)
{
    for (const char* bytes : {"old", "new"}) {
        ASSERT_TRUE(store.waiting.replace("Rep_1.xml", bytes));
        // The refused empty write must leave the earlier bytes in place, since the next line still
        // files them.
        EXPECT_FALSE(store.waiting.replace("Rep_1.xml", ""));
        EXPECT_TRUE(store.waiting.fileIntoReplacing(store.accepted, "Rep_1.xml"));
    }

    EXPECT_EQ(store.waiting.add("M_1_a.xml", ""), std::nullopt);
    EXPECT_EQ(namesIn(store.waiting), QStringList());
    EXPECT_EQ(store.accepted.read("rep_1.xml"), "new");
    EXPECT_TRUE(store.accepted.hasInAnyCase("Rep_1.xml"));
}

TEST_F(Store, ClearsAwayWhatAStopLeftHalfWrittenAndNothingElse)
{
    // February is the month before the date passed to removeUnfinished below, so its folder is
    // covered as well.
    const StoreFolder lastMonth = store.acceptedIn(Date(2026, 2, 28));
    ASSERT_TRUE(lastMonth.make());
    // Only the names that a write makes: ".~", the writer's process number, ".tmp".
    const QStringList others{".~lock.tmp", "4711.tmp",      ".~1 copia del operador.tmp",
                             ".~4711.TMP", ".~04711.tmp",   ".~47a11.tmp",
                             ".~.tmp",     ".~4711.tmp.bak"};
    for (const StoreFolder& each : {store.waiting, store.received, lastMonth}) {
        for (const QString& name : others + QStringList{".~4711.tmp", ".~1.tmp"})
            ASSERT_TRUE(each.replace(name, "<Envio"));
    }
    // A folder and a link with matching names must both stay, because only regular files are
    // cleared.
    ASSERT_TRUE(makeFolder(store.accepted.pathOf(".~4712.tmp")));
    ASSERT_TRUE(QFile::link(store.waiting.pathOf("4711.tmp"), store.accepted.pathOf(".~4713.tmp")));

    store.removeUnfinished(Date(2026, 3, 1));

    for (const StoreFolder& each : {store.waiting, store.received, lastMonth}) {
        QStringList left = namesIn(each);
        left.sort();
        QStringList expected = others;
        expected.sort();
        EXPECT_EQ(left, expected);
    }
    EXPECT_TRUE(folderExists(store.accepted.pathOf(".~4712.tmp")));
    EXPECT_TRUE(QFileInfo(store.accepted.pathOf(".~4713.tmp")).isSymLink());
}

TEST_F(Store, FollowsNoLinkAndKeepsAFileThatItCannotMove)
{
    ASSERT_TRUE(writeFile("secret", "key"));
    ASSERT_TRUE(QFile::link(folder.path("secret"), store.received.pathOf("a.xml")));

    EXPECT_EQ(store.received.read("a.xml"), "");
    // The link's target holds these same bytes, yet the link is not taken as an existing copy, so
    // the next number is used.
    EXPECT_EQ(store.received.add("a.xml", "key"), "a_1.xml");
    // The month folder is not made first, so the move fails and the source must remain.
    EXPECT_FALSE(store.received.fileInto(store.acceptedIn(Date(2026, 3, 1)), "a_1.xml"));
    EXPECT_TRUE(store.received.has("a_1.xml"));
}

} // namespace
} // namespace telvoran
