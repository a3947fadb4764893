#include "sandbox/tax_authority.h"

#include "library/basics.h"
#include "sandbox/cfe_rules.h"
#include "sandbox/judge.h"
#include "sandbox/markup.h"

#include <algorithm>
#include <array>
#include <optional>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;

namespace {

constexpr const char* ackAttributes = R"(xmlns="http://cfe.dgi.gub.uy" version="1.0")";
constexpr const char* queryAttributes = R"(xmlns="http://dgi.gub.uy")";
const QString accepted = u"AE"_s;
const QString rejected = u"BE"_s;
const QString scripted = u"Rechazo simulado"_s;

QString keyOf(const CfeId& cfe)
{
    return u"%1/%2/%3"_s.arg(QString::number(cfe.type), cfe.series, QString::number(cfe.number));
}

CfeId cfeNamedIn(const ParsedXml& parent)
{
    return {parent.text("TipoCFE").toInt(), parent.text("Serie"), parent.text("Nro").toLongLong()};
}

QString reason(const char* code, const char* gloss, const QString& detail)
{
    constexpr int longestDetail = 500;
    return element("Motivo", QString::fromLatin1(code)) + element("Glosa", QString::fromUtf8(gloss))
           + element("Detalle", characterData(detail.left(longestDetail)));
}

QString copied(const char* name, const ParsedXml& from, const char* source)
{
    return element(name, characterData(from.text(source)));
}

QString later(const QString& stamp, std::chrono::seconds delay)
{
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

/// More numbers than a range of a day's report could hold, which is not looked into.
constexpr qint64 widestRange = 100'000;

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
        if (to - from > widestRange)
            return std::nullopt;
        for (qint64 number = from; number <= to; ++number)
            keys.insert(keyOf({type, range.text("Serie"), number}));
    }
    return keys;
}

/// The stated count of CFEs is checked here, since no schema can.
QString envelopeFault(const ParsedXml& envelope)
{
    if (const QString fault = schemaFault(envelope, Schema::Envelope); !fault.isEmpty())
        return fault;
    if (envelope.name() != u"EnvioCFE")
        return u"not an envelope"_s;
    if (envelope.text("CantCFE").toULongLong() != envelope.all("CFE").size())
        return u"the cover miscounts the CFEs"_s;
    if (!isTaxId(envelope.find("Caratula").text("RUCEmisor")))
        return u"the cover's issuer has no valid tax id"_s;
    for (const ParsedXml& cfe : envelope.all("CFE")) {
        if (!isTaxId(cfe.find("Emisor").text("RUCEmisor")))
            return u"CFE %1: its issuer has no valid tax id"_s.arg(cfe.text("Nro"));
        if (const QString fault = cfeFormFault(cfe); !fault.isEmpty())
            return u"CFE %1: %2"_s.arg(cfe.text("Nro"), fault);
    }
    return {};
}

} // namespace

void TaxAuthority::listIssuer(const QString& taxId, Date since, const QString& mail)
{
    const std::scoped_lock lock(m_mutex);
    m_issuers[taxId] = {since, mail};
}

void TaxAuthority::rejectCfe(const CfeId& cfe, bool reject)
{
    const std::scoped_lock lock(m_mutex);
    if (reject)
        m_toReject.insert(keyOf(cfe));
    else
        m_toReject.remove(keyOf(cfe));
}

void TaxAuthority::setQueryDelay(std::chrono::seconds delay)
{
    const std::scoped_lock lock(m_mutex);
    m_queryDelay = delay;
}

Receipt TaxAuthority::rememberCfe(const CfeId& cfe, const QString& state, const QString& signedAt)
{
    return rememberEnvelope({cfe}, state, signedAt);
}

Receipt TaxAuthority::rememberEnvelope(const std::vector<CfeId>& cfes, const QString& state, const QString& signedAt)
{
    const std::scoped_lock lock(m_mutex);
    std::vector<Line> lines;
    for (const CfeId& cfe : cfes) {
        Line& line = lines.emplace_back(Line{cfe, state, signedAt});
        if (state == rejected)
            line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", scripted);
    }
    return remember(std::move(lines), signedAt.isEmpty() ? u"2020-01-01T00:00:00-03:00"_s : signedAt);
}

