/*
 * Answers the SOAP calls of the tax authority, the central bank and the provider from one process,
 * over a TLS and a plain listener. A request is matched to a row of `operations`, given a cue that
 * says how to behave, checked and recorded in take, ruled on by its service, and answered as the
 * cue asks. Tests set the cues and read the calls and complaints from their own threads, so that
 * state is guarded by one mutex in Server. Complaints collect what was wrong with requests,
 * whether or not the caller saw an error.
 */
#include "sandbox/stand_in.h"

#include "platform/os/settings.h"
#include "sandbox/certificates.h"
#include "sandbox/judge.h"
#include "sandbox/listener.h"
#include "sandbox/markup.h"

#include <QDir>
#include <QFile>

#include <array>
#include <condition_variable>
#include <deque>
#include <optional>

namespace telvoran::sandbox {

using namespace Qt::StringLiterals;

namespace {

constexpr const char* contentType = "text/xml; charset=utf-8";
constexpr const char* providerNamespace = "http://provider.invalid/ucfe/inbox/webservice";
constexpr int internalError = 500;

/// Who serves a call, which also fixes its paths and the wrapping of its answer.
enum class Desk { Reception, Queries, Bank, Provider };

// The name serves three ends: it is part of the SOAPAction, the element inside the request's body,
// and, with "Response" added, the element of the answer. The wrapper is the element below it that
// holds the arguments.
struct Operation {
    Service service;
    Desk desk;
    const char* name;
    const char* wrapper;
};

// Routing and alwaysAtAuthority both go by this table. A new service needs a row here and a case
// in Server::rule.
constexpr std::array operations{
    Operation{Service::Envelope, Desk::Reception, "WS_eFactura.EFACRECEPCIONSOBRE", "Datain"},
    Operation{Service::Report, Desk::Reception, "WS_eFactura.EFACRECEPCIONREPORTE", "Datain"},
    Operation{Service::EnvelopeState, Desk::Reception, "WS_eFactura.EFACCONSULTARESTADOENVIO", "Datain"},
    Operation{Service::Issuer, Desk::Queries, "WS_eFactura_Consultas.EFACCONSULTARRUCEMISORES", "Consultarucemisores"},
    Operation{Service::CfeState, Desk::Queries, "WS_eFactura_Consultas.EFACCONSULTARESTADOCFE", "Cfeid"},
    Operation{Service::CfeEnvelopes, Desk::Queries, "WS_eFactura_Consultas.EFACCONSULTARENVIOSCFE", "Cfeid"},
    Operation{Service::ReportState, Desk::Queries, "WS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE",
              "Consultaenviosreporte"},
    Operation{Service::ReceivedCfes, Desk::Queries, "WS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS",
              "Consultacferecibidos"},
    Operation{Service::DollarRate, Desk::Bank, "wsbcucotizaciones.Execute", "Entrada"},
    Operation{Service::ProviderInbox, Desk::Provider, "Invoke", "req"},
};

bool isAuthority(Desk desk)
{
    return desk == Desk::Reception || desk == Desk::Queries;
}

// Reception's actions are in capitals and those of Queries keep their case:
// WS_eFactura.EFACRECEPCIONSOBRE ends its action as AWS_EFACTURA.EFACRECEPCIONSOBRE, the leading A
// being part of the prefix.
std::string actionOf(const Operation& operation)
{
    const std::string authority = "http://dgi.gub.uyaction/A";
    switch (operation.desk) {
    case Desk::Reception:
        return authority + QByteArray(operation.name).toUpper().toStdString();
    case Desk::Queries:
        return authority + operation.name;
    case Desk::Bank:
        return "Cotizaaction/AWSBCUCOTIZACIONES.Execute";
    case Desk::Provider:
        return providerNamespace + std::string("/ICfeService/Invoke");
    }
    return {};
}

bool servesAt(Desk desk, const std::string& path)
{
    switch (desk) {
    case Desk::Reception:
        // The three paths lead to the same authority, so what is sent to one of them is known at
        // the others.
        return path == "/efactura/ws_efactura" || path == "/efactura/ws_certificacion" || path == "/ePrueba/ws_eprueba";
    case Desk::Queries:
        return path == "/efactura/ws_consultas";
    case Desk::Bank:
        return path == "/wscotizaciones/servlet/awsbcucotizaciones";
    case Desk::Provider:
        return path == "/Inbox/CfeService.svc";
    }
    return false;
}

const Operation* operationOf(const httplib::Request& request)
{
    const std::string action = request.get_header_value("SOAPAction");
    for (const Operation& operation : operations) {
        const bool overTls = operation.desk != Desk::Provider;
        // The header has to carry the action in double quotes, and the comparison is exact. The
        // provider is served without TLS and the other desks only with it, so a right action on
        // the wrong listener finds no operation.
        if (action == '"' + actionOf(operation) + '"' && servesAt(operation.desk, request.path)
            && overTls == (request.ssl != nullptr))
            return &operation;
    }
    return nullptr;
}

/// The element that holds the arguments, where the operation's description puts it.
ParsedXml argumentsOf(const ParsedXml& message, const Operation& operation)
{
    // Each find gives a false element when its step is missing, and the next one passes that on,
    // so one check of the result covers the whole path.
    return message.find("Body").find(operation.name).find(operation.wrapper);
}

// An empty string means that there is no fault. Text that did not parse has no name and fails the
// first check. Calls to the bank and the provider need only the right structure; those to the
// authority must also have the right namespace and a valid signature.
QString requestFault(const ParsedXml& message, const Operation& operation)
{
    if (message.name() != u"Envelope" || message.namespaceUri() != u"http://schemas.xmlsoap.org/soap/envelope/")
        return u"not a well-formed SOAP 1.1 message"_s;
    const ParsedXml arguments = argumentsOf(message, operation);
    if (!arguments)
        return u"the body does not go with the action"_s;
    if (!isAuthority(operation.desk))
        return {};
    if (arguments.namespaceUri() != u"http://dgi.gub.uy")
        return u"the body is not in the web-service namespace"_s;
    return soapSignatureFault(message);
}

// The body goes in as it is, so it must be markup already. The prefix S is declared on the
// envelope, and the fault further down relies on that.
void answerWith(httplib::Response& response, const QString& body)
{
    const QString message =
        element("S:Envelope", element("S:Body", body), R"(xmlns:S="http://schemas.xmlsoap.org/soap/envelope/")");
    response.set_content(R"(<?xml version="1.0" encoding="utf-8"?>)" + message.toStdString(), contentType);
}

void answerWith(httplib::Response& response, const Operation& operation, const QString& answer)
{
    const QByteArray name = operation.name + "Response"_ba;
    // Reception returns its XML as escaped text inside xmlData, so the caller has to parse twice.
    // The other desks return it as elements.
    const bool escaped = operation.desk == Desk::Reception;
    answerWith(response, element(name.constData(),
                                 escaped ? element("Dataout", element("xmlData", characterData(answer))) : answer));
}

void answerWithFault(httplib::Response& response, const QString& text)
{
    // SOAP 1.1 over HTTP sends a fault with status 500.
    response.status = internalError;
    answerWith(response,
               element("S:Fault", element("faultcode", u"S:Server"_s) + element("faultstring", characterData(text))));
}

/// Announces a body and closes the connection in its place.
void dropConnection(httplib::Response& response)
{
    response.set_content_provider(1, contentType, [](size_t, size_t, httplib::DataSink&) { return false; });
}

Ruling providerRuling(const QString& cfe, bool refuse)
{
    // A document with a faulty signature is refused with code 11 and its complaint is recorded
    // too. A refusal that a test scripted gives the same code without a complaint, so it does not
    // look like a mistake of the caller.
    constexpr int refusedCode = 11;
    const QString complaint = signedDocumentFault(cfe);
    const int code = refuse || !complaint.isEmpty() ? refusedCode : 0;
    return {element("InvokeResult", element("Resp", element("CodRta", code))), complaint};
}

std::unique_ptr<httplib::Server> tlsServer(const ServerCertificate& files)
{
    return std::make_unique<httplib::SSLServer>([&](SSL_CTX& tls) {
        // OpenSSL needs a session context on a server that asks for client certificates; without
        // one, a client that resumes a session gets an error.
        constexpr std::array<unsigned char, 1> sessionContext{1};
        // Asks for the caller's certificate and takes any, or none: the message's signature is what counts.
        SSL_CTX_set_verify(&tls, SSL_VERIFY_PEER, [](int, X509_STORE_CTX*) { return 1; });
        return SSL_CTX_set_session_id_context(&tls, sessionContext.data(), sessionContext.size())
               && SSL_CTX_use_certificate_chain_file(&tls, QFile::encodeName(files.certificateFile).constData())
               && SSL_CTX_use_PrivateKey_file(&tls, QFile::encodeName(files.keyFile).constData(), SSL_FILETYPE_PEM);
    });
}

/// One scripted call.
struct Cue {
    Behaviour behaviour = Behaviour::Normal;
    // Takes the place of the service's own ruling, but a request with a fault still gets its
    // complaint.
    std::optional<QString> answer{};
};

} // namespace

// The state that both listeners share, and the handling of a request. serve holds the mutex from
// start to end, except while a call hangs, so requests are handled one at a time and the members
// used on the way need no locks of their own.
class StandIn::Server {
public:
    // The certificate must be declared before the listeners, because the TLS server reads its
    // files. Both listeners call the same serve, which tells them apart by the request's TLS
    // handle.
    Server(const QString& folder, const QString& onlyHost)
        : certificate(writeServerCertificate(QDir(folder).absoluteFilePath(u"stand-in"_s), onlyHost)),
          secure(tlsServer(certificate), std::bind_front(&Server::serve, this)),
          plain(std::make_unique<httplib::Server>(), std::bind_front(&Server::serve, this))
    {}

