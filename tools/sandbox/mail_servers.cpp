/*
 * Runs Dovecot and a Python SMTP server as child processes, each in a temporary folder through
 * which all data passes. The constructors put settings, account and certificate there, start the
 * program and wait for a text in its output that tells it is ready. Mail is then handed over and
 * read back as files, without speaking either protocol. When the program runs as root the servers
 * run as "nobody", so whatever is put in the folder has to change owner first. Destruction stops
 * the process before its folder goes.
 */
#include "sandbox/mail_servers.h"

#include "platform/os/files.h"

#include <QDeadlineTimer>
#include <QDir>

#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace telvoran::sandbox {
namespace {

using namespace std::chrono_literals;

// A template: dovecotConfiguration() fills in the words that begin with @. The log goes to stderr,
// which start() gathers in the output file, where the ready text is looked for. The empty chroot
// entries let the services run without root's rights, port 0 turns the pop3s listener off, and the
// closed anvil-auth-penalty socket, like the zero delay, keeps failed logins from slowing later
// ones.
constexpr auto dovecotSettings = R"(protocols = pop3
listen = 127.0.0.1
base_dir = @folder/run
state_dir = @folder/state
log_path = /dev/stderr
default_internal_user = @user
default_internal_group = @group
default_login_user = @user
first_valid_uid = 1
first_valid_gid = 0
disable_plaintext_auth = no
auth_failure_delay = 0
mail_location = maildir:@folder/Maildir
mail_fsync = never
passdb {
  driver = passwd-file
  args = @folder/passwd
}
userdb {
  driver = static
  args = uid=@user gid=@group home=@folder
}
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
service pop3-login {
  chroot =
  inet_listener pop3 {
    port = @port
  }
  inet_listener pop3s {
    port = 0
  }
}
)";

// Run by "python3 -c" with the folder as its argument. It binds port 0 and prints the port it was
// given, as in "40321 ready", which SmtpServer parses. Each mail is written as "arriving" and then
// renamed into "mail", so a reader never meets half a file; nine-digit names keep the order of
// arrival when sorted. The first line of a file holds login, sender, recipients and "tls" with
// tabs between, and the message's bytes follow unchanged. messages() depends on that layout.
constexpr auto smtpScript = R"(
import asyncio, itertools, logging, os, ssl, sys, warnings
from aiosmtpd.smtp import SMTP, AuthResult

os.chdir(sys.argv[1])
# The account comes in a file of the server's own, never on the command line, which every local user may read.
with open("account", encoding="utf-8") as file:
    user, password = file.read().split("\n")[:2]
os.remove("account")
os.mkdir("mail")
numbers = itertools.count(1)
logging.disable(logging.WARNING)
warnings.simplefilter("ignore")

tls = None
if os.path.exists("key.pem"):
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain("certificate.pem", "key.pem")

def authenticate(server, session, envelope, mechanism, given):
    known = not user or (given.login, given.password) == (user.encode(), password.encode())
    return AuthResult(success=known, handled=False, auth_data=given.login.decode())

class Keeper:
    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.endswith("@refused.example"):
            return "550 No such mailbox"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        login = session.auth_data if session.authenticated else ""
        facts = [login, envelope.mail_from, ",".join(envelope.rcpt_tos), "tls" if session.ssl else ""]
        with open("arriving", "wb") as file:
            file.write("\t".join(facts).encode() + b"\n" + envelope.original_content)
        os.rename("arriving", "mail/%09d" % next(numbers))
        return "250 OK"

def session():
    return SMTP(Keeper(), hostname="localhost", tls_context=tls, authenticator=authenticate,
                auth_required=bool(user), auth_require_tls=False)

async def serve():
    server = await asyncio.get_running_loop().create_server(session, "127.0.0.1", 0)
    print("%d ready" % server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(serve())
)";

// The numbers serve chown and setuid, the names Dovecot's settings.
struct Owner {
    uid_t uid;
    gid_t gid;
    QString user;
    QString group;
};

/// Dovecot will not serve mail as root.
const Owner& serverOwner()
{
    static const Owner owner = [] {
        // Root becomes "nobody" with that user's primary group; anyone else stays who they are,
        // with their effective group.
        const passwd* user = geteuid() == 0 ? getpwnam("nobody") : getpwuid(geteuid());
        const group* itsGroup = user != nullptr ? getgrgid(geteuid() == 0 ? user->pw_gid : getegid()) : nullptr;
        if (itsGroup == nullptr)
            throw std::runtime_error("There is no user to run a mail server as.");
        return Owner{user->pw_uid, itsGroup->gr_gid, QString::fromLocal8Bit(user->pw_name),
                     QString::fromLocal8Bit(itsGroup->gr_name)};
    }();
    return owner;
}