void TaxAuthority::rememberReport(Date date, int sequence, const QString& state)
{
    const std::scoped_lock lock(m_mutex);
    m_reports[date.toIso()].push_back({nextId(), sequence, state});
}

QString TaxAuthority::stateOf(const CfeId& cfe) const
{
    const std::scoped_lock lock(m_mutex);
    return m_cfes.value(keyOf(cfe)).state;
}

QSet<QString> TaxAuthority::signaturesOf(const CfeId& cfe) const
{
    const std::scoped_lock lock(m_mutex);
    return m_signatures.value(keyOf(cfe));
}

QStringList TaxAuthority::reportsOf(Date date) const
{
    const std::scoped_lock lock(m_mutex);
    QStringList reports;
    for (const Report& report : m_reports.value(date.toIso()))
        reports << u"%1 %2"_s.arg(report.sequence).arg(report.state);
    return reports;
}

QString TaxAuthority::nextId()
{
    return QString::number(++m_lastId);
}

TaxAuthority::Line TaxAuthority::judge(const ParsedXml& cfe, QString& complaint) const
{
    Line line{cfeNamedIn(cfe.find("IdDoc")), rejected, cfe.text("TmstFirma"), cfe.text("RUCEmisor"),
              cfe.text("FchEmis")};
    const QString key = keyOf(line.cfe);
    QString wrong = cfeAmountsFault(cfe);
    if (wrong.isEmpty())
        wrong = cfeReceiverFault(cfe);
    if (const QString fault = signatureFault(cfe); !fault.isEmpty()) {
        complaint = u"CFE %1: %2"_s.arg(key, fault);
        line.reason = reason("E04", "Firma electrónica no es válida", fault);
    } else if (!wrong.isEmpty()) {
        complaint = u"CFE %1: %2"_s.arg(key, wrong);
        line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", wrong);
    } else if (m_cfes.value(key).state == accepted) {
        line.reason = reason("E02", "Tipo y Nº de CFE ya existe en los registros", key);
    } else if (m_toReject.contains(key)) {
        line.reason = reason("E05", "No cumple validaciones de Formato comprobantes", scripted);
    } else {
        line.state = accepted;
    }
    return line;
}

Receipt TaxAuthority::remember(std::vector<Line> lines, const QString& date)
{
    const QString id = nextId();
    const Receipt receipt{id, QString::fromLatin1(("token-" + id.toLatin1()).toBase64())};
    for (const Line& line : lines) {
        Carried& carried = m_cfes[keyOf(line.cfe)];
        if (carried.state != accepted)
            carried.state = line.state;
        carried.envelopeIds.push_back(id);
    }
    m_envelopes[id] = {receipt, date, std::move(lines)};
    return receipt;
}

