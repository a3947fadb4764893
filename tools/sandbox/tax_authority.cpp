/*
 * Judges the XML of envelopes and daily reports, keeps what it learns in memory, and builds the
 * XML that answers them and the later queries. An envelope passes through `receiveEnvelope`,
 * `judge` and `remember`, which leave the CFEs' states, signatures and amounts on record.
 * `receiveReport` adds up those amounts, so it can only check a summary's sums against CFEs whose
 * envelopes came first. A `Ruling` holds the answer and, apart from it, the complaint about what
 * was unsound. One mutex guards the records; `nextId`, `judge`, `secondCfeFault`, `remember` and
 * `reportAmountsFault` take no lock and need their caller to hold it.
 */
#include "sandbox/tax_authority.h"

#include "library/basics.h"
#include "sandbox/cfe_rules.h"
#include "sandbox/judge.h"
#include "sandbox/markup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;

namespace {

constexpr const char* ackAttributes = R"(xmlns="http://cfe.dgi.gub.uy" version="1.0")";
constexpr const char* queryAttributes = R"(xmlns="http://dgi.gub.uy")";
const QString accepted = u"AE"_s;
const QString rejected = u"BE"_s;
const QString scripted = u"Rechazo simulado"_s;

// The one form in which CFEs are looked up in the records and compared in reports: type 101,
// series A, number 25 gives "101/A/25".
QString keyOf(const CfeId& cfe)
{
    // The numbers are turned into strings first so that one `arg` call fills all three places in a
    // single pass; in chained calls, a series holding "%3" would itself be filled in.
    return u"%1/%2/%3"_s.arg(QString::number(cfe.type), cfe.series, QString::number(cfe.number));
}

// Text that is no number becomes 0 here, so a malformed query looks up a key that begins or ends
// with 0 instead of failing.
CfeId cfeNamedIn(const ParsedXml& parent)
{
    return {parent.text("TipoCFE").toInt(), parent.text("Serie"), parent.text("Nro").toLongLong()};
}

// The code and the gloss go into the markup as they are, so they must be constants that need no
// escaping; only the detail, which may quote the caller, passes through `characterData`. The
// glosses hold accented letters and are therefore read as UTF-8.
QString reason(const char* code, const char* gloss, const QString& detail)
{
    // The cut is made before `characterData`, so it cannot split anything that function writes.
    constexpr int longestDetail = 500;
    return element("Motivo", QString::fromLatin1(code)) + element("Glosa", QString::fromUtf8(gloss))
           + element("Detalle", characterData(detail.left(longestDetail)));
}

// Repeats a value of the caller's message under the name that the answer uses for it; the text is
// the caller's, hence `characterData`.
QString copied(const char* name, const ParsedXml& from, const char* source)
{
    return element(name, characterData(from.text(source)));
}

QString later(const QString& stamp, std::chrono::seconds delay)
{
    // A stamp such as 2020-01-01T00:00:00-03:00 has 19 characters of date and time, and its zone
    // follows. The zone is put back just as the caller wrote it.
    constexpr int zoneStart = 19;
    return (DateTime::fromIso(stamp) + delay).toIso() + characterData(stamp.mid(zoneStart));
}

/// Each amount of a daily report's summary, and the total of the CFEs that it adds up.
constexpr std::array<std::pair<const char*, const char*>, 9> reportedTotals{{
    {"TotMntIVATasaBas", "MntNetoIVATasaBasica"},
    {"MntIVATasaBas", "MntIVATasaBasica"},
    {"TotMntIVATasaMin", "MntNetoIvaTasaMin"},
    {"MntIVATasaMin", "MntIVATasaMin"},
    {"TotMntNoGrv", "MntNoGrv"},
    {"TotMntIVAOtra", "MntNetoIVAOtra"},
    {"MntIVAOtra", "MntIVAOtra"},
    {"TotMntExpyAsim", "MntExpoyAsim"},
    {"TotMntRetenido", "MntTotRetenido"},
}};

/// A rate of VAT: the report's names of the amount that it taxes, of its VAT and of the rate, and the CFE's name of
/// the rate.
struct ReportedRate {
    const char* amount;
    const char* vat;
    const char* rate;
    const char* rateOfCfe;
};
// The `amount` and `vat` names must also stand in `reportedTotals`: `itemFault` looks up the sums
// in pesos by them, and takes a name that it does not find there as zero. `amount` is also the key
// of `Filed::rates`.
constexpr std::array<ReportedRate, 2> reportedRates{{
    {"TotMntIVATasaBas", "MntIVATasaBas", "IVATasaBas", "IVATasaBasica"},
    {"TotMntIVATasaMin", "MntIVATasaMin", "IVATasaMin", "IVATasaMin"},
}};

/// The amounts of a summary's item that its `TotMntTotal` adds up.
constexpr std::array<const char*, 10> partsOfTotal{
    "TotMntNoGrv",      "TotMntExpyAsim", "TotMntImpPerc", "TotMntIVAenSusp", "TotMntIVATasaMin",
    "TotMntIVATasaBas", "TotMntIVAOtra",  "MntIVATasaMin", "MntIVATasaBas",   "MntIVAOtra"};

/// More numbers than a range of a day's report could hold, which is not looked into.
constexpr qint64 widestRange = 100'000;

// An amount that is absent or cannot be read counts as zero, so optional amounts can be added and
// compared without a test for each.
Decimal amountIn(const ParsedXml& parent, const char* name)
{
    return Decimal::parse(parent.text(name).trimmed()).value_or(Decimal());
}

/// The numbers of a collection of ranges, as keys of CFEs of that type; nothing when a range is too wide to look at.
std::optional<QSet<QString>> numbersIn(const ParsedXml& ranges, const char* item, int type)
{
    QSet<QString> keys;
    for (const ParsedXml& range : ranges.all(item)) {
        const qint64 from = range.text("NroDesde").toLongLong();
        const qint64 to = range.text("NroHasta").toLongLong();
        // The limit holds for each range by itself: 1 to 100001 differs by 100000 and is still
        // listed, 1 to 100002 is not. Giving up returns no set at all, which callers must tell
        // from the empty set of a summary without ranges.
        if (to - from > widestRange)
            return std::nullopt;
        // A range that ends before it starts adds no number.
        for (qint64 number = from; number <= to; ++number)
            keys.insert(keyOf({type, range.text("Serie"), number}));
    }
    return keys;
}

/// A CFE in two ranges of one summary, used or annulled, is counted twice: its day's figures are not its day's.
QString doubleCountFault(const ParsedXml& report)
{
    for (const ParsedXml& summary : report.children()) {
        const ParsedXml data = summary.find("RsmnData");
        for (const auto& [list, item] : {std::pair{"RngDocsUtil", "RDU_Item"}, {"RngDocsAnulados", "RDA_Item"}}) {
            // Begun afresh for each list, so a number both used and annulled is no fault here;
            // `reportAmountsFault` leaves such a number out of its sums.
            std::map<QString, std::vector<std::pair<qint64, qint64>>> bySeries;
            for (const ParsedXml& range : data.find(list).all(item))
                bySeries[range.text("Serie")].emplace_back(range.text("NroDesde").toLongLong(),
                                                           range.text("NroHasta").toLongLong());
            for (auto& [series, ranges] : bySeries) {
                // Once the ranges are sorted by their first number, comparing neighbours is
                // enough: if a range reaches into a later one, it also reaches into the one right
                // after it.
                std::ranges::sort(ranges);
                for (std::size_t next = 1; next < ranges.size(); ++next) {
                    // Both ends belong to a range, so 1 to 10 followed by 10 to 12 counts number
                    // 10 twice, while 1 to 10 followed by 11 to 12 is sound.
                    if (ranges[next].first <= ranges[next - 1].second)
                        return u"%1 counts CFE %2 twice in %3"_s.arg(
                            summary.name(), keyOf({summary.text("TipoComp").toInt(), series, ranges[next].first}),
                            QString::fromLatin1(list));
                }
            }
        }
    }
    return {};
}

/// The stated count of CFEs is checked here, since no schema can.
QString envelopeFault(const ParsedXml& envelope)
{
    // The first fault found is the one returned, and the schema comes first, so the later checks
    // read a message whose structure has passed.
    if (const QString fault = schemaFault(envelope, Schema::Envelope); !fault.isEmpty())
        return fault;
    if (envelope.name() != u"EnvioCFE")
        return u"not an envelope"_s;
    if (envelope.text("CantCFE").toULongLong() != envelope.all("CFE").size())
        return u"the cover miscounts the CFEs"_s;
    if (!isTaxId(envelope.find("Caratula").text("RUCEmisor")))
        return u"the cover's issuer has no valid tax id"_s;
    // A fault found here refuses the whole envelope. The amounts, the receiver and the signature
    // are left to `judge`, which rejects the single CFE and lets the envelope through.
    for (const ParsedXml& cfe : envelope.all("CFE")) {
        if (!isTaxId(cfe.find("Emisor").text("RUCEmisor")))
            return u"CFE %1: its issuer has no valid tax id"_s.arg(cfe.text("Nro"));
        if (const QString fault = cfeFormFault(cfe); !fault.isEmpty())
            return u"CFE %1: %2"_s.arg(cfe.text("Nro"), fault);
    }
    return {};
}

} // namespace

