#pragma once

namespace telvoran {

struct Context;
class CfeRecord;
struct EfacturStore;
struct SignedReport;

/// How sending the daily reports ended, by the numbers that the ERP knows.
enum class ReportSending { Done = 0, NoCertificate = 1, NoAnswer = 6 };

/// Sends each daily report that waits in EFACTUR, and files it by the authority's answer. One that is
/// neither accepted nor rejected stays for the next pass.
ReportSending pdaemdgi4(Context& ctx);

/// Takes a report of the company's that the authority lists accepted into the record as accepted, with a line on the
/// trail: as its file in ACEPTADS counts, where one lies there, which is the one that went. False when the record
/// could not be written.
bool takeInAcceptedReport(Context& ctx, CfeRecord& record, const EfacturStore& store, const SignedReport& report);

} // namespace telvoran
