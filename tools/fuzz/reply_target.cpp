#include "einvoice/exchange/daily_report.h"
#include "einvoice/exchange/dollar_rate.h"
#include "einvoice/exchange/outbox.h"
#include "einvoice/exchange/report_review.h"
#include "einvoice/exchange/report_sending.h"
#include "einvoice/exchange/state_adjustment.h"
#include "einvoice/exchange/state_query.h"
#include "einvoice/issuing/issuing.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/file_names.h"
#include "fuzz/replayer.h"
#include "fuzz/workbench.h"
#include "library/xml_text.h"
#include "platform/values/text.h"
#include "sandbox/sales.h"
#include "sandbox/stand_in.h"
#include "tables/installation.h"

#include <QScopeGuard>

// An input is one byte that chooses the step, and then the replies to its calls in their order: their
// bodies, or the whole HTTP responses.

namespace telvoran::fuzz {

namespace {

// XML 1.0 does not allow a form feed, so no well-formed body is split by it.
constexpr char replySeparator = '\f';
constexpr int newestReviewed = 10;

// The order is part of the input format: the first byte, modulo the count, picks the step, so
// moving an entry changes what saved inputs do.
enum class Step { Circuit, QueryByNumber, Adjustment, ReportSending, Review, DollarRate, Provider };
// Has to name the last entry, or steps added after it are never chosen.
constexpr int stepCount = static_cast<int>(Step::Provider) + 1;

enum class Wire { Bodies, Responses };

/// The forms of an HTTP response that a service may send: with its length, in chunks, in Latin-1 to
/// the end of the connection, and as a server's error.
QByteArray asResponse(const QByteArray& body, int form)
{
    const QByteArray utf8 = "Content-Type: text/xml; charset=utf-8\r\n";
    switch (form) {
    case 0:
        return "HTTP/1.1 200 OK\r\n" + utf8 + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    case 1: {
        QByteArray chunked = "HTTP/1.1 200 OK\r\n" + utf8 + "Transfer-Encoding: chunked\r\n\r\n";
        // A body of 2500 bytes goes out as chunks of 1000, 1000 and 500, with the sizes in
        // hexadecimal: 3e8, 3e8 and 1f4. An empty body has only the closing chunk of size 0.
        for (qsizetype at = 0; at < body.size(); at += 1000) {
            const QByteArray chunk = body.mid(at, 1000);
            chunked += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
        }
        return chunked + "0\r\n\r\n";
    }
    case 2:
        return "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=ISO-8859-1\r\nConnection: close\r\n\r\n"
               + QString::fromUtf8(body).toLatin1();
    default:
        return "HTTP/1.1 500 Internal Server Error\r\n" + utf8 + "Content-Length: " + QByteArray::number(body.size())
               + "\r\n\r\n" + body;
    }
}

class ReplyTarget final : public Target {
public:
    explicit ReplyTarget(Wire wire) : m_wire(wire)
    {
        // Comes before the set-up below, so that any service call it makes goes to the local
        // player.
        pointAtPlayer();
        m_bench.setCompany({EMPRES::EmprAlElec(reviewedDay())});
        // The fifth is an invoice whose customer gets a copy.
        m_invoice = sandbox::addManySales(m_ctx.db, m_bench.clock.today(), 5).back();
        require(penviacfe(m_ctx, m_invoice) == IssueError::None, "the invoice cannot be issued");
        require(!prepdiar(m_ctx, m_bench.clock.today() - 1).failed(), "the report cannot be built");
        // Taken once the invoice and the report both exist; `restore` writes this log and these
        // files back before every step.
        m_log = trimBlanks(m_ctx.db.find(documentRow(m_invoice))[DOCUME::DocuXML]);
        for (const FileEntry& file : m_store.waiting.list("*"))
            m_files[file.name] = m_store.waiting.read(file.name);
    }

    // Runs while `m_bench`, which owns the context, is still alive, as members are destroyed after
    // this body.
    ~ReplyTarget() override { xBye(m_ctx); }