// Listing a tax id again replaces its date and mail.
void TaxAuthority::listIssuer(const QString& taxId, Date since, const QString& mail)
{
    const std::scoped_lock lock(m_mutex);
    m_issuers[taxId] = {since, mail};
}

// Marks a CFE for rejection when it is next judged; a state already on record does not change. The
// mark stays until it is taken back with `reject` false, and it causes no complaint.
void TaxAuthority::rejectCfe(const CfeId& cfe, bool reject)
{
    const std::scoped_lock lock(m_mutex);
    if (reject)
        m_toReject.insert(keyOf(cfe));
    else
        m_toReject.remove(keyOf(cfe));
}

// Does not hold back any answer: the delay is only added to the time that an accepted envelope's
// answer gives for the query.
void TaxAuthority::setQueryDelay(std::chrono::seconds delay)
{
    const std::scoped_lock lock(m_mutex);
    m_queryDelay = delay;
}

// Takes no lock, since `rememberEnvelope` does.
Receipt TaxAuthority::rememberCfe(const CfeId& cfe, const QString& state, const QString& signedAt)
{
    return rememberEnvelope({cfe}, state, signedAt);
}

// Puts an envelope on record without judging it. Its lines have no signature, issuer or amounts,
// so no second signature can be told from a first one, and a report's summary that counts such a
// CFE is not checked against sums unless its content was filed by `receiveEnvelope`.
Receipt TaxAuthority::rememberEnvelope(const std::vector<CfeId>& cfes, const QString& state, const QString& signedAt)
{
    const std::scoped_lock lock(m_mutex);
    std::vector<Line> lines;
    for (const CfeId& cfe : cfes) {
        Line& line = lines.emplace_back(Line{cfe, state, signedAt});
        if (state == rejected)
            line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", scripted);
    }
    // The envelope needs a date even when the CFEs have no signing time. The lines keep their
    // empty time, and `envelopeState` then leaves out `TmstCFE`.
    return remember(std::move(lines), signedAt.isEmpty() ? u"2020-01-01T00:00:00-03:00"_s : signedAt);
}

