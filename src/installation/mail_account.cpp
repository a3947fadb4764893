/*
 * Builds a mail account from the texts that hold an address and a server, logs in there, and sorts
 * what came of a message into a `Delivery`. `sendMail` and `mailboxLogin` both get their login
 * from `loginAt`, so SMTP and POP3 share their time limits and TLS rule. Troubles are told through
 * `auditOnceADay`. Within a `MailPass`, `ctx.mailServersHeld` gathers the servers that held a
 * message up, and `sendMail` leaves those alone until the pass ends.
 */
#include "installation/mail_account.h"

#include "installation/audit.h"
#include "library/scrambler.h"
#include "platform/context.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/installation.h"

#include <algorithm>

namespace telvoran {
namespace {

using namespace std::chrono_literals;

constexpr QChar wholeAddressMarker = u'[';
constexpr QChar noAuthenticationMarker = u']';

/// Whether the installation lets the password go to a server that speaks no TLS. It is said in the
/// trail, since anyone on the path may read it then.
bool allowsLoginWithoutTls(Context& ctx)
{
    if (ctx.settings.number(mailWithoutTlsSetting) == 0)
        return false;
    // Said whenever a login is built under this setting, before it is known whether the server
    // speaks TLS.
    auditOnceADay(ctx, erpDaemonUser, "La contraseña de correo puede ir sin cifrar: lo permite MailWithoutTls");
    return true;
}

std::chrono::seconds mailTimeout(Context& ctx)
{
    return std::chrono::seconds(ctx.settings.number(mailTimeoutSetting));
}

/// The mail standard gives a server ten minutes to answer for a message.
std::chrono::seconds answerTimeout(Context& ctx)
{
    return std::chrono::seconds(ctx.settings.number(mailAnswerTimeoutSetting));
}

/// A server with which TLS cannot be had is kept from the password, and would otherwise stop the
/// mail without a word. True when it was so.
bool noteTlsTrouble(Context& ctx, TlsTrouble trouble)
{
    const QString tls = "El servidor de correo no pasa TLS: ";
    QString text;
    switch (trouble) {
    case TlsTrouble::None:
        // Leaves before the trail is touched, so that the caller goes on to look for another
        // cause.
        return false;
    case TlsTrouble::NotOffered:
        text = "El servidor de correo no ofrece TLS: sin MailWithoutTls no recibe la contraseña";
        break;
    case TlsTrouble::BrokenHandshake:
    case TlsTrouble::UntrustedCertificate:
    case TlsTrouble::CertificateOfAnotherHost:
        text = tls + serverTlsFault(trouble);
        break;
    case TlsTrouble::UnreadableAuthorities:
        text = "El correo no puede usar TLS: no se puede leer el archivo de CaFile";
        break;
    }
    auditOnceADay(ctx, erpDaemonUser, text);
    return true;
}

/// A password changed on the server and not in the program stops the mail without a word otherwise.
void noteRefusedLogin(Context& ctx, const QString& what, const QString& user)
{
    auditOnceADay(ctx, erpDaemonUser, "El servidor de correo rechaza el ingreso " + what + " de " + user);
}

// Always fills in the user; `logIn` takes it out again for an account that doesn't authenticate.
// `whileWaiting` keeps a reference to `ctx.op`, so the login must not outlive it.
MailLogin loginAt(Context& ctx, const MailAccount& account, int port, MailDeadline deadline)
{
    return {
        .host = account.host,
        .port = port,
        .user = account.loginUser,
        .password = account.password,
        .caFile = realPath(ctx.settings.text("CaFile", {})),
        .timeout = mailTimeout(ctx),
        .answerTimeout = answerTimeout(ctx),
        .deadline = deadline,
        .withoutTls = allowsLoginWithoutTls(ctx),
        .whileWaiting = [&op = ctx.op] { op.pause(0ms); },
    };
}

bool logIn(Context& ctx, SmtpSession& session, const MailAccount& account, SecondLogin secondLogin,
           MailDeadline deadline)
{
    MailLogin login = loginAt(ctx, account, account.smtpPort, deadline);
    if (!account.authenticates)
        login.user.reset();
    if (session.logIn(login))
        return true;
    // A second try would meet the same TLS trouble, or a deadline already past, so neither gets
    // one.
    if (noteTlsTrouble(ctx, session.tlsTrouble()) || session.ranOutOfTime())
        return false;
    if (secondLogin == SecondLogin::WithWholeAddress) {
        if (login.user)
            login.user = account.address;
        if (session.logIn(login))
            return true;
    }
    // Names the user of the last try, which after a second one is the whole address.
    if (session.loginRefused())
        noteRefusedLogin(ctx, "para enviar", login.user.value_or(QString()));
    return false;
}

// The clock's time of day joined to its own UTC offset, so that the result doesn't depend on the
// system's time zone.
QDateTime zonedNow(const Clock& clock)
{
    const DateTime now = clock.now();
    return {now.date.toQDate(), QTime::fromMSecsSinceStartOfDay(static_cast<int>(now.sinceMidnight.count())),
            Qt::OffsetFromUTC, static_cast<int>(std::chrono::seconds(clock.utcOffset()).count())};
}

} // namespace

std::optional<MailAccount> mailAccountOf(const QString& addressText, const QString& serverText)
{
    const QString text = trimBlanks(addressText);
    if (!text.contains(u'@'))
        return std::nullopt;

    MailAccount account;
    // `front` needs a text that isn't empty, which the "@" found above ensures.
    const bool marked = text.front() == wholeAddressMarker || text.front() == noAuthenticationMarker;
    account.address = marked ? trimBlanks(text.mid(1)) : text;
    account.loginUser = marked ? account.address : text.section(u'@', 0, 0);
    account.authenticates = text.front() != noAuthenticationMarker;
    account.host = trimBlanks(serverText.section(u':', 0, 0));
    if (serverText.contains(u':')) {
        const qint64 port = leadingNumber(serverText.section(u':', 1)).toInteger();
        // "mail.example.com:587" gives port 587, and a text without a colon keeps the default 25.
        // A number too large for an int becomes 0 instead of wrapping round to some other port.
        account.smtpPort = std::in_range<int>(port) ? static_cast<int>(port) : 0;
    }
    return account;
}

std::optional<MailAccount> companyMailAccount(Context& ctx, const QString& addressText)
{
    const Row company = ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprWeb});
    auto account = mailAccountOf(addressText, company[EMPRES::EmprWeb]);
    const Row owner = ctx.db.find({USUARI::UsuaCod(posDaemonUser)}, {USUARI::UsuaPwd});
    // The column's trailing blanks go first, so that `xencripta` doesn't work on them. Without the
    // user's row the account is still returned, with an empty password.
    if (account && owner)
        account->password = trimBlanks(xencripta(ctx.settings, trimRight(owner[USUARI::UsuaPwd])));
    return account;
}

