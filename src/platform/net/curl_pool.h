#pragma once

#include "platform/net/tls_trouble.h"

#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>

// What SOAP and mail share of libcurl. Only this folder's sources include it.

namespace telvoran {

using CurlTransfer = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

/// A transfer that accepts a TLS peer only when it is the host named, and vouched for by an
/// authority of that file or, without one, of the system. Null when libcurl cannot make one.
CurlTransfer verifyingTransfer(const QString& caFile);

/// Why a transfer that ended so could not have TLS with its server; `TlsTrouble::None` for any other end.
TlsTrouble tlsTroubleOf(CURL* transfer, CURLcode outcome);

/// Runs transfers, and keeps their connections open until it is destroyed.
class CurlPool {
public:
    CurlPool();

    /// False when libcurl could not be set up on this workstation.
    [[nodiscard]] bool isReady() const { return m_pool != nullptr; }

    /// Runs a transfer to its end, and tells how it ended. `whileWaiting` runs several times a second.
    [[nodiscard]] CURLcode perform(CURL* transfer, const std::function<void()>& whileWaiting) const;

private:
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> m_pool;
};

/// Gathers what a transfer receives, and makes it fail beyond a limit.
///
/// With `eachLine`, it hands over every line as it comes, without its line end, and keeps only the
/// line under way, which the limit then bounds: a listing costs no memory of its own however long it
/// is, and is read within the transfer's time.
struct CurlSink {
    qsizetype limit = 0;
    QByteArray bytes{};
    bool overflowed = false;
    std::function<void(QByteArrayView)> eachLine{};
    qsizetype received = 0;
    /// libcurl hands over what keeps coming for a while before it looks at its own timeout: so a long
    /// answer stops here at this moment, as at that timeout.
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    bool ranOutOfTime = false;

    void attachTo(CURL* transfer);
};

} // namespace telvoran
