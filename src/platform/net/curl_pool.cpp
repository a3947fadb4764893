#include "platform/net/curl_pool.h"

#include <QFile>
#include <QScopeGuard>

namespace telvoran {
namespace {

constexpr int pollMilliseconds = 50;

/// OpenSSL's results of a certificate chain's check, as libcurl gives them.
constexpr long chainChecked = 0;
constexpr long chainNotLookedAt = 1;

bool startCurl()
{
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

size_t collect(char* data, size_t /*always 1*/, size_t size, void* target)
{
    auto& sink = *static_cast<CurlSink*>(target);
    if (std::chrono::steady_clock::now() >= sink.until) {
        sink.ranOutOfTime = true;
        return 0;
    }
    // What is taken line by line is held only up to its line end: a listing may be long.
    const qsizetype held = sink.eachLine ? sink.bytes.size() : sink.received;
    if (held + static_cast<qsizetype>(size) > sink.limit) {
        sink.overflowed = true;
        return 0;
    }
    sink.received += static_cast<qsizetype>(size);
    // The line under way holds no line end, so only what has just come is looked through.
    qsizetype end = sink.bytes.size();
    sink.bytes.append(data, static_cast<qsizetype>(size));
    if (!sink.eachLine)
        return size;
    qsizetype start = 0;
    for (; (end = sink.bytes.indexOf('\n', end)) >= 0; start = ++end)
        sink.eachLine(QByteArrayView(sink.bytes).sliced(start, end - start));
    sink.bytes.remove(0, start);
    return size;
}

} // namespace

CurlTransfer verifyingTransfer(const QString& caFile)
{
    CurlTransfer transfer(startCurl() ? curl_easy_init() : nullptr, curl_easy_cleanup);
    CURL* curl = transfer.get();
    if (!curl)
        return transfer;
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (caFile.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, long{CURLSSLOPT_NATIVE_CA});
    } else {
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    return transfer;
}

TlsTrouble tlsTroubleOf(CURL* transfer, CURLcode outcome)
{
    switch (outcome) {
    case CURLE_USE_SSL_FAILED:
        return TlsTrouble::NotOffered;
    case CURLE_SSL_CONNECT_ERROR:
        return TlsTrouble::BrokenHandshake;
    case CURLE_SSL_CACERT_BADFILE:
        return TlsTrouble::UnreadableAuthorities;
    case CURLE_PEER_FAILED_VERIFICATION: {
        // The chain is checked during the handshake, and the name after it. Where the name fails,
        // libcurl has not yet taken the chain's result, and leaves it at 1, "unspecified".
        long chain = 0;
        curl_easy_getinfo(transfer, CURLINFO_SSL_VERIFYRESULT, &chain);
        return chain == chainChecked || chain == chainNotLookedAt ? TlsTrouble::CertificateOfAnotherHost
                                                                  : TlsTrouble::UntrustedCertificate;
    }
    default:
        return TlsTrouble::None;
    }
}

CurlPool::CurlPool() : m_pool(startCurl() ? curl_multi_init() : nullptr, curl_multi_cleanup) {}

CURLcode CurlPool::perform(CURL* transfer, const std::function<void()>& whileWaiting) const
{
    CURLM* pool = m_pool.get();
    if (curl_multi_add_handle(pool, transfer) != CURLM_OK)
        return CURLE_FAILED_INIT;
    const auto leavePool = qScopeGuard([&] { curl_multi_remove_handle(pool, transfer); });
    int running = 0;
    while (curl_multi_perform(pool, &running) == CURLM_OK && running > 0) {
        if (curl_multi_poll(pool, nullptr, 0, pollMilliseconds, nullptr) != CURLM_OK)
            return CURLE_RECV_ERROR;
        if (whileWaiting)
            whileWaiting();
    }
    int queued = 0;
    const CURLMsg* outcome = curl_multi_info_read(pool, &queued);
    return outcome && outcome->msg == CURLMSG_DONE ? outcome->data.result : CURLE_RECV_ERROR;
}

void CurlSink::attachTo(CURL* transfer)
{
    curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(transfer, CURLOPT_WRITEDATA, this);
}

} // namespace telvoran