void handOver(const QString& path)
{
    // Without root's rights this gives our own files to ourselves, which is allowed, so callers
    // need not tell the two cases apart.
    if (chown(QFile::encodeName(path).constData(), serverOwner().uid, serverOwner().gid) != 0)
        throw std::runtime_error("Cannot hand " + path.toStdString() + " to the mail server.");
}

// Binding port 0 lets the kernel choose, and getsockname tells its choice. The port is free again
// once the probe is closed, so another program may take it before the server does.
int freePort()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0
                       && getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(probe);
    if (!bound)
        throw std::runtime_error("There is no free loopback port.");
    return ntohs(address.sin_port);
}

// Has to come before start(): the SMTP script looks for key.pem only once, as it begins, and
// Dovecot's settings name both files.
void putCertificate(const ServerProcess& server, const MailServerSetup& setup)
{
    if (!setup.tls)
        return;
    server.put("certificate.pem", readFile(setup.tls->certificateFile).value());
    server.put("key.pem", readFile(setup.tls->keyFile).value());
}

QByteArray dovecotConfiguration(const ServerProcess& server, const MailServerSetup& setup, int port)
{
    QString text(dovecotSettings);
    // Added before the replacements, since these lines hold @folder too. The "<" makes Dovecot
    // read the value from the named file.
    text += setup.tls ? "ssl_cert = <@folder/certificate.pem\nssl_key = <@folder/key.pem\n" : "ssl = no\n";
    return text.replace("@user", serverOwner().user)
        .replace("@group", serverOwner().group)
        .replace("@port", QString::number(port))
        .replace("@folder/", server.pathOf({}) + u'/')
        .replace("@folder", server.pathOf({}))
        .toUtf8();
}

} // namespace

// Not under TMPDIR: "nobody" must reach the folder, and a socket's path must stay short.
ServerProcess::ServerProcess() : m_folder(QStringLiteral("/tmp/telvoran-mail-XXXXXX"))
{
    // QTemporaryDir opens its folder to the owner only, so "nobody" could not enter it otherwise.
    handOver(m_folder.path());
}