    ~Server()
    {
        // A hanging call would otherwise keep its thread waiting while the listeners are being
        // destroyed. The lock is released at the end of this body, before the members go, so the
        // woken calls can take the mutex again and finish.
        const std::scoped_lock lock(mutex);
        stopping = true;
        stopped.notify_all();
    }

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    // Used up one by one, and ahead of the standing behaviours. When the queue is empty,
    // standingFor is asked next and `standing` last.
    std::map<Service, std::deque<Cue>> cues;
    std::map<Service, Behaviour> standing;
    std::map<Service, std::vector<std::pair<QString, Behaviour>>> standingFor;
    std::map<Service, std::vector<Call>> calls;
    std::map<Date, Decimal> dollarRates;
    QStringList complaints;
    TaxAuthority authority;
    const ServerCertificate certificate;
    // Last, so that their threads end before anything that they use.
    Listener secure;
    Listener plain;

private:
    void serve(const httplib::Request& request, httplib::Response& response)
    {
        std::unique_lock lock(mutex);
        const Operation* operation = operationOf(request);
        if (!operation) {
            complaints << QString::fromStdString("no service " + request.get_header_value("SOAPAction") + " at "
                                                 + request.path);
            return answerWithFault(response, complaints.last());
        }
        // The cue is taken before the request is checked, so a faulty request uses one up as well.
        // A request that matches no operation does not.
        const Cue cue = nextCue(operation->service, QString::fromStdString(request.body));
        // Done before the behaviour is looked at, so calls that hang or lose their answer are
        // recorded too.
        const Ruling ruling = take(request, *operation, cue);
        switch (cue.behaviour) {
        case Behaviour::Normal:
        case Behaviour::Reject:
            // A ruling without an answer is a refusal to serve, and its complaint becomes the text
            // of the fault. A complaint that comes with an answer is recorded, but the answer is
            // sent.
            return ruling.answer.isEmpty() ? answerWithFault(response, ruling.complaint)
                                           : answerWith(response, *operation, ruling.answer);
        case Behaviour::Hang:
            // Waiting releases the mutex, so other calls are served while this one hangs. It ends
            // when the Server is destroyed.
            stopped.wait(lock, [this] { return stopping; });
            return dropConnection(response);
        // To the caller the two look alike. The difference lies in take: with LoseReply the
        // service has acted on the message, with Silence it never got it.
        case Behaviour::Silence:
        case Behaviour::LoseReply:
            return dropConnection(response);
        case Behaviour::Fault:
            return answerWithFault(response, u"Servicio no disponible"_s);
        case Behaviour::Garbage:
            // The byte FF never occurs in UTF-8 and the markup is cut off, so this cannot be read
            // as an XML answer.
            return response.set_content("<html><p>En mantenimiento \xFF<", "text/html");
        }
    }

