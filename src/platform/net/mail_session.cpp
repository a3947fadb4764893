#include "platform/net/mail_session.h"

#include "platform/net/curl_pool.h"

#include <QBuffer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace telvoran {

/// What a command's transfer asks beyond its options.
struct CommandTransfer {
    /// It fails when still under way then, as at the login's deadline.
    MailDeadline until = MailDeadline::max();
    /// Takes each line of the answer in its place.
    std::function<void(QByteArrayView)> eachLine{};
};

/// One connection to a mail server, over which commands run until one of them fails.
///
/// libcurl would silently replace a connection that broke. It must not: POP3 numbers its messages
/// anew for each, and a number from the old one would delete a message that was never read.
class MailConnection {
public:
    using Options = std::function<void(CURL*)>;

    /// A protocol by its schemes in the clear and over implicit TLS, and the port of the latter.
    struct Protocol {
        const char* scheme;
        const char* tlsScheme;
        int tlsPort;
    };

    MailConnection(const Protocol& protocol, MailLogin login) : m_protocol(protocol), m_login(std::move(login)) {}

    /// Gives what the server sent. Nothing once the deadline has come.
    std::optional<QByteArray> run(const QString& path, const Options& options = {},
                                  const CommandTransfer& transfer = CommandTransfer());
    /// Ends the session over what the server sent, which the caller found wanting.
    void abandon() { m_failed = true; }
    [[nodiscard]] bool ranOutOfTime() const { return m_ranOutOfTime; }
    /// Whether a command has failed, which ends the session.
    [[nodiscard]] bool over() const { return m_failed; }
    [[nodiscard]] bool overflowed() const { return m_overflowed; }
    [[nodiscard]] TlsTrouble tlsTrouble() const { return m_tlsTrouble; }
    [[nodiscard]] bool loginRefused() const { return m_loginRefused; }
    /// How much of what was to go the last transfer handed to the server.
    [[nodiscard]] curl_off_t uploaded() const { return m_uploaded; }
    /// The code of the server's last whole answer in the last transfer; 0 after a line that is none.
    [[nodiscard]] long lastAnswer() const { return m_lastAnswer; }
    [[nodiscard]] const MailLogin& login() const { return m_login; }

private:
    [[nodiscard]] QByteArray urlOf(const QString& path) const;
    void setLogin(CURL* curl) const;

    const Protocol& m_protocol;
    MailLogin m_login;
    bool m_connected = false;
    bool m_failed = false;
    bool m_ranOutOfTime = false;
    bool m_overflowed = false;
    bool m_loginRefused = false;
    curl_off_t m_uploaded = 0;
    long m_lastAnswer = 0;
    TlsTrouble m_tlsTrouble = TlsTrouble::None;
    CurlPool m_pool;
};