ServerProcess::~ServerProcess()
{
    // Asks first, and kills after five seconds. The wait matters: the members go next, and the
    // folder should not be removed under a running server.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ServerProcess::put(const QString& name, const QByteArray& bytes) const
{
    const auto steps = name.split(u'/');
    // Stops short of the last step, the file name. "Maildir/new/x" makes and hands over "Maildir",
    // then "Maildir/new", so the server can write in both.
    for (qsizetype depth = 1; depth < steps.size(); ++depth) {
        const auto folder = pathOf(steps.first(depth).join(u'/'));
        makeFolder(folder);
        handOver(folder);
    }
    // The server may be looking, so the file appears only when it is the server's.
    const auto unfinished = pathOf("unfinished");
    // One fixed name serves for every file, so calls on the same server must not overlap.
    if (!writeFile(unfinished, bytes))
        throw std::runtime_error("Cannot write " + unfinished.toStdString());
    handOver(unfinished);
    if (!moveFile(unfinished, pathOf(name)))
        throw std::runtime_error("Cannot write " + pathOf(name).toStdString());
}

std::vector<QByteArray> ServerProcess::filesIn(const QString& name) const
{
    std::vector<QByteArray> contents;
    for (const auto& file : listFiles(pathOf(name))) {
        // The server may move or delete a file after it was listed; such a file is left out.
        if (auto bytes = readFile(pathOf(name + u'/' + file.name)))
            contents.push_back(std::move(*bytes));
    }
    return contents;
}

std::optional<QByteArray> ServerProcess::start(const QString& program, const QStringList& arguments,
                                               const QByteArray& readyText)
{
    // Emptied for each attempt, so that the ready text or the errors of an earlier one are not
    // taken for this one's.
    put("output", {});
    // Errors land in the same file, which is why the constructors can put output() in what they
    // throw.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(pathOf("output"), QIODevice::Append);
    m_process.setWorkingDirectory(m_folder.path());
    // Nothing is inherited: a faked clock or a sanitizer in LD_PRELOAD is not for the server.
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/sbin:/usr/bin:/sbin:/bin");
    m_process.setProcessEnvironment(environment);
    // The ids are captured here, in the parent, so the child looks up no user between fork and
    // exec.
    m_process.setChildProcessModifier([uid = serverOwner().uid, gid = serverOwner().gid] {
        // The order counts: after setuid the process may no longer change its groups. _exit leaves
        // without running the parent's exit handlers in the child.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(1);
        setsid(); // Ctrl+C is for the program that owns the server
        // Comes after setuid, because a change of user clears this setting. Linux sends the signal
        // when the thread that started the child ends, so that thread has to live as long as the
        // server.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    m_process.start(program, arguments);

    // Looks about every 10 ms. It gives nothing when the program ends, and also when 60 seconds
    // pass without the text.
    for (const QDeadlineTimer deadline(60s); !deadline.hasExpired();) {
        if (const auto written = output(); written.contains(readyText))
            return written;
        if (m_process.state() == QProcess::NotRunning || m_process.waitForFinished(10))
            break;
    }
    return std::nullopt;
}

QByteArray ServerProcess::output() const
{
    return readFile(pathOf("output")).value_or(QByteArray());
}

Pop3Server::Pop3Server(const MailServerSetup& setup)
{
    m_server.put("passwd", (setup.user + ":{PLAIN}" + setup.password + u'\n').toUtf8());
    putCertificate(m_server, setup);
    // Dovecot cannot pick a port by itself, and another program may take ours before it does.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt takes another port, so the settings are written anew with it.
        m_port = freePort();
        m_server.put("dovecot.conf", dovecotConfiguration(m_server, setup, m_port));
        // -F keeps Dovecot in the foreground. Otherwise it would detach, and the process watched
        // here would end at once.
        if (m_server.start("/usr/sbin/dovecot", {"-F", "-c", m_server.pathOf("dovecot.conf")}, "starting up for pop3"))
            return;
    }
    throw std::runtime_error("Dovecot did not start: " + m_server.output().toStdString());
}

// The first message is "1000000001.sandbox", the next "1000000002.sandbox". The large base keeps
// the names equally long, so that they sort alike as text and as numbers.
void Pop3Server::deliver(const QByteArray& message)
{
    // Dovecot orders new messages by the number that their names begin with.
    m_server.put(QStringLiteral("Maildir/new/%1.sandbox").arg(1'000'000'000 + ++m_delivered), message);
}

std::vector<QByteArray> Pop3Server::messages() const
{
    // Dovecot moves messages from "new" to "cur" once a session has seen them, so those in "cur"
    // are put first. A message that a client deleted is in neither.
    auto held = m_server.filesIn("Maildir/cur");
    for (auto& unseen : m_server.filesIn("Maildir/new"))
        held.push_back(std::move(unseen));
    return held;
}

SmtpServer::SmtpServer(const MailServerSetup& setup)
{
    putCertificate(m_server, setup);
    // Has to be there before the start, as the script reads it first and removes it.
    m_server.put("account", (setup.user + u'\n' + setup.password + u'\n').toUtf8());
    const auto output = m_server.start("/usr/bin/python3", {"-c", smtpScript, m_server.pathOf({})}, " ready\n");
    if (!output)
        throw std::runtime_error("aiosmtpd did not start: " + m_server.output().toStdString());
    // "40321 ready" gives 40321. The port must be the first thing in the output, which is why the
    // script silences warnings and logging.
    m_port = output->left(output->indexOf(' ')).toInt();
}

QString SmtpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

std::vector<SubmittedMail> SmtpServer::messages() const
{
    std::vector<SubmittedMail> mails;
    for (const auto& file : m_server.filesIn("mail")) {
        // Only the first line break divides facts from message, so the message keeps its own
        // breaks. Empty facts survive the split, so there are four even without login or TLS.
        // Several recipients stay in one text, with commas between.
        const auto lineEnd = file.indexOf('\n');
        const auto facts = QString::fromUtf8(file.left(lineEnd)).split(u'\t');
        mails.push_back({facts.at(0), facts.at(1), facts.at(2), facts.at(3) == u"tls", file.mid(lineEnd + 1)});
    }
    return mails;
}

} // namespace telvoran::sandbox
