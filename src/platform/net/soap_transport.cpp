#include "platform/net/soap_transport.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <curl/curl.h>

namespace telvoran {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds connectTimeout = 20s;

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

QByteArray headerValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    value.removeIf([](unsigned char c) { return c < ' ' || c == '"'; });
    return value;
}

HeaderList headersOf(const SoapRequest& request)
{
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

void setTls(CURL* curl, const SoapRequest& request)
{
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_NATIVE_CA});
    } else {
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(request.caFile).constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    if (!request.identity.certificate.isEmpty()) {
        setBlob(curl, CURLOPT_SSLCERT_BLOB, request.identity.certificate);
        setBlob(curl, CURLOPT_SSLKEY_BLOB, request.identity.privateKey);
    }
}

size_t collect(char* data, size_t, size_t size, void* target)
{
    auto& reply = *static_cast<QByteArray*>(target);
    if (reply.size() + static_cast<qsizetype>(size) > SoapTransport::maxReplyBytes)
        return 0;
    reply.append(data, static_cast<qsizetype>(size));
    return size;
}

/// A reply that is not UTF-8 can only be the Latin-1 that older services still send.
QString decoded(const QByteArray& reply)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(reply);
    return utf8.hasError() ? QString::fromLatin1(reply) : text;
}

} // namespace

struct SoapTransport::Connections {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> pool{curl_multi_init(), curl_multi_cleanup};

    /// Runs the transfer to its end; true when it succeeded.
    bool perform(CURL* curl, const std::function<void()>& whileWaiting) const
    {
        constexpr int pollMilliseconds = 50;
        if (curl_multi_add_handle(pool.get(), curl) != CURLM_OK)
            return false;
        const auto leavePool = qScopeGuard([&] { curl_multi_remove_handle(pool.get(), curl); });
        int running = 0;
        while (curl_multi_perform(pool.get(), &running) == CURLM_OK && running > 0) {
            if (curl_multi_poll(pool.get(), nullptr, 0, pollMilliseconds, nullptr) != CURLM_OK)
                return false;
            whileWaiting();
        }
        int queued = 0;
        const CURLMsg* outcome = curl_multi_info_read(pool.get(), &queued);
        return outcome && outcome->msg == CURLMSG_DONE && outcome->data.result == CURLE_OK;
    }
};

SoapTransport::SoapTransport() = default;

SoapTransport::~SoapTransport() = default;

bool SoapTransport::available()
{
    static const bool libraryReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (libraryReady && !m_connections)
        m_connections = std::make_unique<Connections>();
    return m_connections && m_connections->pool;
}

QString SoapTransport::post(const SoapRequest& request, const std::function<void()>& whileWaiting)
{
    if (!available())
        return {};
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> transfer(curl_easy_init(), curl_easy_cleanup);
    CURL* curl = transfer.get();
    if (!curl)
        return {};

    const QByteArray body = request.envelope.toUtf8();
    const HeaderList headers = headersOf(request);
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(request.timeout, connectTimeout).count()));
    setTls(curl, request);

    if (!m_connections->perform(curl, whileWaiting))
        return {};
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status / 100 == 2 ? decoded(reply) : QString();
}

void SoapTransport::disconnect()
{
    m_connections.reset();
}

} // namespace telvoran
