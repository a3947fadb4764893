#pragma once

#include "platform/os/files.h"

#include <QStringList>

namespace telvoran {

struct Context;
class Settings;

/// The query token of our acknowledgements, `AckToken`. The schema asks for one, though nobody can query us
/// with it. Throws `SettingError` when it is no 128 characters of base64.
QString ackToken(const Settings& settings);

/// What one look through RECIBIDS leaves for the next, which lists the folder only if it has changed.
struct ReceivedEnvelopes {
    FolderWatch folder;
    /// The files named as envelopes that stayed there, in listing order: each pass reads them again.
    QStringList left{};
};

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
