/*
 * Pins down the exact output of small library routines, mostly by comparing inputs with expected
 * results. The amount, code page, tokenizer, range, container and digest tests work on values in
 * memory, while the Locals and QR tests use files with relative names while a WorkingFolder is
 * alive. For desktop mail, RecordingClient and RecordingHost take the place of the real programs,
 * so the tests compare recorded calls instead of sending mail.
 */
#include "library/amount_words.h"
#include "library/code_pages.h"
#include "library/containers.h"
#include "library/desktop_mail.h"
#include "library/locals.h"
#include "library/qr_code.h"
#include "library/tokenizer.h"
#include "platform/os/files.h"
#include "support/fixture.h"
#include "support/tool_output.h"

namespace telvoran {
namespace {

TEST(AmountWords, KeepTheirWording)
{
    // Amounts are rounded to cents before they are worded: 12.999 becomes 13.00 and reads "trece",
    // not "doce con 99/100". The rows 0.50, -3 and 1e15 give an empty string, so a caller must be
    // ready for an amount without words.
    const std::pair<Decimal, QString> cases[] = {
        {0, "cero con  0/100."},
        {0.50_dec, ""},
        {-3, ""},
        {1e15_dec, ""},
        {12.05_dec, "doce con  5/100."},
        {12.999_dec, "trece con  0/100."},
        {100, "cien con  0/100."},
        {130, "ciento treinta con  0/100."},
        {1001, "un mil uno con  0/100."},
        {21021, "veintiun mil veintiuno con  0/100."},
        {1234567.89_dec, "un millon, doscientos treinta y cuatro mil quinientos sesenta y siete con 89/100."},
        {5'000'000'000, "cinco mil millones, con  0/100."},
        {5'001'000'000, "cinco mil un millon, con  0/100."},
        {2'000'000'000'016, "dos billones, dieciseis con  0/100."},
    };
    for (const auto& [amount, words] : cases)
        EXPECT_EQ(xLetra(amount), words) << amount;
    EXPECT_EQ(xUpperLetter(1'000'031), "UN MILLON, TREINTA y UNO con  0/100.");
    EXPECT_EQ(xLetter(1'000'001'000'000), "un bill¢n, un mill¢n, con  0/100.");
}

TEST(CodePages, GiveEachCharacterOneByte)
{
    // A letter and a separate accent are composed before they are encoded, so A plus U+0301 takes
    // one byte. Q has no composed form and loses its accent, while an accent with no letter before
    // it becomes "?". A group of joined emoji counts as one character, hence three "?" for the
    // three groups.
    const QString acute = "\u0301";
    // As the code pages have them: "Á" is 0xC1 in Windows 1252 and 0xB5 in DOS 850, which DOS 437 lacks.
    const std::tuple<QString, QByteArray, QByteArray, QByteArray> cases[] = {
        {"A" + acute + "rbol", "\xC1rbol", "\xB5rbol", "Arbol"},
        {"Q" + acute, "Q", "Q", "Q"},
        {acute + "a", "?a", "?a", "?a"},
        {"😀👍🏽👨‍👩‍👧", "???", "???", "???"},
        {"a\r\nb", "a\r\nb", "a\r\nb", "a\r\nb"},
        {"€ñ", "\x80\xF1", "?\xA4", "?\xA4"},
    };
    for (const auto& [text, windows, dos850, dos437] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(toWindows1252(text), windows);
        EXPECT_EQ(toDos850(text), dos850);
        EXPECT_EQ(toDos437(text), dos437);
    }
    EXPECT_EQ(fromDos850("\xB5rbol"), "Árbol");
}

TEST(Tokenizer, SplitsAndClassifies)
{
    StringTokenizer tokens(" a b \t\t123\n12a\t\"abc\"\t''\t ");
    tokens.parseNumbers();
    QStringList seen;
    while (hasMoreTokens(tokens)) {
        // nextToken moves to the token that sToken and nToken then read. It needs its own
        // statement, because C++ does not fix the order in which the operands of + are evaluated.
        const bool isNumber = nextToken(tokens) == TokenKind::Number;
        seen << sToken(tokens) + (isNumber ? "=" : "~") + nToken(tokens).toString();
    }
    // Tabs and line ends separate tokens but spaces do not, so "a b " keeps its trailing space.
    // Two tabs in a row make no empty token, whereas '' does. "12a" is not a number, yet nToken
    // gives its leading 12.
    EXPECT_EQ(seen, QStringList({"a b ~0", "123=123", "12a~12", "abc~0", "~0"}));
    // Positions count from 1 and pass over empty pieces, so "b" is the second.
    EXPECT_EQ(xtoken("a;;b", ";", 2), "b");
    EXPECT_EQ(xtoken("a;b", ";", 3), "");
}

TEST(Ranges, HoldWhatTheirTextSays)
{
    const zovRange numbers("F", TypeLetter::Number, "1, 3-5,");
    for (int value = 0; value <= 6; ++value)
        EXPECT_EQ(numbers.isElement(Decimal(value)), value == 1 || (value >= 3 && value <= 5)) << value;
    EXPECT_FALSE(numbers.isElement(QString("1")));

    // An open end, an empty item in the middle or a second hyphen makes the text invalid, unlike
    // the trailing comma above.
    for (const QString text : {"1-", "-1", "1,,2", "1-2-3"})
        EXPECT_FALSE(zovRange("F", TypeLetter::Number, text).isValid()) << text.toStdString();
    EXPECT_FALSE(zovRange("F", TypeLetter::Number, "").isElement(Decimal(0)));
    EXPECT_TRUE(zovRange("", TypeLetter::Number, "1-").isElement(Decimal(9)));
    // The upper bound takes in texts that begin with it, so "CZ" lies within A-C.
    EXPECT_TRUE(zovRange("F", TypeLetter::Text, "A-C").isElement(QString("CZ")));
    EXPECT_FALSE(zovRange("F", TypeLetter::Text, "A-C").isElement(QString("D")));
}

TEST(Containers, StackAndCollection)
{
    Stack stack;
    xpush(stack, Decimal(1));
    xpush(stack, QString("b"));
    EXPECT_EQ(textOf(xpop(stack)), "b");
    EXPECT_EQ(textOf(xpop(stack)), "1");
    EXPECT_THROW(xpop(stack), std::out_of_range);

    Collection collection;
    collection.add(QString("ab"), Decimal(1));
    collection.add(QString("abc"), Decimal(2));
    // find matches the beginning of a key and returns a position counted from 1, which leaves 0 to
    // mean that nothing matched.
    EXPECT_EQ(collection.find(QString("a")), 1);
    EXPECT_EQ(textOf(collection.item(collection.find(QString("abc")))), "2");
    EXPECT_EQ(collection.find(QString("b")), 0);
}

TEST(Locals, ReadOnlyLinesWithAName)
{
    const WorkingFolder folder;
    // A name ends at the first "=", so "a==b" holds "=B". Names match in any case and the last
    // line wins: "empresa" replaces "Uno".
    ASSERT_TRUE(writeFile("a.ini", "Empresa = Uno\r\nsin igual\r\n=x\r\na==b\r\nf(x)=1\r\nempresa = A\xF1o"));
    Locals locals;
    locals.loadLocals("a.ini");
    // A missing file must leave what was already loaded.
    locals.loadLocals("missing.ini");
    EXPECT_EQ(textOf(locals.getLocals("EMPRESA")), "AÑO");
    EXPECT_EQ(textOf(locals.getLocals("a")), "=B");
    EXPECT_EQ(textOf(locals.getLocals("f(x)")), "");
}

TEST(QrCode, IsReadByAnotherDecoder)
{
    const WorkingFolder folder;
    const QString text = "https://example.invalid/consultaQR/cfe?210000000019,111,A,15,1220.00,20260310,a+b/c=";
    ASSERT_TRUE(xQRBitMap(text, "code.bmp"));
    EXPECT_EQ(outputOf("zbarimg", {"--quiet", "--raw", "code.bmp"}), text + "\n");
    EXPECT_FALSE(xQRBitMap(text, "missing\\code.bmp"));
}

TEST(QrCode, FindsTheDigestOfOneCfe)
{
    const auto cfe = [](const QString& number, const QString& digest) {
        return "<CFE version=\"1.0\"><TipoCFE>111</TipoCFE>\n<Serie>A</Serie>\n<Nro>" + number + "</Nro>\n<DigestValue>"
               + digest + "</DigestValue></CFE>";
    };
    // Number 15 comes first to show that 1 is compared with the whole number, not with its first
    // digit.
    const QString envelope = cfe("15", "first") + cfe("1", "second");
    EXPECT_EQ(xGetHash(envelope, 111, "A ", 1), "second");
    EXPECT_EQ(xGetHash(envelope, 101, "A", 1), "");
}

// Plays the mail program: attach succeeds only while isRunning, logOn accepts only "Ventas", and
// the dialog is declined. attach and logOn leave no entry in calls.
struct RecordingClient final : DesktopMailClient {
    bool attach() override { return isRunning; }
    bool start() override { return note("start", true); }
    bool logOn(const QString& profile) override { return profile == u"Ventas"; }
    bool logOnByDialog() override { return note("dialog", false); }
    void send(const DesktopMessage& message) override { calls << message.to; }
    void logOff() override { calls << "logOff"; }
    void quit() override { calls << "quit"; }

    bool note(const QString& call, bool result)
    {
        calls << call;
        return result;
    }

    bool isRunning = true;
    QStringList calls;
};

TEST(DesktopMail, EndsOnlyAProgramThatItStarted)
{
    RecordingClient client;
    newMessage(*getMailApplication(client, "Ventas"), {"attached"});
    xmSend(*xmLogin(client, "Ventas"), {"started"});
    client.isRunning = false;
    EXPECT_EQ(getMailApplication(client, "Nadie"), nullptr);
    // An attached program is only sent to. A started one gets logOff and quit, or just quit when
    // both ways of logging on fail.
    EXPECT_EQ(client.calls, QStringList({"attached", "start", "started", "logOff", "quit", "start", "dialog", "quit"}));
}

TEST(DesktopMail, NoValueChangesTheMessageHandedOver)
{
    RecordingHost host;
    MailtoClient client(host);
    client.send({"a@b.uy; c@d.uy?attach=x", "", "", "Año\r\nBcc: e&f", "uno\rdos"});
    // Characters that would begin another mailto field are escaped, the line break in the subject
    // becomes one space, and the lone \r in the body becomes %0D%0A.
    EXPECT_EQ(host.started.value(0).value(1),
              "mailto:a@b.uy,c@d.uy%3Fattach%3Dx?cc=&bcc=&subject=A%C3%B1o%20Bcc%3A%20e%26f&body=uno%0D%0Ados");
    host.canStart = false;
    EXPECT_THROW(client.send({}), std::runtime_error);
}

} // namespace
} // namespace telvoran