void TaxAuthority::rememberReport(Date date, int sequence, const QString& state, const QString& issuer)
{
    const std::scoped_lock lock(m_mutex);
    // Reports are filed under the ISO date, which must read the same as the `FechaResumen` of a
    // received report for the two to meet.
    m_reports[date.toIso()].push_back({nextId(), sequence, state, issuer});
}

QString TaxAuthority::stateOf(const CfeId& cfe) const
{
    const std::scoped_lock lock(m_mutex);
    return m_cfes.value(keyOf(cfe)).state;
}

// Holds the signatures of refused envelopes too, since `receiveEnvelope` notes them before it
// decides. The signatures in `Carried` are those of accepted CFEs only.
QSet<QString> TaxAuthority::signaturesOf(const CfeId& cfe) const
{
    const std::scoped_lock lock(m_mutex);
    return m_signatures.value(keyOf(cfe));
}

// Lists reports in the order in which they were recorded, rejected ones included, each as its
// sequence and state, such as "2 AR".
QStringList TaxAuthority::reportsOf(Date date) const
{
    const std::scoped_lock lock(m_mutex);
    QStringList reports;
    for (const Report& report : m_reports.value(date.toIso()))
        reports << u"%1 %2"_s.arg(report.sequence).arg(report.state);
    return reports;
}

// Envelopes, reports and refusals draw on the same counter, so no two answers share an id, and the
// ids of accepted envelopes may have gaps.
QString TaxAuthority::nextId()
{
    return QString::number(++m_lastId);
}