namespace {

constexpr int highestPort = 65535;

constexpr MailConnection::Protocol smtp{"smtp", "smtps", 465};
constexpr MailConnection::Protocol pop3{"pop3", "pop3s", 995};

curl_socket_t refuseSocket(void* /*unused*/, curlsocktype /*unused*/, curl_sockaddr* /*unused*/)
{
    return CURL_SOCKET_BAD;
}

long millisecondsUntil(MailDeadline deadline, std::chrono::seconds beyond)
{
    using namespace std::chrono;
    const qint64 left = std::max<qint64>(duration_cast<milliseconds>(deadline - steady_clock::now()).count(), 0);
    const qint64 more = duration_cast<milliseconds>(beyond).count();
    return static_cast<long>(std::min<qint64>(left, LONG_MAX - more) + more);
}

/// Whether an SMTP server's answer takes what it answers.
bool isTaking(long code)
{
    constexpr long lowest = 200;
    constexpr long highest = 299;
    return code >= lowest && code <= highest;
}

/// The lowest code of an answer that refuses what it answers.
constexpr long lowestRefusal = 400;

/// What a server says to QUIT, and to nothing else: it is never the answer for a message.
constexpr long goodbyeCode = 221;

/// The code of a whole answer, which its last line carries with a blank after it; 0 for any other line.
long codeOfLastLine(QByteArrayView line)
{
    constexpr qsizetype codeWidth = 3;
    if (line.size() < codeWidth
        || (line.size() > codeWidth && line[codeWidth] != ' ' && line[codeWidth] != '\r' && line[codeWidth] != '\n'))
        return 0;
    bool read = false;
    const long code = line.first(codeWidth).toLong(&read);
    return read ? code : 0;
}

/// A message on its way to an SMTP server, and the watch kept over the transfer that takes it.
///
/// libcurl gives every answer of a transfer one bound, and counts the wait for the answer for the message
/// as a slow transfer. So the watch keeps the bounds: each command's answer may take `timeout`, the text
/// may go slower than `slowestRate` for as long, and the deadline stops both. Once the server has the text
/// whole, its answer for it may take `answerTimeout`, deadline or not, and the goodbye then `timeout`
/// again: libcurl reads its bound at each wait, so the transfer's own callbacks set it as each wait
/// begins. The first answer after the text, whenever it comes, is the server's word on the message: one
/// that comes late, while the goodbye is waited for, counts as much. But a server answers in order, and
/// one that answers the goodbye has said nothing of the message: its 221 is the goodbye's.
///
/// The transfer ends its connection with its goodbye, under its own bounds and in sight of the watch:
/// kept open, the connection would say goodbye when the session ends, unseen, under the bounds of
/// whichever transfer went last.
class Upload {
public:
    /// Why the watch stopped the transfer, if it did.
    enum class Stop { None, OwnBound, Deadline };

    Upload(const QByteArray& text, const MailLogin& login, const std::function<void()>& whenTaken)
        : m_login(login), m_whenTaken(whenTaken), m_heard(std::chrono::steady_clock::now())
    {
        m_text.setData(text);
        m_text.open(QIODevice::ReadOnly);
    }

    /// Whether libcurl has read the whole message and handed all of it to the connection. What goes out
    /// counts its dots twice where a line begins with one, so it is never less.
    [[nodiscard]] bool wentWhole(curl_off_t uploaded) const { return m_readWhole && uploaded >= m_text.size(); }
    /// Whether any of the text went.
    [[nodiscard]] bool textBegun() const { return m_paceFrom.has_value(); }
    /// The code of the server's answer for the text; 0 while none came.
    [[nodiscard]] long answer() const { return m_answer; }
    /// The command before the goodbye whose answer has not come, if any.
    [[nodiscard]] const QByteArray& unanswered() const { return m_unanswered; }
    /// The server's answer by which it refused the message, or a command of it; empty when it refused none.
    [[nodiscard]] const QByteArray& refusal() const { return m_refusal; }
    [[nodiscard]] Stop stop() const { return m_stop; }
    [[nodiscard]] const std::vector<SmtpSession::Wait>& waits() const { return m_waits; }

    void attachTo(CURL* curl)
    {
        m_curl = curl;
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, read);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watch);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Of all that libcurl tells, the server's lines and our commands say since when the server is
        // silent, what it answered for the text, and when the goodbye went.
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, hear);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 0L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        bound(m_login.timeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millisecondsUntil(m_login.deadline, m_login.answerTimeout));
    }

