#pragma once

#include "platform/values/date.h"
#include "platform/values/decimal.h"
#include "sandbox/parsed_xml.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace telvoran::sandbox {

/// A CFE as the authority knows it.
struct CfeId {
    int type = 0;
    QString series;
    qint64 number = 0;
};

/// What the authority answers to an envelope that it takes in.
struct Receipt {
    QString id;
    QString token;
};

/// The authority's answer element, and what it found wrong with the request, if anything.
struct Ruling {
    QString answer;
    QString complaint{};
};

/// The memory and the rulings of the stand-in's tax authority. Thread-safe.
///
/// It has no clock: it dates each answer by the message answered, so it suits any clock of the caller.
class TaxAuthority {
public:
    // What it is told beforehand.

    /// Lists a firm as an electronic issuer.
    void listIssuer(const QString& taxId, Date since, const QString& mail);
    /// Makes it reject that CFE ("BE") inside envelopes that it accepts, or stop doing so.
    void rejectCfe(const CfeId& cfe, bool reject = true);
    /// How long after an envelope's date its `Fechahora` lies. At first, 0.
    void setQueryDelay(std::chrono::seconds delay);
    /// Remembers an envelope of one CFE in that state ("AE", "BE" or any other) as if it had come.
    Receipt rememberCfe(const CfeId& cfe, const QString& state, const QString& signedAt = {});
    /// The same for an envelope of many CFEs, all in one state.
    Receipt rememberEnvelope(const std::vector<CfeId>& cfes, const QString& state, const QString& signedAt = {});
    /// Remembers a daily report in that state ("AR", "BR", "DR", "ER") as if it had come, from that firm alone
    /// or, without one, from any.
    void rememberReport(Date date, int sequence, const QString& state, const QString& issuer = {});

    // What it knows.

    /// "AE" when any envelope's copy was accepted, else the last state; empty when it never came.
    [[nodiscard]] QString stateOf(const CfeId& cfe) const;
    /// The different signature values under which a CFE came, in envelopes accepted or not.
    [[nodiscard]] QSet<QString> signaturesOf(const CfeId& cfe) const;
    /// The reports of a date in the order in which they came, from any firm, each as "1 AR": sequence and state.
    [[nodiscard]] QStringList reportsOf(Date date) const;

    // Its services. With `refuse`, a sound message is rejected all the same.

    Ruling receiveEnvelope(const QString& xml, bool refuse);
    Ruling receiveReport(const QString& xml, bool refuse);
    [[nodiscard]] Ruling envelopeState(const QString& xml) const;
    [[nodiscard]] Ruling issuer(const ParsedXml& query) const;
    [[nodiscard]] Ruling cfeState(const ParsedXml& query) const;
    [[nodiscard]] Ruling cfeEnvelopes(const ParsedXml& query) const;
    /// Of the reports that came from the firm that asks, when it can be told.
    [[nodiscard]] Ruling reportState(const ParsedXml& query, const QString& asking = {}) const;
    [[nodiscard]] Ruling receivedCfes(const ParsedXml& query) const;

private:
    struct Line {
        CfeId cfe;
        QString state;
        QString signedAt;
        QString issuer{};
        QString issued{};
        QString reason{};
        QString signature{};
    };
    struct Envelope {
        Receipt receipt;
        QString date;
        std::vector<Line> lines;
    };
    struct Carried {
        QString state;
        std::vector<QString> envelopeIds;
        /// Of its accepted copies that came with their content.
        QSet<QString> signatures{};
    };
    struct Report {
        QString id;
        int sequence = 0;
        QString state;
        /// The firm whose report it is; empty for one remembered as that of any.
        QString issuer{};

        /// Whether it is that firm's, or may be, when the firm cannot be told.
        [[nodiscard]] bool isOf(const QString& firm) const
        {
            return issuer.isEmpty() || firm.isEmpty() || issuer == firm;
        }
    };
    struct Issuer {
        Date since;
        QString mail;
    };

    /// What an accepted CFE adds to its daily report, under the report's names, in its own currency, and where:
    /// "branch/issue date".
    struct Filed {
        QString place;
        std::map<QString, Decimal> amounts;
        bool inPesos = true;
        /// Its rates of VAT, by the name of the amount that each taxes; 0 where it has none.
        std::map<QString, Decimal> rates;
    };
    /// What the accepted CFEs of a summary's item add up to.
    struct Expected {
        std::map<QString, Decimal> inPesos;
        std::vector<const Filed*> inOtherCurrencies;
    };

    QString nextId();
    Line judge(const ParsedXml& cfe, QString& complaint) const;
    QString reportAmountsFault(const ParsedXml& report) const;
    static QString totalFault(const ParsedXml& item);
    static QString itemFault(const ParsedXml& item, const Expected& expected);
    [[nodiscard]] QString secondCfeFault(const std::vector<ParsedXml>& cfes) const;
    Receipt remember(std::vector<Line> lines, const QString& date);

    mutable std::mutex m_mutex;
    qint64 m_lastId = 1000;
    std::chrono::seconds m_queryDelay{0};
    QHash<QString, Issuer> m_issuers;
    QSet<QString> m_toReject;
    /// The envelopes taken in, by their issuer and number.
    QSet<QString> m_acceptedCovers;
    QHash<QString, Envelope> m_envelopes;
    QHash<QString, Carried> m_cfes;
    QHash<QString, QSet<QString>> m_signatures;
    QHash<QString, Filed> m_filed;
    QHash<QString, std::vector<Report>> m_reports;
};

} // namespace telvoran::sandbox
