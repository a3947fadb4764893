/*
 * Feeds each input as a mail message to the program's mailbox reading, over a local POP3 server,
 * and checks what reaches the disk. The attachments that `parseMail` finds in the message as sent
 * must all turn up in the store's folders, unless empty. If the message is still on the server
 * afterwards, a second pass must change nothing. `pass` does one round of reading and is used for
 * both.
 */
#include "einvoice/exchange/mailbox.h"
#include "einvoice/exchange/received_envelopes.h"
#include "fuzz/one_message_server.h"
#include "fuzz/workbench.h"
#include "platform/net/mail_message.h"

namespace telvoran::fuzz {

namespace {

/// The forms that mail programs use and `composeMail` does not.
constexpr auto variedMail = R"(Received: from mx.example by mail.example; Mon, 5 Jan 2015 09:30:00 -0300
From: =?iso-8859-1?Q?Araz=E1?= <cfe@araza.example>
To: Compras: efactura@nandubay.example;
Subject: =?utf-8?B?RmFjdHVyYQ==?=
Content-Type: multipart/mixed; boundary="a"

--a
Content-Type: multipart/alternative; boundary=b

--b
Content-Type: text/plain; charset=iso-8859-1
Content-Transfer-Encoding: quoted-printable

Buen d=EDa
--b--
--a
Content-Type: application/pdf; name="=?utf-8?Q?Factura_N=C2=BA1.pdf?="
Content-Transfer-Encoding: base64

JVBERi0xLjQ=
--a
Content-Type: text/xml
Content-Disposition: attachment; filename*0*=utf-8''..%2FSob_%C3%91; filename*1=".xml"

<EnvioCFE xmlns="http://cfe.dgi.gub.uy"><Caratula><RUCEmisor>219001110012</RUCEmisor></Caratula></EnvioCFE>
--a
Content-Disposition: attachment; filename="C:\\nul.txt"
Content-Transfer-Encoding: x-uuencode

begin 644 a
#86)C
`
end
--a
Content-Type: message/rfc822

Subject: Devuelto

Texto
--a--
)";

class MailTarget final : public Target {
public:
    // The members are built before this body runs, so the server already has its port.
    MailTarget() { m_bench.settings.set("Pop3Port", QString::number(m_server.port())); }

    std::vector<QByteArray> seeds() override
    {
        // Two attachments share a name but not their bytes, and the third's name takes 600 bytes
        // in UTF-8, beyond the 255 that common Linux file systems allow.
        const MailMessage bounce{.from = {"postmaster@araza.example"},
                                 .attachments = {{"ME_1.xml", "a"}, {"ME_1.xml", "b"}, {QString(300, u'ñ'), "c"}}};
        return {m_bench.sampleMail(), variedMail, composeMail(bounce, m_bench.clock.today().toQDate().startOfDay())};
    }

    void run(const QByteArray& input) override
    {
        m_bench.clear();
        const ReceivedMail mail = parseMail(m_server.put(input));

        const auto kept = pass();
        // Files are matched by their bytes, since the name on disk may differ from the one in the
        // mail.
        for (const MailAttachment& attachment : mail.attachments)
            require(attachment.bytes.isEmpty() || std::ranges::count(kept, attachment.bytes) > 0,
                    "an attachment was not kept: " + attachment.name);

        if (m_server.holdsMessage()) {
            m_bench.clock.advance(std::chrono::milliseconds(1)); // answers are named by the time
            const auto answers = Workbench::contentsOf(m_bench.store.waiting);
            // `pass` has to stand first: the outbox is read only after the second round, and then
            // compared with the first round's answers.
            require(pass() == kept && Workbench::contentsOf(m_bench.store.waiting) == answers,
                    "a message that stays was handled twice");
            // Sets the clock back, so that every input starts at the same time.
            m_bench.clock.advance(std::chrono::milliseconds(-1));
        }
    }

private:
    /// Gives every attachment that is on disk afterwards.
    std::vector<QByteArray> pass()
    {
        const EfacturStore& store = m_bench.store;
        const auto waiting = store.waiting.list("*").size();
        require(pdaemdgi8(m_bench.ctx) == MailboxResult::Done, "the mailbox could not be read");
        // Checked before `pdaemdgi6` runs, because answers belong in this same folder and would
        // change the count.
        require(store.waiting.list("*").size() == waiting, "an attachment reached the outbox");
        pdaemdgi6(m_bench.ctx);
        m_bench.requireUndisturbed();

        std::vector<QByteArray> kept;
        for (const StoreFolder* folder : {&store.received, &store.accepted, &store.rejected})
            std::ranges::move(Workbench::contentsOf(*folder), std::back_inserter(kept));
        return kept;
    }

    Workbench m_bench;
    OneMessageServer m_server;
};

} // namespace

std::unique_ptr<Target> mailTarget()
{
    return std::make_unique<MailTarget>();
}

} // namespace telvoran::fuzz