private:
    using Moment = std::chrono::steady_clock::time_point;

    void bound(std::chrono::seconds seconds) const
    {
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(seconds.count()));
    }

    void waitFor(SmtpSession::Wait::For what, std::chrono::seconds seconds)
    {
        bound(seconds);
        m_waits.push_back({what, seconds});
    }

    static size_t read(char* data, size_t /*always 1*/, size_t size, void* source)
    {
        auto& upload = *static_cast<Upload*>(source);
        if (!upload.m_paceFrom)
            upload.m_paceFrom = Pace{std::chrono::steady_clock::now(), 0};
        const qint64 read = upload.m_text.read(data, static_cast<qint64>(size));
        if (read <= 0 && !upload.m_readWhole)
            upload.waitFor(SmtpSession::Wait::For::Answer, upload.m_login.answerTimeout);
        upload.m_readWhole = read <= 0;
        return static_cast<size_t>(std::max<qint64>(read, 0));
    }

    static int watch(void* source, curl_off_t /*unused*/, curl_off_t /*unused*/, curl_off_t /*unused*/,
                     curl_off_t uploaded)
    {
        return static_cast<Upload*>(source)->mustStop(uploaded) ? 1 : 0;
    }

    static int hear(CURL* /*unused*/, curl_infotype type, char* data, size_t size, void* source)
    {
        auto& upload = *static_cast<Upload*>(source);
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        upload.m_heard = std::chrono::steady_clock::now();
        const QByteArrayView line(data, static_cast<qsizetype>(size));
        if (type == CURLINFO_HEADER_OUT && line.startsWith("QUIT") && !upload.m_goodbyeSince) {
            upload.m_goodbyeSince = upload.m_heard;
            upload.waitFor(SmtpSession::Wait::For::Goodbye, upload.m_login.timeout);
        } else if (!upload.m_goodbyeSince && type == CURLINFO_HEADER_OUT) {
            upload.m_unanswered = line.toByteArray();
        } else if (!upload.m_goodbyeSince && codeOfLastLine(line) != 0) {
            upload.m_unanswered.clear();
        }
        const long code = type == CURLINFO_HEADER_IN ? codeOfLastLine(line) : 0;
        // A command of the message that the server refused, before the goodbye, or its refusal of the text, whenever.
        if (code >= lowestRefusal && code != goodbyeCode
            && (upload.m_readWhole ? upload.m_answer == 0 : !upload.m_goodbyeSince))
            upload.m_refusal = line.trimmed().toByteArray();
        if (type == CURLINFO_HEADER_IN && upload.m_readWhole && upload.m_answer == 0) {
            if (code != goodbyeCode)
                upload.m_answer = code;
            if (isTaking(upload.m_answer) && upload.m_whenTaken)
                upload.m_whenTaken();
        }
        return 0;
    }

    /// libcurl asks at least once a second, and while it waits for the answer for the message, or for the
    /// goodbye, it does nothing else: so the window is kept alive from here.
    [[nodiscard]] bool mustStop(curl_off_t uploaded)
    {
        const Moment now = std::chrono::steady_clock::now();
        const bool stops = mustStopAt(now, uploaded);
        if (stops && m_stop == Stop::None)
            m_stop = !wentWhole(uploaded) && now >= m_login.deadline ? Stop::Deadline : Stop::OwnBound;
        return stops;
    }

    [[nodiscard]] bool mustStopAt(Moment now, curl_off_t uploaded)
    {
        const bool whole = wentWhole(uploaded);
        if ((whole || m_goodbyeSince) && m_login.whileWaiting)
            m_login.whileWaiting();
        if (m_goodbyeSince)
            return now - *m_goodbyeSince >= m_login.timeout;
        if (whole) {
            if (!m_wholeSince)
                m_wholeSince = now;
            return m_answer == 0 && now - *m_wholeSince >= m_login.answerTimeout;
        }
        if (now >= m_login.deadline)
            return true;
        if (!m_paceFrom)
            return now - m_heard >= m_login.timeout;
        if (now - m_paceFrom->moment < m_login.timeout)
            return false;
        if (uploaded - m_paceFrom->uploaded < slowestRate * m_login.timeout.count())
            return true;
        m_paceFrom = Pace{now, uploaded};
        return false;
    }

    /// Where the message stood at the start of the stretch over which its pace is measured.
    struct Pace {
        Moment moment;
        curl_off_t uploaded;
    };

    QBuffer m_text;
    const MailLogin& m_login;
    const std::function<void()>& m_whenTaken;
    CURL* m_curl = nullptr;
    Moment m_heard;                 ///< when a command or an answer last went
    std::optional<Pace> m_paceFrom; ///< from the message's first byte on
    bool m_readWhole = false;
    std::optional<Moment> m_wholeSince;
    std::optional<Moment> m_goodbyeSince;
    long m_answer = 0;
    QByteArray m_unanswered;
    QByteArray m_refusal;
    Stop m_stop = Stop::None;
    std::vector<SmtpSession::Wait> m_waits;
};

