#pragma once

#include "platform/values/date.h"

#include <QString>

#include <optional>

// The tax authority's web services. Each call is signed with the loaded certificate, and returns the
// answer's element with its tags; an empty result means that the authority did not answer.

namespace telvoran {

struct Context;

/// While this file is in the working folder, envelopes are addressed and sent to the authority's test service.
inline constexpr QLatin1String testServiceFlagFile{"_dgiprueba.txt"};
/// While this one is, the services called are the authority's certification services,
inline constexpr QLatin1String certificationServiceFlagFile{"_dgihomologacion.txt"};
/// and while this one is, the loop makes no probe of the services, which do not answer it during a certification.
inline constexpr QLatin1String certificationRunFlagFile{"_dgicertificacion.txt"};

/// What the trail says, once a day, while the working folder cannot be read to tell whether a flag file is there,
/// and what the flag decides waits or is done as without it where that is safe.
QString unreadableFlagLine(QLatin1String flag);

/// Calls one action: "sobre", "reporte" and "estado" with a whole document, the queries with their elements.
QString xcall(Context& ctx, const QString& action, const QString& payload);

/// The address of an action, which the flag files of the working folder decide; empty for an unknown one.
QString authorityAddress(const Context& ctx, const QString& action);

/// What the authority holds of a firm. Both are empty for one that is no electronic issuer.
struct IssuerListing {
    Date since;
    QString mail;
};

/// Asks about a firm; nothing when the authority did not answer, which is not the same as "not listed".
/// A tax id that does not begin with a digit is not listed, and nothing is asked.
std::optional<IssuerListing> askAboutIssuer(Context& ctx, const QString& taxId);

/// The firm's registered mail address; empty when it has none or no answer came.
QString xRutMail(Context& ctx, const QString& taxId);

/// The day since which the firm is an electronic issuer; empty when it is none or no answer came.
Date xRutFecha(Context& ctx, const QString& taxId);

/// Probes the authority by asking about a firm that it surely knows (`DgiRutSondeo`). As after every call
/// to the authority that gets no answer, the trail names once a day why TLS could not be had, if that was it.
bool authorityAnswers(Context& ctx);

/// The state of a CFE.
QString xStatCFE(Context& ctx, int cfeType, const QString& series, qint64 number);

/// Whether the authority has a CFE number, in any state, as the answer of `xStatCFE` tells.
enum class CfeOnRecord { Held, NotReceived, NoAnswer };
CfeOnRecord cfeOnRecord(const QString& stateReply);

/// The envelopes that carried a CFE.
QString xEnviosCFE(Context& ctx, int cfeType, const QString& series, qint64 number);

/// The daily reports of a date: all of them, or that of one sequence.
QString xStatRep(Context& ctx, Date date, std::optional<int> sequence = std::nullopt);

/// The answer to a daily report. Always empty: the form of this request is not known, so none is sent.
QString xRespRep(Context& ctx, const QString& receiptId);

/// The CFEs of one type received from a firm between two dates.
QString xDiaCFE(Context& ctx, const QString& taxId, int cfeType, Date from, Date to);

} // namespace telvoran