TaxAuthority::Line TaxAuthority::judge(const ParsedXml& cfe, QString& complaint) const
{
    // The line starts out rejected, and only the last branch below accepts it, so a CFE must pass
    // each test in turn.
    Line line{cfeNamedIn(cfe.find("IdDoc")), rejected, cfe.text("TmstFirma"), cfe.text("RUCEmisor"),
              cfe.text("FchEmis")};
    line.signature = cfe.text("SignatureValue");
    const QString key = keyOf(line.cfe);
    QString wrong = cfeAmountsFault(cfe);
    if (wrong.isEmpty())
        wrong = cfeReceiverFault(cfe);
    // The signature is tested first: a CFE with both a bad signature and bad amounts gets E04.
    // These first two branches set the complaint; a repeated or marked CFE is rejected without
    // one, since its sender did nothing unsound.
    if (const QString fault = signatureFault(cfe); !fault.isEmpty()) {
        complaint = u"CFE %1: %2"_s.arg(key, fault);
        line.reason = reason("E04", "Firma electrónica no es válida", fault);
    } else if (!wrong.isEmpty()) {
        complaint = u"CFE %1: %2"_s.arg(key, wrong);
        line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", wrong);
    } else if (m_cfes.value(key).state == accepted) {
        // Only an accepted CFE blocks its number. One that was rejected may come again and be
        // accepted.
        line.reason = reason("E02", "Tipo y Nº de CFE ya existe en los registros", key);
    } else if (m_toReject.contains(key)) {
        line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", scripted);
    } else {
        line.state = accepted;
    }
    return line;
}

/// A CFE accepted before under another signature is another document under a spent number, which no
/// envelope may bring, whatever its own number.
QString TaxAuthority::secondCfeFault(const std::vector<ParsedXml>& cfes) const
{
    for (const ParsedXml& cfe : cfes) {
        const QString key = keyOf(cfeNamedIn(cfe.find("IdDoc")));
        const QSet<QString> known = m_cfes.value(key).signatures;
        // The set is empty when no signature was accepted for the number, and then nothing can
        // contradict it. The same signature again is no fault here; `judge` rejects it as a
        // duplicate.
        if (!known.isEmpty() && !known.contains(cfe.text("SignatureValue")))
            return u"CFE %1 was accepted before under another signature"_s.arg(key);
    }
    return {};
}

Receipt TaxAuthority::remember(std::vector<Line> lines, const QString& date)
{
    const QString id = nextId();
    const Receipt receipt{id, QString::fromLatin1(("token-" + id.toLatin1()).toBase64())};
    for (const Line& line : lines) {
        Carried& carried = m_cfes[keyOf(line.cfe)];
        // Acceptance is final: a CFE accepted once and sent again gets a rejected line in the new
        // envelope, but its own state stays accepted. A rejected one takes the state of its next
        // line.
        if (carried.state != accepted)
            carried.state = line.state;
        // A rejected CFE leaves no signature here, so it can be corrected, signed anew and sent
        // under the same number.
        if (!line.signature.isEmpty() && line.state == accepted)
            carried.signatures.insert(line.signature);
        // The id is added whatever the state; `cfeEnvelopes` lists them all, and `cfeState` takes
        // its date from the last.
        carried.envelopeIds.push_back(id);
    }
    // The lines are moved away here, so this must follow the loop that reads them.
    m_envelopes[id] = {receipt, date, std::move(lines)};
    return receipt;
}