MailConnection::Options command(const char* command)
{
    return [command](CURL* curl) { curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command); };
}

MailConnection::Options commandWithoutData(const char* command)
{
    return [command](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    };
}

/// The first three words of a line, empty where it has fewer.
std::array<QByteArrayView, 3> wordsOf(QByteArrayView line)
{
    std::array<QByteArrayView, 3> words;
    const auto isBlank = [](char each) { return each == ' ' || each == '\t' || each == '\r'; };
    qsizetype at = 0;
    for (QByteArrayView& word : words) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        const qsizetype start = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        word = line.sliced(start, at - start);
    }
    return words;
}

int numberIn(QByteArrayView word)
{
    bool read = false;
    const int number = word.toInt(&read);
    return read ? number : 0;
}

} // namespace

std::optional<QByteArray> MailConnection::run(const QString& path, const Options& options,
                                              const CommandTransfer& transfer)
{
    using namespace std::chrono;
    const CurlTransfer handle = verifyingTransfer(m_login.caFile);
    const QByteArray url = urlOf(path);
    CURL* curl = handle.get();
    if (m_failed || !curl || url.isEmpty())
        return std::nullopt;
    const auto left =
        duration_cast<milliseconds>(std::min(m_login.deadline, transfer.until) - steady_clock::now()).count();
    if (left <= 0) {
        m_failed = m_ranOutOfTime = true;
        return std::nullopt;
    }

    CurlSink sink{.limit = Pop3Session::largestMessage,
                  .eachLine = transfer.eachLine,
                  .until = std::min(m_login.deadline, transfer.until)};
    sink.attachTo(curl);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    setLogin(curl);
    if (std::exchange(m_connected, true))
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, refuseSocket);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<qint64>(left, LONG_MAX)));
    if (options)
        options(curl);

    const CURLcode outcome = m_pool.perform(curl, m_login.whileWaiting);
    m_failed = outcome != CURLE_OK;
    m_ranOutOfTime = outcome == CURLE_OPERATION_TIMEDOUT || outcome == CURLE_ABORTED_BY_CALLBACK || sink.ranOutOfTime;
    m_overflowed = sink.overflowed;
    m_loginRefused = outcome == CURLE_LOGIN_DENIED;
    m_uploaded = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &m_uploaded);
    m_lastAnswer = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &m_lastAnswer);
    m_tlsTrouble = tlsTroubleOf(curl, outcome);
    return m_failed ? std::nullopt : std::optional(std::move(sink.bytes));
}

QByteArray MailConnection::urlOf(const QString& path) const
{
    QUrl url;
    url.setScheme(QLatin1String(m_login.port == m_protocol.tlsPort ? m_protocol.tlsScheme : m_protocol.scheme));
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
    // A password is kept from anyone on the path who strips STARTTLS from what the server offers.
    const bool mustEncrypt = m_login.user && !m_login.withoutTls;
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long{mustEncrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY});
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, slowestRate);
    if (m_login.user) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_login.user->toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_login.password.toUtf8().constData());
    }
}

SmtpSession::SmtpSession() = default;
SmtpSession::~SmtpSession() = default;

bool SmtpSession::logIn(const MailLogin& login)
{
    m_connection = std::make_unique<MailConnection>(smtp, login);
    return m_connection->run({}, commandWithoutData("NOOP")).has_value();
}

