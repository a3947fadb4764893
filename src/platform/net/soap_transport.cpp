/*
 * Posts one SOAP envelope at a time over pooled connections and returns the reply as text, or an
 * empty string after a failure. Each post first resets the outcome of the last call, then checks
 * whether its server has been given up, and only then builds and runs the transfer. Time-outs are
 * counted by server while a Pass is open, and the last Pass to close clears them.
 */
#include "platform/net/soap_transport.h"

#include "platform/net/curl_pool.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace telvoran {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds connectTimeout = 20s;

QByteArray headerValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    // A line break would end the header line and a quote would end the quoted SOAPAction. The
    // parameter is unsigned so that the bytes of non-ASCII UTF-8 characters, from 0x80 up, don't
    // compare as negative and get dropped.
    value.removeIf([](unsigned char c) { return c < ' ' || c == '"'; });
    return value;
}

CurlList headersOf(const SoapRequest& request)
{
    // curl_slist_append copies each string, so the temporaries may go. "Expect:" without a value
    // keeps libcurl from sending that header and waiting for a 100 Continue before a larger body.
    curl_slist* list = nullptr;
    for (const QByteArray& line :
         {"Content-Type: text/xml; charset=utf-8"_ba, QByteArray("SOAPAction: \"" + headerValue(request.action) + '"'),
          QByteArray("User-Agent: Telvoran (" + headerValue(request.taxId) + ')'), "Expect:"_ba})
        list = curl_slist_append(list, line.constData());
    return {list, curl_slist_free_all};
}

void setBlob(CURL* curl, CURLoption option, const QByteArray& bytes)
{
    curl_blob blob{const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()), CURL_BLOB_COPY};
    curl_easy_setopt(curl, option, &blob);
}

void offerIdentity(CURL* curl, const TlsIdentity& identity)
{
    if (!identity.certificate.isEmpty()) {
        setBlob(curl, CURLOPT_SSLCERT_BLOB, identity.certificate);
        setBlob(curl, CURLOPT_SSLKEY_BLOB, identity.privateKey);
    }
}

/// A reply that is not UTF-8 can only be the Latin-1 that older services still send.
QString decoded(const QByteArray& reply)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only when its result becomes a QString, so hasError() means something
    // only after this line.
    const QString text = utf8(reply);
    return utf8.hasError() ? QString::fromLatin1(reply) : text;
}

constexpr int httpPort = 80;
constexpr int httpsPort = 443;

/// Scheme, host and port: what a silent server is known by.
QString serverOf(const QString& url)
{
    const QUrl address(url);
    return address.scheme() + u"://"_s + address.host() + u':'
           + QString::number(address.port(address.scheme() == u"http" ? httpPort : httpsPort));
}

} // namespace

SoapTransport::SoapTransport() = default;

SoapTransport::~SoapTransport() = default;

bool SoapTransport::available()
{
    if (!m_connections)
        m_connections = std::make_unique<CurlPool>();
    return m_connections->isReady();
}

QString SoapTransport::post(const SoapRequest& request, const std::function<void()>& whileWaiting)
{
    m_tlsTrouble = TlsTrouble::None;
    const QString server = serverOf(request.url);
    m_heldUp = m_passes > 0 && m_timeOuts[server] >= timeOutsOfASilentServer;
    m_ranOutOfTime = false;
    m_callsHeldUp += m_heldUp ? 1 : 0;
    if (m_heldUp || !available())
        return {};
    const CurlTransfer transfer = verifyingTransfer(request.caFile);
    CURL* curl = transfer.get();
    if (!curl)
        return {};

    // libcurl keeps only a pointer to the body and to the header list, so both must outlive
    // perform().
    const QByteArray body = request.envelope.toUtf8();
    const CurlList headers = headersOf(request);
    CurlSink reply{.limit = maxReplyBytes};
    reply.attachTo(curl);
    curl_easy_setopt(curl, CURLOPT_URL, request.url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(request.timeout, connectTimeout).count()));
    offerIdentity(curl, request.identity);

    const CURLcode outcome = m_connections->perform(curl, whileWaiting);
    m_tlsTrouble = tlsTroubleOf(curl, outcome);
    if (outcome == CURLE_OPERATION_TIMEDOUT) {
        m_ranOutOfTime = true;
        ++m_callsTimedOut;
        // Outside a pass the && stops before counting. Within one, the first time-out makes the
        // count 1 and the second makes it 2, which marks this call as held up too, though
        // m_callsHeldUp counts only calls that were not made.
        m_heldUp = m_passes > 0 && ++m_timeOuts[server] >= timeOutsOfASilentServer;
    }
    if (outcome != CURLE_OK)
        return {};
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status / 100 == 2 ? decoded(reply.bytes) : QString();
}

void SoapTransport::disconnect()
{
    m_connections.reset();
}

SoapTransport::Pass::Pass(std::shared_ptr<SoapTransport> transport) : m_transport(std::move(transport))
{
    ++m_transport->m_passes;
}

SoapTransport::Pass::~Pass()
{
    if (--m_transport->m_passes == 0)
        m_transport->m_timeOuts.clear();
}

} // namespace telvoran
