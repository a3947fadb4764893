/*
 * Checks the writer and reader of mail, with no network in between. One case composes a mail and
 * parses the result back, so both directions are held to each other; another composes fields that
 * carry line ends of their own. The last two feed the parser alone: once a mail laid out in
 * several foreign styles, then input from which no arrival, sender or attachment can be had.
 */
#include "platform/net/mail_message.h"

#include "support/printers.h"

#include <gmock/gmock.h>

namespace telvoran {
namespace {

using testing::HasSubstr;
using testing::Not;

// A fixed time with a fixed offset keeps the Date line the same on any machine: three hours behind
// UTC must come out as "-0300".
const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0), Qt::OffsetFromUTC, -3 * 3600);

TEST(MailMessage, KeepsAccentsAndEveryByteOfAnAttachment)
{
    // The length of 14 is given because the bytes include a zero, where a length worked out from
    // the literal would stop.
    const QByteArray bytes("<a>\n\r\n.\r\0\xff</a>", 14);
    const QByteArray wire = composeMail({.from = {"yo@casa.example", "Pérez & Cía"},
                                         .to = {"tu@alla.example", "Muñoz, Ana"},
                                         .subject = "Notificación",
                                         .body = "uno\rdos\nEnvío\r\n",
                                         .attachments = {{"año.xml", bytes}}},
                                        noon);

    // Where char is signed, a byte above 127 is negative, so this one test refuses both zero bytes
    // and anything beyond ASCII.
    EXPECT_TRUE(std::ranges::all_of(wire, [](char byte) { return byte > 0; }));
    // Equal counts here and below mean that no CR and no LF stands alone.
    EXPECT_EQ(wire.count('\r'), wire.count("\r\n"));
    EXPECT_EQ(wire.count('\n'), wire.count("\r\n"));
    EXPECT_THAT(wire.toStdString(), HasSubstr("\r\n\r\nuno\r\ndos\r\nEnv=C3=ADo\r\n"));
    EXPECT_THAT(wire.toStdString(), HasSubstr("10 Mar 2026 12:00:00 -0300\r\n"));
    const ReceivedMail mail = parseMail(wire);
    EXPECT_EQ(mail.from.name, "Pérez & Cía");
    EXPECT_EQ(mail.to.name, "Muñoz, Ana");
    EXPECT_EQ(mail.subject, "Notificación");
    ASSERT_EQ(mail.attachments.size(), 1U);
    EXPECT_EQ(mail.attachments[0].name, "año.xml");
    EXPECT_EQ(mail.attachments[0].bytes, bytes);
}

TEST(MailMessage, NoTextStartsAHeader)
{
    // The line end sits inside the text, so copying a field as it is would begin a Bcc line. The
    // words may still appear, but not at the start of a line.
    const QString hostile = "x\r\nBcc: otro@mal.example";
    const MailMessage message{{hostile + "@a", hostile}, {hostile, hostile}, hostile, "", {{hostile, "bytes"}}};

    EXPECT_THAT(composeMail(message, noon).toStdString(), Not(HasSubstr("\nBcc")));
}

TEST(MailMessage, ReadsAttachmentsAsOtherProgramsWriteThem)
{
    // The first Received line is folded and has a semicolon within its comment; its date must win
    // over the older one below.
    const ReceivedMail mail = parseMail(R"(Received: from a (b; c) by ours;
	Tue, 10 Mar 2026 01:30:00 +0000
Received: by theirs; Mon, 1 Jan 2001 00:00:00 +0000
From: "Postmaster" <ventas@proveedor.example>
Content-Type: multipart/mixed; boundary=outer

--outer
Content-Type: multipart/alternative; boundary=inner

--inner

Hola
--inner
Content-Type: text/xml; name="=?ISO-8859-1?Q?Sob=5Fa=F1o.xml?="
Content-Transfer-Encoding: quoted-printable

<a>=F1</a>
--inner--
--outer
Content-Disposition: attachment; filename*=UTF-8''..%2Fdos.pdf
Content-Transfer-Encoding: base64

JVBERg==
--outer
Content-Type: message/rfc822

Content-Type: text/xml; name=sob_nuestro.xml

<b/>
--outer--
)");

    EXPECT_EQ(mail.from.address, "ventas@proveedor.example");
    EXPECT_EQ(mail.arrival.toString(Qt::ISODate), "2026-03-10T01:30:00Z");
    // Three parts count: the XML two levels down, the PDF and the enclosed mail. The plain "Hola"
    // does not.
    ASSERT_EQ(mail.attachments.size(), 3U);
    EXPECT_EQ(mail.attachments[0].name, "Sob_año.xml");
    // The transfer encoding is undone but the character set is left alone, so =F1 stays the single
    // byte F1.
    EXPECT_EQ(mail.attachments[0].bytes, "<a>\xf1</a>");
    // The name comes back as sent, folder part included, with %2F decoded to a slash.
    EXPECT_EQ(mail.attachments[1].name, "../dos.pdf");
    EXPECT_EQ(mail.attachments[1].bytes, "%PDF");
    EXPECT_EQ(mail.attachments[2].name, "");
    EXPECT_TRUE(mail.attachments[2].bytes.contains("<b/>"));
}

TEST(MailMessage, MakesNothingOfNonsense)
{
    QByteArray nested;
    // Each level opens a multipart inside the one before and closes none, so a parser that
    // recursed per level would go 3000 deep.
    for (int depth = 0; depth < 3000; ++depth)
        nested += QStringLiteral("Content-Type: multipart/mixed; boundary=b%1\n\n--b%1\n").arg(depth).toLatin1();
    const QByteArray groups = "Content-Type: message/rfc822\n\ncC : " + QByteArray("a:a:a:\n ").repeated(100'000);

    for (const QByteArray& bytes : {QByteArray(), QByteArray(100, '\0'), QByteArray("Received: by x; ayer\n\n"),
                                    QByteArray("From: grupo:;\nContent-Type: multipart/mixed\n\n--"), nested, groups}) {
        const ReceivedMail mail = parseMail(bytes);
        EXPECT_FALSE(mail.arrival.isValid());
        EXPECT_EQ(mail.from.address, "");
        EXPECT_TRUE(mail.attachments.empty());
    }
}

} // namespace
} // namespace telvoran
