#pragma once

#include <QString>

namespace telvoran {

struct Context;

enum class AnswerResult {
    Filed = 0,
    NoFile = 1,
    NoCertificate = 2,
    NoBranch = 3,
    NotWritten = 4,
};

/// Answers every supplier's envelope that lies in RECIBIDS.
void pdaemdgi6(Context& ctx);

/// Answers one received envelope, given by its path: leaves our signed acknowledgements in EFACTUR
/// for the outbox to mail, and files the envelope as accepted or rejected. One that cannot be read,
/// or names nobody to answer, is filed as rejected without an answer.
AnswerResult packcfe(Context& ctx, const QString& path);

} // namespace telvoran