    Cue nextCue(Service service, const QString& message)
    {
        auto& queue = cues[service];
        if (queue.empty()) {
            // The text is sought in the raw request, before any XML escapes are undone. The first
            // match in the order of the alwaysFor calls wins.
            for (const auto& [carried, behaviour] : standingFor[service]) {
                if (message.contains(carried))
                    return {behaviour};
            }
            return {standing[service]};
        }
        const Cue cue = queue.front();
        queue.pop_front();
        return cue;
    }

    /// Records the call and, unless the cue keeps it from the service, has it ruled on.
    Ruling take(const httplib::Request& request, const Operation& operation, const Cue& cue)
    {
        const ParsedXml message = ParsedXml::parse(QByteArray::fromStdString(request.body));
        const ParsedXml arguments = argumentsOf(message, operation);
        // Built even when the message did not parse; the document is then empty but the raw
        // message is kept. The caller's port serves as the connection, so calls sent over one
        // kept-open connection show the same number.
        Call call{.service = operation.service,
                  .path = QString::fromStdString(request.path),
                  .message = QString::fromStdString(request.body),
                  .document = operation.desk == Desk::Provider ? arguments.text("CfeXmlOTexto").trimmed()
                                                               : arguments.text("xmlData"),
                  .offeredCertificate = request.ssl && SSL_get0_peer_certificate(request.ssl),
                  .connection = request.remote_port};

        const bool refuse = cue.behaviour == Behaviour::Reject;
        // With Hang, Silence, Fault and Garbage the service does not see the message, so the
        // authority's records stay unchanged.
        const bool reaches = refuse || cue.behaviour == Behaviour::Normal || cue.behaviour == Behaviour::LoseReply;
        // Starts with the request's fault and no answer. That stands unless the request is without
        // fault and the cue lets it through.
        Ruling ruling{{}, requestFault(message, operation)};
        if (ruling.complaint.isEmpty() && reaches)
            ruling = cue.answer ? Ruling{*cue.answer} : rule(call, message, arguments, refuse);

        call.complaint = ruling.complaint;
        if (!call.complaint.isEmpty())
            complaints << QLatin1StringView(operation.name) + u": "_s + call.complaint;
        // Moved away last, since rule and the complaint above still use the call.
        calls[operation.service].push_back(std::move(call));
        return ruling;
    }