Ruling TaxAuthority::receiveEnvelope(const QString& xml, bool refuse)
{
    const ParsedXml envelope = ParsedXml::parse(xml);
    const ParsedXml cover = envelope.find("Caratula");
    const auto cfes = envelope.all("CFE");
    const QString coverKey = cover.text("RUCEmisor") + u'/' + cover.text("Idemisor");
    QString complaint = envelopeFault(envelope);

    const std::scoped_lock lock(m_mutex);
    for (const ParsedXml& cfe : cfes)
        m_signatures[keyOf(cfeNamedIn(cfe.find("IdDoc")))].insert(cfe.text("SignatureValue"));
    const auto answer = [&](const QString& id, const QString& state, const QString& detail) {
        const QString heading = copied("RUCReceptor", cover, "RutReceptor") + copied("RUCEmisor", cover, "RUCEmisor")
                                + element("IDRespuesta", id) + element("NomArch", u"Sobre.xml"_s)
                                + copied("FecHRecibido", cover, "Fecha") + copied("IDEmisor", cover, "Idemisor")
                                + element("IDReceptor", id) + element("CantidadCFE", std::ssize(cfes))
                                + copied("Tmst", cover, "Fecha");
        const QString body = element("Caratula", heading) + element("Detalle", element("Estado", state) + detail);
        return Ruling{element("ACKSobre", body, ackAttributes), complaint};
    };
    const auto rejection = [&](const QString& why) {
        return answer(nextId(), u"BS"_s, element("MotivosRechazo", why));
    };

    if (refuse || !complaint.isEmpty())
        return rejection(reason("S04", "No cumple validaciones según Formato de sobre", refuse ? scripted : complaint));
    // Like every refusal, that of a repetition gives no query parameters.
    if (m_acceptedCovers.contains(coverKey)) {
        return answer(
            nextId(), u"BS"_s,
            element("MotivosRechazo", reason("S08", "Sobre enviado ya existe en los registros de DGI", coverKey)));
    }

    std::vector<Line> lines;
    for (const ParsedXml& cfe : cfes) {
        lines.push_back(judge(cfe, complaint));
        const ParsedXml totals = cfe.find("Totales");
        // In another currency the report's pesos come from a rate of its own, which is not checked.
        if (lines.back().state != accepted || totals.text("TpoMoneda") != u"UYU")
            continue;
        Filed& filed = m_filed[keyOf(lines.back().cfe)];
        filed.place = cfe.find("Emisor").text("CdgDGISucur") + u'/' + cfe.text("FchEmis");
        for (const auto& [reported, total] : reportedTotals)
            filed.amounts[QString::fromLatin1(reported)] = amountIn(totals, total);
    }
    const Receipt receipt = remember(std::move(lines), cover.text("Fecha"));
    const QString query =
        element("ParamConsulta",
                element("Token", receipt.token) + element("Fechahora", later(cover.text("Fecha"), m_queryDelay)));
    m_acceptedCovers.insert(coverKey);
    return answer(receipt.id, u"AS"_s, query);
}

Ruling TaxAuthority::receiveReport(const QString& xml, bool refuse)
{
    const ParsedXml report = ParsedXml::parse(xml);
    const ParsedXml cover = report.find("Caratula");
    const int sequence = cover.text("SecEnvio").toInt();
    QString complaint = schemaFault(report, Schema::DailyReport);
    if (complaint.isEmpty())
        complaint = report.name() == u"Reporte" ? signatureFault(report) : u"not a report"_s;

    const std::scoped_lock lock(m_mutex);
    if (complaint.isEmpty())
        complaint = reportAmountsFault(report);
    auto& ofDate = m_reports[cover.text("FechaResumen")];
    const bool repeated = std::ranges::any_of(
        ofDate, [&](const Report& known) { return known.sequence == sequence && known.state != u"BR"; });
    QString why;
    if (refuse || !complaint.isEmpty())
        why = reason("R04", "No cumple validaciones según Formato de Reporte", refuse ? scripted : complaint);
    else if (repeated)
        why = reason("R05", "La secuencia indicada en el reporte no es correcta", QString::number(sequence));
    const Report entry{nextId(), sequence, why.isEmpty() ? u"AR"_s : u"BR"_s};
    ofDate.push_back(entry);

    const QString heading = copied("RUCEmisor", cover, "RUCEmisor") + element("NomArch", u"Reporte.xml"_s)
                            + copied("FecHRecibido", cover, "TmstFirmaEnv") + element("IDEmisor", 0)
                            + element("IDReceptor", entry.id) + copied("Tmst", cover, "TmstFirmaEnv");
    const QString detail = element("Estado", entry.state) + (why.isEmpty() ? why : element("MotivosRechazo", why));
    return {element("ACKRepDiario", element("Caratula", heading) + element("Detalle", detail), ackAttributes),
            complaint};
}