bool SmtpSession::send(const MailMessage& message, const QDateTime& date, const std::function<void()>& whenTaken)
{
    m_answerMissing = m_stalled = m_recipientStalled = m_cutShort = false;
    m_waits.clear();
    m_refusal.clear();
    if (!m_connection || !fitsInCommand(message.from.address) || !fitsInCommand(message.to.address))
        return false;

    const MailLogin& login = m_connection->login();
    Upload upload(composeMail(message, date), login, whenTaken);
    const CurlList recipients(curl_slist_append(nullptr, message.to.address.toUtf8().constData()), curl_slist_free_all);
    const auto options = [&](CURL* curl) {
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, message.from.address.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
        upload.attachTo(curl);
    };
    const bool ended = m_connection->run({}, options).has_value();
    m_waits = upload.waits();
    m_refusal = upload.refusal();
    // An answer that came is the server's word, though the goodbye after it failed.
    const bool sent = upload.answer() == 0 ? ended : isTaking(upload.answer());
    if (sent || upload.answer() != 0)
        return sent;
    if (upload.wentWhole(m_connection->uploaded())) {
        m_answerMissing = true;
    } else if (m_connection->ranOutOfTime()) {
        const bool pastDeadline =
            upload.stop() == Upload::Stop::Deadline || std::chrono::steady_clock::now() >= login.deadline;
        m_cutShort = pastDeadline && upload.textBegun();
        m_stalled = !pastDeadline;
        m_recipientStalled = m_stalled && !upload.textBegun() && upload.unanswered().startsWith("RCPT TO");
    }
    return false;
}

bool SmtpSession::ranOutOfTime() const
{
    return m_connection && m_connection->ranOutOfTime();
}

TlsTrouble SmtpSession::tlsTrouble() const
{
    return m_connection ? m_connection->tlsTrouble() : TlsTrouble::None;
}

bool SmtpSession::loginRefused() const
{
    return m_connection && m_connection->loginRefused();
}

Pop3Session::Pop3Session(std::size_t heldAtOnce) : m_heldAtOnce(std::max<std::size_t>(heldAtOnce, 1)) {}
Pop3Session::~Pop3Session() = default;

bool Pop3Session::logIn(const MailLogin& login, Watch watch)
{
    m_watch = std::move(watch);
    m_hasUniqueIds = false;
    m_connection = std::make_unique<MailConnection>(pop3, login);
    if (!listFirst())
        return false;
    if (m_withoutUniqueIds || readUniqueIds())
        return true;
    if (std::chrono::steady_clock::now() >= login.deadline)
        return false;
    // A server without lasting names refuses the command, or fails at it, and the session is over:
    // another goes without them.
    m_withoutUniqueIds = true;
    m_connection = std::make_unique<MailConnection>(pop3, login);
    return listFirst();
}

/// Numbers the messages, holds the first of them, and finds the sizes watched for. A listing out of
/// order, or with numbers scattered further than the runs that are kept, cannot be numbered but by
/// holding it whole: one that is longer is refused.
bool Pop3Session::listFirst()
{
    m_count = 0;
    m_runs.clear();
    m_held.clear();
    m_sizesListed.clear();
    m_sizesDisagreed = false;
    m_tooLarge = false;
    m_listingTooScattered = false;
    bool inOrder = true;
    int last = 0;
    const auto eachLine = [&](QByteArrayView line) {
        // A message whose size cannot be read could never be known to have come whole.
        const auto words = wordsOf(line);
        bool sized = false;
        const qint64 size = words[1].toLongLong(&sized);
        const int number = numberIn(words[0]);
        if (number <= 0 || !sized || size < 0)
            return;
        if (!m_watch.sizes.empty() && m_watch.sizes.contains(size))
            m_sizesListed.insert(size);
        inOrder = inOrder && number > last && (number == last + 1 || m_runs.size() < m_heldAtOnce);
        if (inOrder && (m_runs.empty() || number != last + 1))
            m_runs.push_back({number, m_count});
        last = number;
        if (m_held.size() < m_heldAtOnce)
            m_held.push_back({.index = m_count, .number = number, .size = size});
        ++m_count;
    };
    if (!m_connection->run({}, {}, {.eachLine = eachLine}))
        return false;
    if (!inOrder) {
        if (m_count > m_heldAtOnce) {
            m_listingTooScattered = true;
            m_connection->abandon();
            return false;
        }
        m_runs.clear();
        std::ranges::stable_sort(m_held, {}, &Listed::number);
        for (std::size_t index = 0; index < m_held.size(); ++index)
            m_held[index].index = index;
    }
    m_listed = m_count;
    m_heldFrom = 0;
    m_heldTo = m_held.size() < m_heldAtOnce ? m_count : m_held.back().index + 1;
    return true;
}