    std::vector<QByteArray> seeds() override
    {
        // The seeds are the bodies that the stand-ins reply, as the recording player keeps them.
        m_replayer.configure(m_bench.settings);
        // Both returns below need this: with whole responses, the settings would otherwise stay
        // aimed at `m_replayer`, while `run` fills `m_raw`.
        const auto played = qScopeGuard([this] { pointAtPlayer(); });
        const sandbox::CfeId cfe{111, "A", m_invoice.number};
        std::vector<QByteArray> seeds;
        recordEachStep(seeds, [](sandbox::StandIn&) {});
        // The second set of seeds has the authority refuse the invoice and already hold two
        // reports for the reviewed day, with different outcomes.
        recordEachStep(seeds, [&](sandbox::StandIn& standIn) {
            standIn.authority().rejectCfe(cfe);
            standIn.authority().rememberReport(reviewedDay(), 1, "BR");
            standIn.authority().rememberReport(reviewedDay(), 2, "DR");
        });
        recordEachStep(seeds, [&](sandbox::StandIn& standIn) {
            for (const auto service :
                 {sandbox::Service::Envelope, sandbox::Service::Report, sandbox::Service::ProviderInbox})
                standIn.always(service, sandbox::Behaviour::Reject);
            standIn.authority().rememberReport(reviewedDay(), 1, "ER");
        });
        if (m_wire == Wire::Bodies)
            return seeds;

        // Each in the three forms of a sound reply, and every fourth as a server's error too.
        std::vector<QByteArray> responses;
        // Eight seeds give 26 responses: numbers 0 and 4 take four forms each, the other six take
        // three.
        for (std::size_t index = 0; index < seeds.size(); ++index) {
            // The step byte is set aside while the bodies are wrapped, and put back in front of
            // the result.
            const QByteArrayList bodies = seeds[index].sliced(1).split(replySeparator);
            for (int form = 0; form < (index % 4 == 0 ? 4 : 3); ++form) {
                QByteArrayList replies;
                for (const QByteArray& body : bodies)
                    replies << asResponse(body, form);
                responses.push_back(seeds[index].first(1) + replies.join(replySeparator));
            }
        }
        return responses;
    }

    void run(const QByteArray& input) override
    {
        // Without a first byte there is no step to choose.
        if (input.isEmpty())
            return;
        if (m_wire == Wire::Bodies)
            m_replayer.play(input.sliced(1).split(replySeparator));
        else
            m_raw.play(input.sliced(1).split(replySeparator));
        // The cast matters where `char` is signed: byte 0xFF is 255, and 255 % 7 gives 3,
        // ReportSending, whereas -1 would match no step.
        take(static_cast<Step>(static_cast<unsigned char>(input.front()) % stepCount));

        m_bench.requireUndisturbed();
        requireNoFileLost();
        const Row invoice = m_ctx.db.find(documentRow(m_invoice));
        // The log may grow during a step, but what it held at first must stay at its head.
        require(invoice[DOCUME::DocuXML].startsWith(m_log), "the signed envelope has left the log");
        const auto state = invoice.as<DgiState>(DOCUME::DocuStatDG);
        // Searches the whole input, so it shows only that the code was there to be read, not that
        // it stood in the right element.
        const auto says = [&](const char* code) { return input.contains(code); };
        // Signed is fine for any input, since replies may be nonsense. A final state needs its
        // code: Accepted without "AE" anywhere in the input fails.
        require(state == DgiState::Signed || (state == DgiState::Accepted && says("AE"))
                    || (state == DgiState::Rejected && says("BE"))
                    || (state == DgiState::EnvelopeRejected && says("BS")),
                "the invoice has a state that the authority did not give");
    }

private:
    void pointAtPlayer()
    {
        if (m_wire == Wire::Bodies)
            m_replayer.configure(m_bench.settings);
        else
            m_raw.configure(m_bench.settings);
    }

    [[nodiscard]] Date reviewedDay() const { return m_bench.clock.today() - newestReviewed; }