/// A summary's amounts unlike the sum of the accepted CFEs in its ranges, less those that it annuls. A summary
/// that counts a CFE that came in another currency, that came without its content or that is not known, or one of
/// contingency CFEs, whose numbers it does not give, is not checked.
QString TaxAuthority::reportAmountsFault(const ParsedXml& report) const
{
    for (const ParsedXml& summary : report.children()) {
        const ParsedXml data = summary.find("RsmnData");
        const int type = summary.text("TipoComp").toInt();
        constexpr int firstContingencyType = 200;
        if (!data || type >= firstContingencyType)
            continue;
        const auto used = numbersIn(data.find("RngDocsUtil"), "RDU_Item", type);
        const auto annulled = numbersIn(data.find("RngDocsAnulados"), "RDA_Item", type);
        if (!used || !annulled)
            continue;
        std::map<QString, std::map<QString, Decimal>> expected;
        const bool known = std::ranges::all_of(*used, [&](const QString& key) {
            if (annulled->contains(key))
                return true;
            const auto filed = m_filed.constFind(key);
            if (filed == m_filed.cend())
                return false;
            for (const auto& [name, amount] : filed->amounts)
                expected[filed->place][name] += amount;
            return true;
        });
        if (!known)
            continue;
        for (const ParsedXml& item : data.find("Montos").children()) {
            const QString place = item.text("CodSuc") + u'/' + item.text("Fecha");
            for (const auto& [name, total] : reportedTotals) {
                if (!item.find(name))
                    continue;
                const Decimal reported = amountIn(item, name);
                const Decimal sum = expected[place][QString::fromLatin1(name)];
                if (reported != sum) {
                    return u"%1 %2 of %3: %4 where its accepted CFEs make %5"_s.arg(
                        summary.name(), QString::fromLatin1(name), place, reported.toString(), sum.toString());
                }
            }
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
    if (envelope.lines.empty() || envelope.receipt.token != query.text("Token"))
        return {{}, u"no envelope has that id and token"_s};

    QString body =
        element("Caratula", element("IDRespuesta", envelope.receipt.id) + element("IDReceptor", envelope.receipt.id)
                                + element("CantenSobre", std::ssize(envelope.lines))
                                + element("CantResponden", std::ssize(envelope.lines)));
    int ordinal = 0;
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
    const QString date =
        carried.envelopeIds.empty() ? u"0000-00-00T00:00:00"_s : m_envelopes[carried.envelopeIds.back()].date;
    const QString body = element("EstadoCFE", carried.state) + element("Fechahora", characterData(date));
    return {element("Ackconsultaestadocfe", body, queryAttributes)};
}

Ruling TaxAuthority::cfeEnvelopes(const ParsedXml& query) const
{
    const std::scoped_lock lock(m_mutex);
    QString list;
    for (const QString& id : m_cfes.value(keyOf(cfeNamedIn(query))).envelopeIds)
        list += element("DatosSobres", element("IdReceptor", id) + element("Token", m_envelopes[id].receipt.token));
    return {element("Ackconsultaenvioscfe", list, queryAttributes)};
}

Ruling TaxAuthority::reportState(const ParsedXml& query) const
{
    const QString sequence = query.text("Secuencia");
    const std::scoped_lock lock(m_mutex);
    QString list;
    for (const Report& report : m_reports.value(query.text("FechaResumen"))) {
        if (sequence.isEmpty() || sequence.toInt() == report.sequence)
            list += element("DatosReporte", element("IdReceptor", report.id) + element("Estado", report.state));
    }
    return {element("Ackconsultaenviosreporte", list, queryAttributes)};
}

Ruling TaxAuthority::receivedCfes(const ParsedXml& query) const
{
    const auto wanted = [issuer = query.text("RUCEmisor"), type = query.text("TipoCFE").toInt(),
                         from = query.text("FechaDesde"), to = query.text("FechaHasta")](const Line& line) {
        return line.issuer == issuer && line.cfe.type == type && from <= line.issued && line.issued <= to;
    };
    const std::scoped_lock lock(m_mutex);
    QString list;
    for (const Envelope& envelope : m_envelopes) {
        for (const Line& line : envelope.lines) {
            if (wanted(line))
                list += element("DatosCFE", element("Serie", characterData(line.cfe.series))
                                                + element("Nro", line.cfe.number) + element("Estado", line.state));
        }
    }
    return {element("Ackconsultacferecibidos", list, queryAttributes)};
}

} // namespace telvoran::sandbox