Ruling TaxAuthority::receiveEnvelope(const QString& xml, bool refuse)
{
    const ParsedXml envelope = ParsedXml::parse(xml);
    const ParsedXml cover = envelope.find("Caratula");
    const auto cfes = envelope.all("CFE");
    const QString coverKey = cover.text("RUCEmisor") + u'/' + cover.text("Idemisor");
    // Parsing and the format checks touch no shared record, so they run before the lock is taken
    // and do not hold up other calls.
    QString complaint = envelopeFault(envelope);

    const std::scoped_lock lock(m_mutex);
    const QString second = secondCfeFault(cfes);
    // Done before any refusal, so that `signaturesOf` also tells what refused envelopes carried.
    for (const ParsedXml& cfe : cfes)
        m_signatures[keyOf(cfeNamedIn(cfe.find("IdDoc")))].insert(cfe.text("SignatureValue"));
    // Captures `complaint` by reference and reads it when called, so what is assigned to it
    // further down still reaches the ruling.
    const auto answer = [&](const QString& id, const QString& state, const QString& detail) {
        const QString heading = copied("RUCReceptor", cover, "RutReceptor") + copied("RUCEmisor", cover, "RUCEmisor")
                                + element("IDRespuesta", id) + element("NomArch", u"Sobre.xml"_s)
                                + copied("FecHRecibido", cover, "Fecha") + copied("IDEmisor", cover, "Idemisor")
                                + element("IDReceptor", id) + element("CantidadCFE", std::ssize(cfes))
                                + copied("Tmst", cover, "Fecha");
        const QString body = element("Caratula", heading) + element("Detalle", element("Estado", state) + detail);
        return Ruling{element("ACKSobre", body, ackAttributes), complaint};
    };
    // A refusal uses up an id but is not put in `m_envelopes`, so `envelopeState` finds nothing
    // under it.
    const auto rejection = [&](const QString& why) {
        return answer(nextId(), u"BS"_s, element("MotivosRechazo", why));
    };

    // With `refuse`, the answer gives the simulated reason, while the complaint still tells what
    // was really wrong, or stays empty for a sound envelope.
    if (refuse || !complaint.isEmpty())
        return rejection(reason("S04", "No cumple validaciones según Formato de sobre", refuse ? scripted : complaint));
    // This complaint alone does not refuse the envelope. The CFE under a spent number goes on to
    // `judge`, whose duplicate test rejects it if its signature and contents pass.
    complaint = second;
    // Like every refusal, that of a repetition gives no query parameters; another envelope under a number on
    // record, whose CFEs are not the ones on record, is refused alike, with the stand-in's complaint.
    if (m_acceptedCovers.contains(coverKey)) {
        return answer(
            nextId(), u"BS"_s,
            element("MotivosRechazo", reason("S08", "Sobre enviado ya existe en los registros de DGI", coverKey)));
    }

    std::vector<Line> lines;
    for (const ParsedXml& cfe : cfes) {
        // `judge` replaces the complaint when it finds a fault, and otherwise leaves the one it
        // was given.
        lines.push_back(judge(cfe, complaint));
        if (lines.back().state != accepted)
            continue;
        const ParsedXml totals = cfe.find("Totales");
        // Only accepted CFEs are filed, since a report must add up those alone.
        Filed& filed = m_filed[keyOf(lines.back().cfe)];
        // Branch and date, such as "1/2020-01-01", must be joined just as `reportAmountsFault`
        // joins `CodSuc` and `Fecha`, or the sums would miss their item.
        filed.place = cfe.find("Emisor").text("CdgDGISucur") + u'/' + cfe.text("FchEmis");
        filed.inPesos = totals.text("TpoMoneda") == u"UYU";
        // The amounts are stored under the report's names, so that an item of a report can be
        // compared without translating them again.
        for (const auto& [reported, total] : reportedTotals)
            filed.amounts[QString::fromLatin1(reported)] = amountIn(totals, total);
        for (const ReportedRate& rate : reportedRates)
            filed.rates[QString::fromLatin1(rate.amount)] = amountIn(totals, rate.rateOfCfe);
    }
    const Receipt receipt = remember(std::move(lines), cover.text("Fecha"));
    const QString query =
        element("ParamConsulta",
                element("Token", receipt.token) + element("Fechahora", later(cover.text("Fecha"), m_queryDelay)));
    // Only an accepted envelope spends its number; after a refusal the issuer may use the same one
    // again.
    m_acceptedCovers.insert(coverKey);
    // "AS" accepts the envelope, even if each CFE in it was rejected. The caller learns the state
    // of the CFEs by asking `envelopeState` with this id and token.
    return answer(receipt.id, u"AS"_s, query);
}

