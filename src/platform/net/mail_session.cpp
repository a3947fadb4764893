#include "platform/net/mail_session.h"

#include "platform/net/curl_pool.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>

namespace telvoran {

/// One connection to a mail server, over which commands run until one of them fails.
///
/// libcurl would silently replace a connection that broke. It must not: POP3 numbers its messages
/// anew for each, and a number from the old one would delete a message that was never read.
class MailConnection {
public:
    using Options = std::function<void(CURL*)>;

    MailConnection(const char* scheme, MailLogin login) : m_scheme(scheme), m_login(std::move(login)) {}

    /// Gives what the server sent.
    std::optional<QByteArray> run(const QString& path, const Options& options = {});
    /// Ends the session over what the server sent, which the caller found wanting.
    void abandon() { m_failed = true; }

private:
    [[nodiscard]] QByteArray urlOf(const QString& path) const;
    void setLogin(CURL* curl) const;

    const char* m_scheme;
    MailLogin m_login;
    bool m_connected = false;
    bool m_failed = false;
    CurlPool m_pool;
};

namespace {

constexpr int highestPort = 65535;

curl_socket_t refuseSocket(void* /*unused*/, curlsocktype /*unused*/, curl_sockaddr* /*unused*/)
{
    return CURL_SOCKET_BAD;
}

size_t readFrom(char* data, size_t /*always 1*/, size_t size, void* source)
{
    return static_cast<size_t>(static_cast<QBuffer*>(source)->read(data, static_cast<qint64>(size)));
}

MailConnection::Options commandWithoutData(const char* command)
{
    return [command](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    };
}

/// An address goes into an SMTP command as it stands, so it must not be able to end or extend one.
bool fitsInCommand(const QString& address)
{
    return !address.isEmpty() && std::ranges::none_of(address, [](QChar letter) {
        return !letter.isPrint() || letter.isSpace() || letter == u'<' || letter == u'>';
    });
}

} // namespace

std::optional<QByteArray> MailConnection::run(const QString& path, const Options& options)
{
    const CurlTransfer transfer = verifyingTransfer(m_login.caFile);
    const QByteArray url = urlOf(path);
    CURL* curl = transfer.get();
    if (m_failed || !curl || url.isEmpty())
        return std::nullopt;

    CurlSink sink{.limit = Pop3Session::largestMessage};
    sink.attachTo(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    setLogin(curl);
    if (std::exchange(m_connected, true))
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, refuseSocket);
    if (options)
        options(curl);

    m_failed = !m_pool.perform(curl, m_login.whileWaiting);
    return m_failed ? std::nullopt : std::optional(std::move(sink.bytes));
}

QByteArray MailConnection::urlOf(const QString& path) const
{
    QUrl url;
    url.setScheme(QLatin1String(m_scheme));
    url.setHost(m_login.host);
    if (url.host().isEmpty() || m_login.port < 1 || m_login.port > highestPort)
        return {};
    url.setPort(m_login.port);
    url.setPath(u'/' + path);
    return url.toEncoded();
}

void MailConnection::setLogin(CURL* curl) const
{
    const auto seconds = static_cast<long>(m_login.timeout.count());
    curl_easy_setopt(curl, CURLOPT_PROXY, ""); // a proxy of the environment is meant for the web
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long{CURLUSESSL_TRY});
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    if (m_login.user) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_login.user->toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_login.password.toUtf8().constData());
    }
}

SmtpSession::SmtpSession() = default;
SmtpSession::~SmtpSession() = default;

bool SmtpSession::logIn(const MailLogin& login)
{
    m_connection = std::make_unique<MailConnection>("smtp", login);
    return m_connection->run({}, commandWithoutData("NOOP")).has_value();
}

bool SmtpSession::send(const MailMessage& message, const QDateTime& date)
{
    if (!m_connection || !fitsInCommand(message.from.address) || !fitsInCommand(message.to.address))
        return false;

    QBuffer text;
    text.setData(composeMail(message, date));
    text.open(QIODevice::ReadOnly);
    const CurlList recipients(curl_slist_append(nullptr, message.to.address.toUtf8().constData()), curl_slist_free_all);
    const auto upload = [&](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, message.from.address.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readFrom);
        curl_easy_setopt(curl, CURLOPT_READDATA, &text);
    };
    return m_connection->run({}, upload).has_value();
}

Pop3Session::Pop3Session() = default;
Pop3Session::~Pop3Session() = default;

bool Pop3Session::logIn(const MailLogin& login)
{
    m_messages.clear();
    m_connection = std::make_unique<MailConnection>("pop3", login);
    const auto listing = m_connection->run({});
    if (!listing)
        return false;
    for (const QByteArray& line : listing->split('\n')) {
        // A message whose size cannot be read could never be known to have come whole.
        const auto words = line.simplified().split(' ');
        bool sized = false;
        const qint64 size = words.value(1).toLongLong(&sized);
        if (const int number = words.value(0).toInt(); number > 0 && sized && size >= 0)
            m_messages.push_back({number, size});
    }
    return true;
}

std::optional<QByteArray> Pop3Session::receive(std::size_t index)
{
    const Listed& message = m_messages.at(index);
    if (message.size > largestMessage)
        return std::nullopt;
    auto bytes = m_connection->run(QString::number(message.number));
    // A connection that breaks in the middle of a message ends its transfer as if the message were
    // over. libcurl hands over the last line end only with the line that ends the transfer, so the
    // size that the server listed tells a whole message from one that was cut short, anywhere.
    if (bytes && bytes->size() != message.size) {
        m_connection->abandon();
        return std::nullopt;
    }
    return bytes;
}

bool Pop3Session::remove(std::size_t index)
{
    const QString number = QString::number(m_messages.at(index).number);
    return m_connection->run(number, commandWithoutData("DELE")).has_value();
}

} // namespace telvoran