    void recordEachStep(std::vector<QByteArray>& seeds, const std::function<void(sandbox::StandIn&)>& prepare)
    {
        const QTemporaryDir folder;
        sandbox::StandIn standIn(folder.path());
        Settings services;
        standIn.configure(services);
        standIn.authority().listIssuer(valueOf(m_log, "DocRecep"), reviewedDay(), "cfe@cliente.example");
        standIn.setDollarRate(m_bench.clock.today() - 1, 40.125_dec);
        prepare(standIn);
        // The second time round, the authority has everything on record already.
        for (int step = 0; step < 2 * stepCount; ++step) {
            // Drops the replies of the step before, so that each seed holds only its own.
            m_replayer.record(services);
            take(static_cast<Step>(step % stepCount));
            QByteArray replies = m_replayer.recorded().join(replySeparator);
            // In the second round the byte runs from 7 to 13, and `run` brings it back into range:
            // 9 % 7 gives 2, Adjustment.
            seeds.push_back(static_cast<char>(step) + replies);
            // The program reads both forms alike, and only this one shows the mutator its elements.
            if (replies.contains("&lt;"))
                seeds.push_back(static_cast<char>(step) + replies.replace("&lt;", "<").replace("&gt;", ">"));
        }
    }

    void restore()
    {
        // Clearing comes first, so that files a step added are gone before the kept ones are
        // written back.
        m_bench.clear();
        for (const auto& [name, bytes] : m_files)
            require(m_store.waiting.replace(name, bytes), "EFACTUR cannot be written");
        m_ctx.db.update({DOCUME::DocuStatDG(DgiState::Signed), DOCUME::DocuXML(m_log)}, documentRow(m_invoice));
        // Rate rows from an earlier input would otherwise still be there for the next one.
        m_ctx.db.remove({COTIZA::Cod_moneda(dollarCurrency), COTIZA::Fecha_coti(m_bench.clock.today())});
        m_ctx.db.remove({COTIZA::Cod_moneda(dailyReportCurrency)});
        m_ctx.db.execute("DELETE FROM AUDITO");
        // Commits the reset, so that a rollback within a step cannot undo it.
        m_ctx.db.commit();
    }

    void take(Step step)
    {
        // Done before the step and not after it, so that `run` can still examine what the step
        // left.
        restore();
        switch (step) {
        case Step::Circuit:
            pdaemdgi2(m_ctx);
            pdaemdgi3(m_ctx, m_invoice);
            // Repeats the first call after the query, so that it meets the state which the query's
            // reply left behind.
            pdaemdgi2(m_ctx);
            break;
        case Step::QueryByNumber:
            pdaemdgi3(m_ctx, m_invoice);
            break;
        case Step::Adjustment:
            pajudgi(m_ctx, m_invoice);
            break;
        case Step::ReportSending:
            pdaemdgi4(m_ctx);
            break;
        case Step::Review:
            pdaemdgi10(m_ctx);
            break;
        case Step::DollarRate:
            pdaemdgi9(m_ctx);
            break;
        case Step::Provider:
            pzovenviacfe2(m_ctx, m_invoice);
            break;
        }
    }

    /// Only the customer's copy may go, when the authority says that the customer takes none.
    void requireNoFileLost() const
    {
        const std::array folders{m_store.waiting, m_store.accepted, m_store.acceptedIn(m_bench.clock.today()),
                                 m_store.rejected};
        for (const auto& file : m_files) {
            const auto copies = std::ranges::count_if(folders, [&](const StoreFolder& folder) {
                // A file may be moved under its name in lower case, but its bytes must be the
                // same. A folder counts once even if both names match.
                return folder.holds(file.first, file.second) || folder.holds(file.first.toLower(), file.second);
            });
            // No copy means that the file was lost, and two that it was left behind when it moved.
            require(copies == 1 || kindOfWaitingFile(file.first) == FileKind::AddendumCopy,
                    file.first + " is not in just one folder");
        }
    }

    Wire m_wire;
    Workbench m_bench;
    // This reference and the next point into `m_bench`, which therefore has to be declared above
    // them.
    Context& m_ctx = m_bench.ctx;
    const EfacturStore& m_store = m_bench.store;
    Replayer m_replayer;
    RawReplayer m_raw;
    DocumentKey m_invoice;
    QString m_log;
    std::map<QString, QByteArray> m_files;
};

} // namespace

std::unique_ptr<Target> replyTarget()
{
    return std::make_unique<ReplyTarget>(Wire::Bodies);
}

// Takes the same steps and checks as `replyTarget`, but here the input also controls the status,
// headers and framing that the HTTP client has to read.
std::unique_ptr<Target> httpTarget()
{
    return std::make_unique<ReplyTarget>(Wire::Responses);
}

} // namespace telvoran::fuzz