    // `refuse` matters to envelopes, reports and the provider. For the queries and the bank,
    // Reject has the same effect as Normal. The state of reports also depends on who signed the
    // query, which is why the whole message is passed in.
    Ruling rule(const Call& call, const ParsedXml& message, const ParsedXml& arguments, bool refuse)
    {
        switch (call.service) {
        case Service::Envelope:
            return authority.receiveEnvelope(call.document, refuse);
        case Service::Report:
            return authority.receiveReport(call.document, refuse);
        case Service::EnvelopeState:
            return authority.envelopeState(call.document);
        case Service::Issuer:
            return authority.issuer(arguments);
        case Service::CfeState:
            return authority.cfeState(arguments);
        case Service::CfeEnvelopes:
            return authority.cfeEnvelopes(arguments);
        case Service::ReportState:
            return authority.reportState(arguments, signerTaxId(message));
        case Service::ReceivedCfes:
            return authority.receivedCfes(arguments);
        case Service::DollarRate:
            return bankRuling(arguments);
        case Service::ProviderInbox:
            return providerRuling(call.document, refuse);
        }
        return {};
    }

    /// Like the real bank, it quotes 0 for a day without a rate.
    Ruling bankRuling(const ParsedXml& query) const
    {
        const Date date = Date::fromIso(query.text("FechaDesde"));
        // Just one day per request is accepted: both dates must be the same and in ISO form.
        // Otherwise the empty answer makes serve send a fault.
        if (query.text("item") != u"2225" || date.isEmpty() || query.text("FechaHasta") != date.toIso())
            return {{}, u"not a request for the dollar of one date"_s};
        const auto quoted = dollarRates.find(date);
        const Decimal rate = quoted == dollarRates.end() ? Decimal() : quoted->second;
        return {
            element("Salida", element("Fecha", date.toIso()) + element("TCC", rate.toString(6)), R"(xmlns="Cotiza")")};
    }
};

StandIn::StandIn(const QString& folder, const QString& onlyHost)
{
    // Called before the Server exists, so that it is done by the time a request with a signature
    // can come in.
    startXmlSec();
    m_server = std::make_unique<Server>(folder, onlyHost);
    authority().listIssuer(QString::fromLatin1(probeTaxId), Date(2012, 1, 1), u"sondeo@authority.invalid"_s);
}

// Defined here, where Server is a complete type, because the unique_ptr has to be able to delete
// it.
StandIn::~StandIn() = default;

// The authority's and the bank's addresses are one TLS listener, where the path and the action
// tell them apart. CaFile names the listener's own certificate, so that a client that verifies it
// can accept the connection. UcfeHosts lists the plain listener twice, which gives two hosts that
// are the same server.
std::vector<std::pair<QString, QString>> StandIn::settings() const
{
    const QString secure = u"https://"_s + m_server->secure.address();
    return {
        {u"DgiUrl"_s, secure},
        {u"DgiUrlCertificacion"_s, secure},
        {u"DgiUrlPrueba"_s, secure},
        {u"DgiUrlConsultas"_s, secure},
        {u"BcuUrl"_s, secure},
        {u"CaFile"_s, m_server->certificate.certificateFile},
        {u"DgiQrHost"_s, u"https://qr.authority.invalid"_s},
        {u"DgiRut"_s, u"214844360018"_s},
        {u"DgiRutPrueba"_s, u"219999830019"_s},
        {u"DgiRutSondeo"_s, QString::fromLatin1(probeTaxId)},
        {u"UcfeHosts"_s, u"%1,%1"_s.arg(m_server->plain.address())},
        {u"UcfeNamespace"_s, QString::fromLatin1(providerNamespace)},
        {u"UcfeRut"_s, u"210000000027"_s},
    };
}

void StandIn::configure(Settings& settings) const
{
    // The parameter hides the method of the same name, hence `this->`.
    for (const auto& [name, value] : this->settings())
        settings.set(name, value);
}

TaxAuthority& StandIn::authority()
{
    return m_server->authority;
}

void StandIn::setDollarRate(Date date, const Decimal& rate)
{
    const std::scoped_lock lock(m_server->mutex);
    m_server->dollarRates[date] = rate;
}

void StandIn::script(Service service, Behaviour behaviour, int calls)
{
    const std::scoped_lock lock(m_server->mutex);
    // Adds to what is queued already. With Fault and 2 on an empty queue, the next two calls get
    // faults and the third goes back to the standing behaviour.
    std::fill_n(std::back_inserter(m_server->cues[service]), calls, Cue{behaviour});
}

void StandIn::scriptAnswer(Service service, const QString& answer)
{
    const std::scoped_lock lock(m_server->mutex);
    // Joins the same queue as script, so answers and behaviours can be mixed and are played in the
    // order in which they were added.
    m_server->cues[service].push_back({Behaviour::Normal, answer});
}

void StandIn::always(Service service, Behaviour behaviour)
{
    const std::scoped_lock lock(m_server->mutex);
    // Replaces the previous standing behaviour. Cues still queued and matches of alwaysFor go
    // before it.
    m_server->standing[service] = behaviour;
}

void StandIn::alwaysFor(Service service, const QString& carried, Behaviour behaviour)
{
    const std::scoped_lock lock(m_server->mutex);
    // Added behind earlier entries, so a second call with the same text does not override the
    // first.
    m_server->standingFor[service].emplace_back(carried, behaviour);
}

// `always` locks the mutex for each service. Locking it here as well would deadlock, as the mutex
// is not recursive.
void StandIn::alwaysAtAuthority(Behaviour behaviour)
{
    for (const Operation& operation : operations) {
        if (isAuthority(operation.desk))
            always(operation.service, behaviour);
    }
}

std::vector<Call> StandIn::received(Service service) const
{
    const std::scoped_lock lock(m_server->mutex);
    // A copy made under the lock, so the caller can go through it while further calls come in.
    return m_server->calls[service];
}

QStringList StandIn::complaints() const
{
    const std::scoped_lock lock(m_server->mutex);
    return m_server->complaints;
}

} // namespace telvoran::sandbox
