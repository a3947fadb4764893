#pragma once

namespace telvoran {

struct Context;

/// How sending the daily reports ended, by the numbers that the ERP knows.
enum class ReportSending { Done = 0, NoCertificate = 1, NoAnswer = 6 };

/// Sends each daily report that waits in EFACTUR, and files it by the authority's answer. One that is
/// neither accepted nor rejected stays for the next pass.
ReportSending pdaemdgi4(Context& ctx);

} // namespace telvoran