Ruling TaxAuthority::receiveReport(const QString& xml, bool refuse)
{
    const ParsedXml report = ParsedXml::parse(xml);
    const ParsedXml cover = report.find("Caratula");
    const int sequence = cover.text("SecEnvio").toInt();
    QString complaint = schemaFault(report, Schema::DailyReport);
    // The signature is checked only once the schema has passed and the root is a `Reporte`.
    if (complaint.isEmpty())
        complaint = report.name() == u"Reporte" ? signatureFault(report) : u"not a report"_s;

    const std::scoped_lock lock(m_mutex);
    // Must come before the amounts: `numbersIn` gathers keys into a set, where a number counted
    // twice would show only once.
    if (complaint.isEmpty())
        complaint = doubleCountFault(report);
    if (complaint.isEmpty())
        complaint = reportAmountsFault(report);
    auto& ofDate = m_reports[cover.text("FechaResumen")];
    const QString issuer = cover.text("RUCEmisor");
    // A rejected report does not spend its sequence: after 1 "BR", sequence 1 may come again, but
    // after 1 "AR" it gets R05. That repetition brings no complaint.
    const bool repeated = std::ranges::any_of(ofDate, [&](const Report& known) {
        return known.isOf(issuer) && known.sequence == sequence && known.state != u"BR";
    });
    QString why;
    if (refuse || !complaint.isEmpty())
        why = reason("R04", "No cumple validaciones según Formato de Reporte", refuse ? scripted : complaint);
    else if (repeated)
        why = reason("R05", "La secuencia indicada en el reporte no es correcta", QString::number(sequence));
    const Report entry{nextId(), sequence, why.isEmpty() ? u"AR"_s : u"BR"_s, issuer};
    // Rejected reports are recorded as well, for `reportsOf` and `reportState`. The test for
    // repetition has to run before this, or the report would find itself.
    ofDate.push_back(entry);

    const QString heading = copied("RUCEmisor", cover, "RUCEmisor") + element("NomArch", u"Reporte.xml"_s)
                            + copied("FecHRecibido", cover, "TmstFirmaEnv") + element("IDEmisor", 0)
                            + element("IDReceptor", entry.id) + copied("Tmst", cover, "TmstFirmaEnv");
    const QString detail = element("Estado", entry.state) + (why.isEmpty() ? why : element("MotivosRechazo", why));
    return {element("ACKRepDiario", element("Caratula", heading) + element("Detalle", detail), ackAttributes),
            complaint};
}

/// A summary's amounts unlike the sum of the accepted CFEs in its ranges, less those that it annuls, or an item's
/// total unlike its parts. A CFE in another currency comes to pesos at the report's own rate, which the authority
/// does not know: of its amounts only their VAT is checked, which is worked out of the amount in pesos. A summary
/// that counts a CFE that came without its content or that is not known, or one of contingency CFEs, whose numbers
/// it does not give, is not checked.
QString TaxAuthority::reportAmountsFault(const ParsedXml& report) const
{
    for (const ParsedXml& summary : report.children()) {
        const ParsedXml data = summary.find("RsmnData");
        const int type = summary.text("TipoComp").toInt();
        constexpr int firstContingencyType = 200;
        if (!data || type >= firstContingencyType)
            continue;
        // Needs nothing but the item itself, so it is done even for a summary whose CFEs turn out
        // not to be known.
        for (const ParsedXml& item : data.find("Montos").children()) {
            if (const QString fault = totalFault(item); !fault.isEmpty())
                return summary.name() + u' ' + fault;
        }
        const auto used = numbersIn(data.find("RngDocsUtil"), "RDU_Item", type);
        const auto annulled = numbersIn(data.find("RngDocsAnulados"), "RDA_Item", type);
        if (!used || !annulled)
            continue;
        std::map<QString, Expected> expected;
        // Stops at the first unknown CFE, which leaves `expected` half filled; it must not be used
        // unless `known` is true.
        const bool known = std::ranges::all_of(*used, [&](const QString& key) {
            // Comes before the look-up, since an annulled number adds nothing and need not have
            // been received.
            if (annulled->contains(key))
                return true;
            const auto filed = m_filed.constFind(key);
            if (filed == m_filed.cend())
                return false;
            Expected& atPlace = expected[filed->place];
            if (!filed->inPesos) {
                // Points into `m_filed`, which holds good because the caller's lock keeps the
                // records from changing until the check is over.
                atPlace.inOtherCurrencies.push_back(&*filed);
                return true;
            }
            for (const auto& [name, amount] : filed->amounts)
                atPlace.inPesos[name] += amount;
            return true;
        });
        if (!known)
            continue;
        for (const ParsedXml& item : data.find("Montos").children()) {
            const QString place = item.text("CodSuc") + u'/' + item.text("Fecha");
            // A place without any accepted CFE gets an empty `Expected` here, so an amount other
            // than zero reported for it is a fault.
            if (const QString fault = itemFault(item, expected[place]); !fault.isEmpty())
                return u"%1 %2 of %3"_s.arg(summary.name(), fault, place);
        }
    }
    return {};
}