MailDeadline mailDeadline(Context& ctx)
{
    // With the default `MailTimeout` of 60 this is 180 seconds from now. The steady clock keeps
    // the bound when the system's time is changed.
    return std::chrono::steady_clock::now() + 3 * mailTimeout(ctx);
}

Delivery sendMail(Context& ctx, const MailAccount& account, MailMessage message, SecondLogin secondLogin,
                  std::optional<MailDeadline> deadline, const std::function<void()>& whenTaken)
{
    // Servers are held by host and port, so the company's addresses at one server share the hold.
    const QString server = account.host + u':' + QString::number(account.smtpPort);
    // The set exists only while a `MailPass` is open; without one, nothing is held.
    if (ctx.mailServersHeld && ctx.mailServersHeld->contains(server))
        return Delivery::HeldUp;
    message.from.address = account.address;
    SmtpSession session;
    if (logIn(ctx, session, account, secondLogin, deadline ? *deadline : mailDeadline(ctx))
        && session.send(message, zonedNow(ctx.clock), whenTaken))
        return Delivery::Sent;
    // A refusal is the server's answer, however late it came.
    if (!session.refusal().isEmpty()) {
        auditOnceADay(ctx, erpDaemonUser,
                      "El servidor de correo rechaza un correo: " + trimBlanks(QString::fromUtf8(session.refusal())));
        return Delivery::Refused;
    }
    // Marks the server for the rest of the pass on its way out, so each result returned through
    // here also decides what later messages meet.
    const auto held = [&](Delivery delivery) {
        // Where the server held on to the recipient, the rest of the pass's mail may still go to it.
        if (ctx.mailServersHeld && delivery != Delivery::RecipientStalled)
            ctx.mailServersHeld->insert(server);
        return delivery;
    };
    if (session.answerMissing())
        return held(Delivery::Unanswered);
    if (session.stalled())
        return held(session.recipientStalled() ? Delivery::RecipientStalled : Delivery::Stalled);
    // What is left is a failure without delay, such as a refused login or TLS trouble. The server
    // isn't held, so the next message tries it again.
    if (!session.ranOutOfTime())
        return Delivery::Refused;
    // Only a passed deadline gets this line; the unanswered and stalled cases have returned above
    // without one.
    auditServerHeldUp(ctx);
    return held(session.cutShort() ? Delivery::CutShort : Delivery::HeldUp);
}

// Passes must not be nested: an inner one would replace the set, and its end would drop the hold
// for the outer one too.
MailPass::MailPass(Context& ctx) : m_ctx(ctx)
{
    m_ctx.mailServersHeld = std::make_shared<std::set<QString>>();
}

MailPass::~MailPass()
{
    m_ctx.mailServersHeld.reset();
}

void auditServerHeldUp(Context& ctx)
{
    auditOnceADay(ctx, erpDaemonUser, "El servidor de correo no terminó a tiempo: se lo deja hasta la próxima pasada");
}

MailLogin mailboxLogin(Context& ctx, const MailAccount& account)
{
    // The deadline runs from this call, not from the opening of the mailbox. The account's SMTP
    // port and its `authenticates` play no part here: an address marked "]" still gives its user
    // and password.
    return loginAt(ctx, account, ctx.settings.number(pop3PortSetting), mailDeadline(ctx));
}

bool logInToMailbox(Context& ctx, Pop3Session& session, const MailLogin& login, Pop3Session::Watch watch)
{
    if (session.logIn(login, std::move(watch)))
        return true;
    // The result isn't needed: the causes below are checked on their own, and the mailbox stays
    // closed whichever it was.
    noteTlsTrouble(ctx, session.tlsTrouble());
    if (session.loginRefused())
        noteRefusedLogin(ctx, "al buzón", login.user.value_or(QString()));
    // The mailbox would otherwise never be read again, without a word.
    if (session.listingTooScattered())
        auditOnceADay(
            ctx, erpDaemonUser,
            QString("El buzón lista más de %1 correos fuera de orden: no se lo lee").arg(session.heldAtOnce()));
    return false;
}

} // namespace telvoran