bool Pop3Session::reach(std::size_t index)
{
    if (index >= m_heldFrom && index < m_heldTo)
        return true;
    return m_connection && !m_connection->over() && !m_runs.empty() && index < m_count && listFrom(index);
}

/// Lists again, within the session, to hold the messages from that one on. The server leaves out those
/// deleted in the session, and numbers the others as before.
bool Pop3Session::listFrom(std::size_t from)
{
    m_held.clear();
    m_listed = 0;
    const auto eachLine = [&](QByteArrayView line) {
        const auto words = wordsOf(line);
        bool sized = false;
        const qint64 size = words[1].toLongLong(&sized);
        const auto index = indexOfNumber(numberIn(words[0]));
        if (!index || !sized || size < 0)
            return;
        ++m_listed;
        if (*index >= from && m_held.size() < m_heldAtOnce && (m_held.empty() || *index > m_held.back().index))
            m_held.push_back({.index = *index, .number = numberIn(words[0]), .size = size});
    };
    if (!m_connection->run({}, {}, {.eachLine = eachLine}))
        return false;
    m_heldFrom = from;
    m_heldTo = m_held.size() < m_heldAtOnce ? m_count : m_held.back().index + 1;
    // The names must say what they said at the login.
    if (m_hasUniqueIds && !(readUniqueIds() && m_hasUniqueIds)) {
        m_connection->abandon();
        return false;
    }
    return true;
}

/// Names count only when every message has one of its own, so that none is taken for another: among
/// those held and those watched for, which are all that the session asks about by name.
bool Pop3Session::readUniqueIds()
{
    m_byUniqueId.clear();
    m_watchedListed.clear();
    m_namedElsewhere = 0;
    m_lastNamedElsewhere = 0;
    m_uniqueIdsClash = false;
    for (Listed& message : m_held)
        message.uniqueId.clear();
    if (!m_connection->run({}, command("UIDL"), {.eachLine = [this](QByteArrayView line) { takeUniqueId(line); }}))
        return false;
    m_hasUniqueIds = !m_uniqueIdsClash && m_namedElsewhere == m_listed - m_held.size()
                     && std::ranges::none_of(m_held, [](const Listed& each) { return each.uniqueId.isEmpty(); });
    if (!m_hasUniqueIds) {
        m_byUniqueId.clear();
        m_watchedListed.clear();
        for (Listed& message : m_held)
            message.uniqueId.clear();
    }
    return true;
}

void Pop3Session::takeUniqueId(QByteArrayView line)
{
    constexpr qsizetype longestId = 70;
    const auto words = wordsOf(line);
    const QByteArrayView id = words[1];
    const bool printable = std::ranges::all_of(id, [](char each) { return each > ' ' && each < 127; });
    if (!words[2].isEmpty() || id.isEmpty() || id.size() > longestId || !printable)
        return;
    const int number = numberIn(words[0]);
    const auto index = indexOfNumber(number);
    if (!index)
        return;
    const QByteArray name = QByteArray::fromRawData(id.data(), id.size());
    if (const auto found =
            isWithinHeld(*index) ? std::ranges::lower_bound(m_held, *index, {}, &Listed::index) : m_held.end();
        found != m_held.end() && found->index == *index) {
        Listed& listed = *found;
        if (!listed.uniqueId.isEmpty())
            return;
        listed.uniqueId = id.toByteArray();
        if (m_byUniqueId.contains(name) || m_watchedListed.contains(name))
            m_uniqueIdsClash = true;
        else
            m_byUniqueId.insert(listed.uniqueId, *index);
        return;
    }
    // Of the others, each is counted once, in the order of the listing.
    if (number <= m_lastNamedElsewhere)
        return;
    m_lastNamedElsewhere = number;
    ++m_namedElsewhere;
    if (m_byUniqueId.contains(name))
        m_uniqueIdsClash = true;
    else if (m_watch.uniqueIds.contains(name) && !m_watchedListed.insert(id.toByteArray()).second)
        m_uniqueIdsClash = true;
}