QString TaxAuthority::totalFault(const ParsedXml& item)
{
    if (!item.find("TotMntTotal"))
        return {};
    Decimal parts;
    // Parts that are absent count as zero: 100 in `TotMntIVATasaBas` and 22 in `MntIVATasaBas`
    // must make a total of 122.
    for (const char* part : partsOfTotal)
        parts += amountIn(item, part);
    const Decimal total = amountIn(item, "TotMntTotal");
    if (total == parts)
        return {};
    return u"TotMntTotal of %1/%2: %3 where its parts make %4"_s.arg(item.text("CodSuc"), item.text("Fecha"),
                                                                     total.toString(), parts.toString());
}

QString TaxAuthority::itemFault(const ParsedXml& item, const Expected& expected)
{
    const auto inPesos = [&](const char* name) {
        const auto sum = expected.inPesos.find(QString::fromLatin1(name));
        return sum == expected.inPesos.end() ? Decimal() : sum->second;
    };
    const auto others = std::ssize(expected.inOtherCurrencies);
    for (const auto& [name, total] : reportedTotals) {
        // A single CFE in another currency rules out the exact comparison for the whole item,
        // since its pesos cannot be told apart there. An amount that the item leaves out is not
        // compared either.
        if (others > 0 || !item.find(name))
            continue;
        const Decimal reported = amountIn(item, name);
        if (reported != inPesos(name))
            return u"%1: %2 where its accepted CFEs make %3"_s.arg(QString::fromLatin1(name), reported.toString(),
                                                                   inPesos(name).toString());
    }
    if (others == 0)
        return {};
    // What the CFEs in other currencies add: each VAT is rounded once from its amount in pesos, half a cent at most.
    for (const ReportedRate& names : reportedRates) {
        std::set<Decimal> rates;
        for (const Filed* filed : expected.inOtherCurrencies) {
            // A rate of zero marks a CFE that states none, and must not count as a second rate.
            if (const Decimal each = filed->rates.at(QString::fromLatin1(names.amount)); !each.isZero())
                rates.insert(each);
        }
        // Amounts at different rates are not told apart by the report.
        if (rates.size() > 1)
            continue;
        // Taking away the CFEs in pesos, whose sums are known exactly, leaves what the others
        // brought.
        const Decimal amount = amountIn(item, names.amount) - inPesos(names.amount);
        const Decimal vat = amountIn(item, names.vat) - inPesos(names.vat);
        // A CFE whose amount at the rate came to nothing in its own currency may still come to cents in pesos.
        const Decimal percent = rates.empty() ? amountIn(item, names.rate) : *rates.begin();
        const Decimal worked = amount * percent / 100;
        // Half a cent for each CFE, without dividing: a difference times 200 may not exceed their
        // number. For one CFE, 1000.10 at 22 % makes 220.022; a VAT of 220.02 gives 0.4 and
        // passes, 220.03 gives 1.6 and fails.
        if ((vat - worked).abs() * 200 > others) {
            return u"%1: %2 where %3 in pesos at %4 % makes %5"_s.arg(QString::fromLatin1(names.vat), vat.toString(),
                                                                      amount.toString(), percent.toString(),
                                                                      worked.rounded(2).toString());
        }
    }
    return {};
}

Ruling TaxAuthority::envelopeState(const QString& xml) const
{
    const ParsedXml query = ParsedXml::parse(xml);
    if (query.name() != u"ConsultaCFE" || query.namespaceUri() != u"http://dgi.gub.uy")
        return {{}, u"not a ConsultaCFE of the web-service namespace"_s};

    const std::scoped_lock lock(m_mutex);
    const Envelope envelope = m_envelopes.value(query.text("IdReceptor"));
    // An unknown id yields an empty envelope, which the test for lines catches before the token is
    // compared. The ruling then has a complaint and no answer.
    if (envelope.lines.empty() || envelope.receipt.token != query.text("Token"))
        return {{}, u"no envelope has that id and token"_s};

    // Both counts are the same because the answer covers every CFE of the envelope at once.
    QString body =
        element("Caratula", element("IDRespuesta", envelope.receipt.id) + element("IDReceptor", envelope.receipt.id)
                                + element("CantenSobre", std::ssize(envelope.lines))
                                + element("CantResponden", std::ssize(envelope.lines)));
    int ordinal = 0;
    // The lines keep the order of the CFEs in the envelope, so the ordinal, counted from 1, is
    // each one's place in it.
    for (const Line& line : envelope.lines) {
        QString detail = element("Nro_ordinal", ++ordinal) + element("TipoCFE", line.cfe.type)
                         + element("Serie", characterData(line.cfe.series)) + element("NroCFE", line.cfe.number);
        if (!line.signedAt.isEmpty())
            detail += element("TmstCFE", characterData(line.signedAt));
        detail += element("Estado", line.state);
        if (!line.reason.isEmpty())
            detail += element("MotivosRechazoCF", line.reason);
        body += element("ACKCFE_Det", detail);
    }
    return {element("ACKCFE", body, ackAttributes)};
}

