#pragma once

#include "einvoice/store/cfe_record.h"

// Whose the record is, and whose each CFE and daily report in it. The program names every envelope and every daily
// report that it writes by the company's tax id ("Sob_" or "Rep_", the tax id, "_", …), so a file's name tells whose
// signing it is; the record's `company` line names the company whose record it is. The version before wrote no
// such line, and its record took in suppliers' envelopes from the tree: what it holds tells whose it is.

namespace telvoran {

/// The tax id that the name of an envelope or of a daily report gives as its issuer, in any letter case; empty for
/// a name of any other form.
QString issuerNamedIn(const QString& fileName);

/// Whether the company signed it: the envelope file that the record names for it is the company's, or it has none in
/// the tree (not filed yet, or left through the outside provider).
bool isTheCompanys(const SignedCfe& signing, const QString& company);
/// Whether its file names the company.
bool isTheCompanys(const SignedReport& report, const QString& company);

/// Nothing when the record is the company's: its `company` line names the company or, without one, an envelope or a
/// report that it holds does, or it holds nothing. Otherwise the company that it names, which is empty when it names
/// none.
std::optional<QString> otherOwnerOf(const CfeRecord& record, const QString& company);

} // namespace telvoran