std::optional<std::size_t> Pop3Session::indexOfNumber(int number) const
{
    if (m_runs.empty()) {
        const auto found = std::ranges::lower_bound(m_held, number, {}, &Listed::number);
        return found == m_held.end() || found->number != number ? std::nullopt : std::optional(found->index);
    }
    const auto after = std::ranges::upper_bound(m_runs, number, {}, &Run::number);
    if (after == m_runs.begin())
        return std::nullopt;
    const Run& run = *std::prev(after);
    const std::size_t index = run.index + std::size_t(number - run.number);
    const std::size_t end = after == m_runs.end() ? m_count : after->index;
    return index < end ? std::optional(index) : std::nullopt;
}

bool Pop3Session::isWithinHeld(std::size_t index) const
{
    return !m_held.empty() && index >= m_held.front().index && index <= m_held.back().index;
}

const Pop3Session::Listed* Pop3Session::find(std::size_t index) const
{
    const auto found = std::ranges::lower_bound(m_held, index, {}, &Listed::index);
    return found == m_held.end() || found->index != index ? nullptr : &*found;
}

const Pop3Session::Listed& Pop3Session::held(std::size_t index) const
{
    const Listed* found = find(index);
    if (!found)
        throw std::out_of_range("a message that the session does not hold");
    return *found;
}

bool Pop3Session::isListed(const QByteArray& uniqueId) const
{
    return m_byUniqueId.contains(uniqueId) || m_watchedListed.contains(uniqueId);
}

std::optional<QByteArray> Pop3Session::receive(std::size_t index, MailDeadline until)
{
    const Listed& message = held(index);
    m_tooLarge = message.size > largestMessage;
    if (m_tooLarge)
        return std::nullopt;
    auto bytes = m_connection->run(QString::number(message.number), {}, {.until = until});
    m_tooLarge = m_connection->overflowed();
    if (!bytes)
        return std::nullopt;
    // A connection that breaks in the middle of a message ends its transfer as if the message were
    // over. But libcurl hands over the line end before the line "." only when that line has come, and
    // every message ends with a line end, so that alone tells a whole message from one cut short,
    // anywhere. The size in the listing is the server's estimate, which some servers get wrong.
    const bool whole = bytes->endsWith("\r\n") || (bytes->isEmpty() && message.size == 0);
    if (!whole) {
        m_connection->abandon();
        return std::nullopt;
    }
    m_sizesDisagreed = m_sizesDisagreed || bytes->size() != message.size;
    return bytes;
}

std::optional<QByteArray> Pop3Session::header(std::size_t index)
{
    if (m_withoutTop || m_connection->over())
        return std::nullopt;
    const QByteArray top = "TOP " + QByteArray::number(held(index).number) + " 0";
    auto bytes =
        m_connection->run({}, [&](CURL* curl) { curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, top.constData()); });
    m_withoutTop = !bytes && !m_connection->ranOutOfTime();
    if (bytes && !bytes->endsWith("\r\n")) {
        m_connection->abandon();
        return std::nullopt;
    }
    return bytes;
}

bool Pop3Session::ranOutOfTime() const
{
    return m_connection && m_connection->ranOutOfTime();
}

TlsTrouble Pop3Session::tlsTrouble() const
{
    return m_connection ? m_connection->tlsTrouble() : TlsTrouble::None;
}

bool Pop3Session::loginRefused() const
{
    return m_connection && m_connection->loginRefused();
}

bool Pop3Session::remove(std::size_t index)
{
    const QString number = QString::number(held(index).number);
    return m_connection->run(number, commandWithoutData("DELE")).has_value();
}

} // namespace telvoran