Ruling TaxAuthority::issuer(const ParsedXml& query) const
{
    const QString taxId = query.text("Filtro_eFacDocNro");
    const std::scoped_lock lock(m_mutex);
    const auto listed = m_issuers.constFind(taxId);
    // An unlisted tax id is a sound question: it gets an empty list and no complaint.
    if (listed == m_issuers.cend())
        return {u"<Rucemisoresmail/>"_s};
    const QString item = element("RUC", characterData(taxId)) + element("FECHA_INICIO", listed->since.toIso())
                         + element("MAIL", characterData(listed->mail));
    return {element("Rucemisoresmail", element("RucEmisoresMailItem", item), queryAttributes)};
}

Ruling TaxAuthority::cfeState(const ParsedXml& query) const
{
    const std::scoped_lock lock(m_mutex);
    const Carried carried = m_cfes.value(keyOf(cfeNamedIn(query)));
    // The date is that of the last envelope that brought the CFE, while the state may come from an
    // earlier one, as when an accepted CFE was sent again. A CFE never seen gets a date of zeros.
    const QString date =
        carried.envelopeIds.empty() ? u"0000-00-00T00:00:00"_s : m_envelopes[carried.envelopeIds.back()].date;
    const QString body = element("EstadoCFE", carried.state) + element("Fechahora", characterData(date));
    return {element("Ackconsultaestadocfe", body, queryAttributes)};
}

Ruling TaxAuthority::cfeEnvelopes(const ParsedXml& query) const
{
    const std::scoped_lock lock(m_mutex);
    QString list;
    // Each id comes with its token, the pair that `envelopeState` asks for. An unknown CFE gives
    // an empty list.
    for (const QString& id : m_cfes.value(keyOf(cfeNamedIn(query))).envelopeIds)
        list += element("DatosSobres", element("IdReceptor", id) + element("Token", m_envelopes[id].receipt.token));
    return {element("Ackconsultaenvioscfe", list, queryAttributes)};
}

Ruling TaxAuthority::reportState(const ParsedXml& query, const QString& asking) const
{
    const QString sequence = query.text("Secuencia");
    const std::scoped_lock lock(m_mutex);
    QString list;
    for (const Report& report : m_reports.value(query.text("FechaResumen"))) {
        // Without a sequence, all the asking issuer's reports of that date are listed.
        if (report.isOf(asking) && (sequence.isEmpty() || sequence.toInt() == report.sequence))
            list += element("DatosReporte", element("IdReceptor", report.id) + element("Estado", report.state));
    }
    return {element("Ackconsultaenviosreporte", list, queryAttributes)};
}

Ruling TaxAuthority::receivedCfes(const ParsedXml& query) const
{
    const auto wanted = [issuer = query.text("RUCEmisor"), type = query.text("TipoCFE").toInt(),
                         from = query.text("FechaDesde"), to = query.text("FechaHasta")](const Line& line) {
        // Dates written as year, month and day sort as text in the order of time, so plain string
        // comparison serves; both ends are included.
        return line.issuer == issuer && line.cfe.type == type && from <= line.issued && line.issued <= to;
    };
    const std::scoped_lock lock(m_mutex);
    QString list;
    for (const Envelope& envelope : m_envelopes) {
        // A CFE is listed once for each envelope that brought it, with the state it got there: one
        // accepted and then repeated shows up as accepted and as rejected.
        for (const Line& line : envelope.lines) {
            if (wanted(line))
                list += element("DatosCFE", element("Serie", characterData(line.cfe.series))
                                                + element("Nro", line.cfe.number) + element("Estado", line.state));
        }
    }
    return {element("Ackconsultacferecibidos", list, queryAttributes)};
}

} // namespace telvoran::sandbox
