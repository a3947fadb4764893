#include "einvoice/exchange/outbox.h"

#include "einvoice/exchange/firm_mail.h"
#include "einvoice/exchange/replies.h"
#include "einvoice/exchange/state_text.h"
#include "einvoice/exchange/unanswered_mail.h"
#include "einvoice/issuing/date_texts.h"
#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/services/authority.h"
#include "einvoice/services/slow_calls.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "installation/mail_account.h"
#include "library/xml_text.h"
#include "tables/installation.h"

#include <QDir>

#include <algorithm>

// For each envelope: its rows, the commit, the reply's file, and last the move. Wherever the program
// is stopped, the envelope is then either sent again or wholly recorded.

namespace telvoran {
namespace {

/// `Motivo` of the reply to an envelope whose number the authority has already taken in.
constexpr QLatin1String alreadyOnRecord{"S08"};

/// What the log of a document keeps when its CFE was signed under a number that another signing holds.
constexpr QLatin1String secondReason{"<Motivo>CFE repetido: su número es de otro documento</Motivo>"};

/// A document of ours, as one of its CFEs names it.
struct Carried {
    DocumentKey key;
    Date issued;
    std::optional<SignedCfe> signing{}; ///< the CFE as it came in the envelope
};

std::optional<Carried> documentIn(const QString& xml)
{
    const QString header = gettoken(xml, "Encabezado");
    const auto key = keyInAdditionalText(valueOf(header, "InfoAdicionalDoc"));
    if (!key || leadingNumber(valueOf(header, "Nro")) != key->number)
        return std::nullopt;
    return Carried{*key, pgetisodate(valueOf(header, "FchEmis")), signingIn(xml)};
}

std::vector<Carried> documentsIn(const QString& envelope, const QString& count)
{
    std::vector<Carried> documents;
    for (const QString& cfe : countedElements(envelope, "CFE", count)) {
        if (const auto document = documentIn(cfe))
            documents.push_back(*document);
    }
    return documents;
}

QString coverValue(const QString& xml, const QString& element)
{
    return valueOf(gettoken(xml, "Caratula"), element);
}

/// A row whose log holds another CFE than the one that came is another document's now, whatever its key says.
bool holdsAnotherSigning(const Row& row, const Carried& document)
{
    if (!document.signing)
        return false;
    const auto held = signingIn(gettoken(row[DOCUME::DocuXML], "CFE"));
    return held && held->digest != document.signing->digest;
}

bool awaitsReply(const Row& row, const Carried& document)
{
    return row && row[DOCUME::DocuFchEmi] == document.issued && row[DOCUME::DocuStatus] >= 0
           && row.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Signed && !holdsAnotherSigning(row, document);
}

/// Whether the authority accepted the CFE as the program signed it, by the record of what was signed: the row that
/// its key names today may be another document's.
bool wasAccepted(Context& ctx, const Carried& document)
{
    const CfeRecord* record = knownCfeRecord(ctx);
    const auto signing =
        record && document.signing ? record->signingWithDigest(document.signing->digest) : std::nullopt;
    return signing && signing->cfe == document.signing->cfe && signing->state == DgiState::Accepted;
}

/// Whether the authority accepted the CFE, where the record has its signing still waiting for the state that the row
/// holds already: as when the disk refused the record that line, or the version before took the state in. The record
/// is caught up from the authority's word, never from the row's alone; the trail says why a copy waits.
bool catchUpAcceptance(Context& ctx, const Carried& document)
{
    CfeRecord* record = knownCfeRecord(ctx);
    const auto signing =
        record && document.signing ? record->signingWithDigest(document.signing->digest) : std::nullopt;
    if (!signing || signing->state != DgiState::Signed || signing->cfe != document.signing->cfe)
        return false;
    const Row row = ctx.db.find(documentRow(document.key), {DOCUME::DocuStatDG, DOCUME::DocuXML});
    if (!row || row.as<DgiState>(DOCUME::DocuStatDG) != DgiState::Accepted || holdsAnotherSigning(row, document)
        || !answersForItsNumber(ctx, document.key, row[DOCUME::DocuXML]))
        return false;
    const auto waits = [&](const QString& why) {
        auditOnceADay(ctx, erpDaemonUser, "Copia de " + keyText(document.key) + " en espera: " + why);
        return false;
    };
    if (verdictOf(pconsultacfe(ctx, document.key)) != CfeVerdict::Accepted)
        return waits("DGI no confirma que la aceptó");
    if (!record->noteState(signing->cfe, signing->digest, DgiState::Accepted))
        return waits(QString("no se pudo escribir ") + CfeRecord::fileName);
    return true;
}

/// Changes the documents that still await the reply, and commits. A state that a change gives is noted in the
/// record of what was signed first. False when the database failed.
bool record(Context& ctx, const std::vector<Carried>& documents,
            const std::function<ColumnValues(const Row&)>& changesOf, std::optional<DgiState> noted = std::nullopt,
            const QString& reason = {})
{
    bool sound = true;
    for (const Carried& document : documents) {
        const Row row = ctx.db.findForUpdate(
            documentRow(document.key), {DOCUME::DocuStatDG, DOCUME::DocuStatus, DOCUME::DocuFchEmi, DOCUME::DocuXML});
        const ColumnValues changes = awaitsReply(row, document) ? changesOf(row) : ColumnValues();
        const bool read = row || row.status() == DataStatus::NoRow;
        if (noted && !changes.empty() && document.signing)
            noteStateOf(ctx, *document.signing, *noted, reason);
        if (!read || (!changes.empty() && !ctx.db.update(changes, documentRow(document.key))))
            sound = false;
    }
    return ctx.db.commit() == DataStatus::Ok && sound;
}

bool recordAcceptance(Context& ctx, const QString& envelope, const QString& reply)
{
    const QString detail = gettoken(reply, "Detalle");
    const QString queryRecord = "\r\n" + gettoken(detail, "Fechahora") + "\r\n"
                                + envelopeQuery(coverValue(reply, "IDRespuesta"), valueOf(detail, "Token")) + "\r\n";
    return record(ctx, documentsIn(envelope, coverValue(reply, "CantidadCFE")),
                  [&](const Row& row) { return ColumnValues{logWith(row, queryRecord)}; });
}

/// A document that holds a token was taken in before, and the state query decides on it.
bool recordRejection(Context& ctx, const std::vector<Carried>& documents, const QString& reasons)
{
    return record(
        ctx, documents,
        [&](const Row& row) {
            if (!storedQuery(row).isEmpty())
                return ColumnValues();
            return ColumnValues{DOCUME::DocuStatDG(DgiState::EnvelopeRejected),
                                logWith(row, QString("\r\n" + reasons + "\r\n"))};
        },
        DgiState::EnvelopeRejected, reasons);
}

/// Whether every reason that the authority gives is that it has the envelope already: then its first
/// reply went astray, and the refusal says nothing of the envelope's CFEs.
bool isRefusedAsRepetition(const QString& detail)
{
    const QStringList reasons = firstElements(detail, "MotivosRechazo", detail.size());
    return !reasons.isEmpty() && std::ranges::all_of(reasons, [](const QString& reason) {
        return valueOf(reason, "Motivo") == alreadyOnRecord;
    });
}

// The authority may take a while to work the CFEs of an envelope that it has on record, counted from the first
// refusal of the envelope as a repetition: until then, a CFE that it says never came may be one that it has not
// reached yet. Whatever time the authority names, the envelope waits no longer than a day of the program's own time,
// by the steady clock, so that neither the workstation's clock nor the spacing of the passes ends or stretches it.

/// What the rows of an envelope's documents keep of its sendings.
struct Logged {
    bool takenIn = false; ///< a log holds the token of the envelope's acceptance
    bool awaited = false; ///< a document still awaits the envelope's reply
};

Logged loggedFor(Context& ctx, const std::vector<Carried>& documents)
{
    Logged logged;
    for (const Carried& document : documents) {
        const Row row = ctx.db.find(documentRow(document.key),
                                    {DOCUME::DocuStatDG, DOCUME::DocuStatus, DOCUME::DocuFchEmi, DOCUME::DocuXML});
        if (!row || row[DOCUME::DocuFchEmi] != document.issued)
            continue;
        logged.takenIn = logged.takenIn || !storedQuery(row).isEmpty();
        logged.awaited = logged.awaited || awaitsReply(row, document);
    }
    return logged;
}

/// What the program makes of an envelope that the authority has on record.
struct Repetition {
    enum class Verdicts {
        AllGiven,
        Awaited, ///< the authority lacks a CFE, and may not have reached it yet
        NoAnswer,
    } verdicts = Verdicts::AllGiven;
    std::vector<Carried> lacking{}; ///< those that it does not have after all, which were refused
    std::vector<Carried> seconds{}; ///< signed under a number that the record has for another signing
    bool takenIn = true;            ///< false when it has none of them
};

/// Whether the record has the CFE as it came in the envelope for the one that holds its number: else what the
/// authority says of the number is another's.
bool holdsItsNumber(const CfeRecord& record, const Carried& document)
{
    const auto holder = document.signing ? record.holderOf(document.signing->cfe) : std::nullopt;
    return holder && holder->digest == document.signing->digest;
}

/// Names the file and its address where the trail's width allows. A longer name keeps its start and its
/// end, joined by "*", which finds it as a mask.
QString naming(const QString& text, const QString& name, const QString& address)
{
    // The column counts code points, and a name is cut only between whole characters.
    constexpr qsizetype shortestName = 21;
    const QString tail = address.isEmpty() ? QString() : " a " + address;
    const QString whole = composed(name);
    const qsizetype room =
        std::max(AUDITO::AudiTexto.width - codePointCount(text) - codePointCount(tail), shortestName);
    if (codePointCount(whole) <= room)
        return text + whole + tail;
    const qsizetype end = (room - 1) / 2;
    return text + leftCodePoints(whole, room - 1 - end) + u'*' + rightCodePoints(whole, end) + tail;
}

/// The CFEs of an envelope of ours that the record has no signing of their numbers for are taken in from it, so that
/// their wait is counted; the trail says so.
bool takeInWhatTheRecordLacks(Context& ctx, CfeRecord& record, const std::vector<Carried>& documents,
                              const QString& envelopeFile, qint64 envelopeNumber)
{
    std::vector<SignedCfe> lacking;
    for (const Carried& document : documents) {
        if (!document.signing || record.holderOf(document.signing->cfe))
            continue;
        SignedCfe signing = *document.signing;
        signing.document = document.key;
        signing.envelopeFile = envelopeFile;
        signing.envelopeNumber = envelopeNumber;
        lacking.push_back(std::move(signing));
    }
    return takeInFromEnvelopes(ctx, record, std::move(lacking), erpDaemonUser, [&](const SignedCfe& signing) {
        return naming("Registro de CFE: " + cfeNumberText(signing.cfe) + " tomado de ", envelopeFile, {});
    });
}

/// An envelope whose acceptance a log keeps was taken in, whatever its later sendings are told. Else each
/// of its CFEs is asked about: one that the authority has, in any state, came with the envelope; one that
/// it lacks is taken to be refused with it only once the program's own wait has passed. A CFE that does not hold
/// its number is never asked about: the answer would be of the other.
Repetition askAboutRepetition(Context& ctx, const std::vector<Carried>& documents, const QString& refusal,
                              const QString& envelopeFile, qint64 envelopeNumber)
{
    const Logged logged = loggedFor(ctx, documents);
    if (logged.takenIn)
        return {};
    CfeRecord* record = knownCfeRecord(ctx);
    if (!record || !takeInWhatTheRecordLacks(ctx, *record, documents, envelopeFile, envelopeNumber))
        return {.verdicts = Repetition::Verdicts::Awaited};
    Repetition repetition;
    std::vector<Carried> holders;
    for (const Carried& document : documents)
        (holdsItsNumber(*record, document) ? holders : repetition.seconds).push_back(document);

    // Where no document awaits the reply, nothing of ours waits on what the authority says. This pass counts in
    // the wait whether or not the authority is asked in it.
    const DateTime now = ctx.clock.now();
    bool waited = true;
    if (logged.awaited) {
        for (const Carried& document : holders) {
            const SignedCfe& signing = *document.signing;
            if (!record->noteRepetitionRefused(signing.cfe, signing.digest, now))
                return {.verdicts = Repetition::Verdicts::Awaited};
            const auto wait = record->countRepetitionWait(signing.cfe, signing.digest, now, ctx.clock.steadyNow(),
                                                          ctx.clock.steadyEpoch());
            waited = waited && wait && *wait >= RepetitionWait::length;
        }
    }
    // A refusal that names the time from which the authority answers for the envelope spares the questions.
    if (!waited && beforeTheAuthorityAnswers(ctx, refusal))
        return {.verdicts = Repetition::Verdicts::Awaited};

    for (const Carried& document : holders) {
        const CfeVerdict verdict = verdictOf(pconsultacfe(ctx, document.key));
        if (verdict == CfeVerdict::NoAnswer)
            return {.verdicts = Repetition::Verdicts::NoAnswer};
        if (verdict == CfeVerdict::NotReceived && !waited)
            return {.verdicts = Repetition::Verdicts::Awaited};
        if (verdict == CfeVerdict::NotReceived)
            repetition.lacking.push_back(document);
    }
    repetition.takenIn = !holders.empty() && repetition.lacking.size() < holders.size();
    if (documents.empty())
        repetition.takenIn = true;
    return repetition;
}

/// The trail names what is refused in the end, for the operator to look at.
void auditGivenUp(Context& ctx, const Repetition& repetition)
{
    for (const Carried& document : repetition.lacking)
        paudit(ctx, erpDaemonUser, "DGI no tiene tras un día de espera " + keyText(document.key));
    for (const Carried& document : repetition.seconds) {
        const auto& signing = document.signing;
        paudit(ctx, erpDaemonUser,
               keyText(document.key) + " repite CFE "
                   + (signing ? cfeNumberText(signing->cfe) : QStringLiteral("sin firma")) + " de otro");
    }
}

/// Whether mailing a file came as far as the mail server.
bool wentToTheServer(MailResult result)
{
    switch (result) {
    case MailResult::NotAnIssuer:
    case MailResult::NoAddress:
    case MailResult::BadSender:
    case MailResult::NoFile:
    case MailResult::AddressHeld:
    case MailResult::UnusableAddress:
        return false;
    default:
        return true;
    }
}

/// One run over the EFACTUR folder.
class Outbox {
public:
    explicit Outbox(Context& ctx)
        : m_ctx(ctx), m_store(efacturStore(ctx)), m_today(ctx.clock.today()), m_month(m_store.acceptedIn(m_today)),
          m_unanswered(UnansweredMail::of(ctx)), m_mailHeldUp(m_unanswered.holdsTheServer())
    {}

    /// The envelopes, in the listing's order; but those whose sending ran out of time before go after the others,
    /// the earliest first, so that none that the authority hangs on keeps the others from going.
    OutboxResult sendEnvelopes()
    {
        sweepBitmaps();
        std::ignore = m_month.make(); // without it no reply can be filed, and the envelopes stay
        QStringList waiting;
        for (const FileEntry& file : m_store.waiting.list("*.xml")) {
            if (kindOfWaitingFile(file.name) == FileKind::Envelope)
                waiting << file.name;
        }
        workInTurn(
            m_ctx, SlowKind::Envelope, waiting,
            [this](const QString& name) {
                handle(name);
                return true;
            },
            [](const QString& name) { return trimBlanks(name); });
        return m_result;
    }

    /// The addendum copies and our acknowledgements. A file that got no answer goes after those that were
    /// not tried, the longest waiting first, so that a server that takes one message at a time and hangs
    /// up gets each of them in turn; and whatever one file does, the rest goes. A folder that could not be
    /// listed says nothing of what waits in it.
    void mailFiles()
    {
        const auto listing = m_store.waiting.tryList("*.xml");
        if (!listing) {
            m_unanswered.keepCount();
            return;
        }
        QStringList names;
        for (const FileEntry& file : *listing) {
            if (kindOfWaitingFile(file.name) != FileKind::Envelope)
                names << file.name;
        }
        m_unanswered.keepOnly(names);
        learnAddresses();
        std::vector<std::pair<std::chrono::seconds, QString>> triedBefore;
        for (const QString& name : names) {
            if (const auto waited = m_unanswered.waitedFor(name))
                triedBefore.emplace_back(-*waited, name);
            else
                handle(name);
        }
        std::ranges::sort(triedBefore);
        for (const auto& [waited, name] : triedBefore) {
            if (!m_unanswered.holdsTheFile(name))
                handle(name);
        }
        m_unanswered.keepCount();
    }

private:
    /// A file whose address the record lacks has it from the authority's list again, before any mail goes.
    void learnAddresses()
    {
        for (const QString& name : m_unanswered.lackingAddress()) {
            const QString text = QString::fromUtf8(m_store.waiting.read(name));
            const FileKind kind = kindOfWaitingFile(name);
            const QString taxId =
                trimBlanks(coverValue(text, kind == FileKind::AddendumCopy ? "RutReceptor" : "RUCEmisor"));
            const auto listing = taxId.isEmpty() ? std::nullopt : askAboutIssuer(m_ctx, taxId);
            if (listing)
                m_unanswered.learnAddress(name, parseMailAddress(listing->mail).address);
        }
        m_mailHeldUp = m_mailHeldUp || m_unanswered.holdsTheServer();
    }

    void sweepBitmaps() const
    {
        for (const FileEntry& file : m_store.waiting.list("*.bmp")) {
            if (file.modified.date < m_today)
                m_store.waiting.remove(file.name);
        }
    }

    void handle(const QString& name)
    {
        const FileKind kind = kindOfWaitingFile(name);
        if (kind == FileKind::Envelope || kind == FileKind::AddendumCopy)
            m_ctx.op.status("Procesando Sobre " + trimBlanks(name.toLower()));
        else if (kind != FileKind::Acknowledgement)
            return;

        const QByteArray bytes = m_store.waiting.read(name);
        const QString text = QString::fromUtf8(bytes);
        if (isBlank(text))
            return;
        if (kind == FileKind::Envelope)
            sendEnvelope(name, text);
        else if (m_unanswered.wasMailed(name, bytes))
            fileMailed(name, kind, bytes);
        else if (kind == FileKind::AddendumCopy)
            mailAddendumCopy(name, text, bytes);
        else
            mailAcknowledgement(name, text, bytes);
    }

    /// A file that went, as it is, and could not be filed then, is filed now, and goes no more.
    void fileMailed(const QString& name, FileKind kind, const QByteArray& bytes)
    {
        const bool filed = kind == FileKind::Acknowledgement ? m_store.waiting.fileInto(m_store.mailed, name)
                                                             : m_store.mailed.add(mailedAddendumFileName(name), bytes)
                                                                   && m_store.waiting.remove(name);
        if (filed)
            m_unanswered.forget(name);
    }

    void sendEnvelope(const QString& name, const QString& envelope)
    {
        const QString reply = xcall(m_ctx, "sobre", envelope);
        const QString state = valueOf(reply, "Estado");
        if (reply.isEmpty()) {
            m_result = OutboxResult::NoAnswer;
        } else if (state == envelopeAccepted) {
            if (recordAcceptance(m_ctx, envelope, reply))
                fileWithReply(name, reply, m_month);
        } else if (state == envelopeRejected) {
            const QString detail = gettoken(reply, "Detalle");
            const std::vector<Carried> documents = documentsIn(envelope, coverValue(envelope, "CantCFE"));
            if (isRefusedAsRepetition(detail))
                fileRepetition(name, documents, reply, detail, coverValue(envelope, "Idemisor").toLongLong());
            else if (loggedFor(m_ctx, documents).takenIn)
                fileWithRefusal(name, reply, m_month);
            else if (recordRejection(m_ctx, documents, gettoken(detail, "MotivosRechazo")))
                fileWithRefusal(name, reply, m_store.rejected);
        } else {
            // Such a reply can be filed nowhere, and the envelope goes again at every pass.
            auditOnceADay(m_ctx, erpDaemonUser, "Sobre en espera, DGI no dice AS ni BS: " + trimBlanks(name));
        }
    }

    /// An envelope that the authority has on record goes where its CFEs' states put it, with the refusal
    /// beside it: among the accepted when the authority took any of them in, as their first reply would
    /// have filed it. Until the authority can say so, it is sent again in the next pass.
    void fileRepetition(const QString& name, const std::vector<Carried>& documents, const QString& reply,
                        const QString& detail, qint64 envelopeNumber)
    {
        const Repetition repetition = askAboutRepetition(m_ctx, documents, detail, name, envelopeNumber);
        if (repetition.verdicts == Repetition::Verdicts::NoAnswer)
            m_result = OutboxResult::NoAnswer;
        if (repetition.verdicts == Repetition::Verdicts::Awaited)
            auditOnceADay(m_ctx, erpDaemonUser, "Sobre en espera, DGI no tiene su CFE: " + trimBlanks(name));
        if (repetition.verdicts != Repetition::Verdicts::AllGiven)
            return;
        auditGivenUp(m_ctx, repetition);
        if (recordRejection(m_ctx, repetition.lacking, gettoken(detail, "MotivosRechazo"))
            && recordRejection(m_ctx, repetition.seconds, secondReason))
            fileWithRefusal(name, reply, repetition.takenIn ? m_month : m_store.rejected);
    }

    /// A stop between the reply's file and the move leaves that file, and each new sending brings a
    /// refusal of another id: one reply beside the envelope stands for them all.
    void fileWithRefusal(const QString& name, const QString& reply, const StoreFolder& folder) const
    {
        if (folder.list(replyFileMask(name)).empty())
            fileWithReply(name, reply, folder);
        else
            std::ignore = m_store.waiting.fileInto(folder, name);
    }

    bool fileWithReply(const QString& name, const QString& reply, const StoreFolder& folder) const
    {
        return folder.add(replyFileName(coverValue(reply, "IDRespuesta"), name), reply.toUtf8())
               && m_store.waiting.fileInto(folder, name);
    }

    /// A customer gets its copy only once the authority has accepted the CFE.
    void mailAddendumCopy(const QString& name, const QString& text, const QByteArray& bytes)
    {
        if (m_mailHeldUp)
            return;
        const auto document = documentIn(text);
        if (!document || !(wasAccepted(m_ctx, *document) || catchUpAcceptance(m_ctx, *document)))
            return;
        const auto mailedName = m_store.mailed.add(mailedAddendumFileName(name), bytes);
        if (!mailedName)
            return;

        bool removed = false;
        const MailOutcome outcome = pdaemdgi5(m_ctx, coverValue(text, "RutReceptor"), *mailedName,
                                              mailTurn([&] { removed = m_store.waiting.remove(name); }));
        takeOutcome(name, outcome);
        const bool sent = outcome.result == MailResult::Sent;
        if (!sent)
            m_store.mailed.remove(*mailedName);
        if (!removed && (sent || outcome.result == MailResult::NotAnIssuer || outcome.result == MailResult::NoAddress))
            removed = m_store.waiting.remove(name);
        if (sent && !removed)
            m_unanswered.mailedUnfiled(name, bytes);
    }

    void mailAcknowledgement(const QString& name, const QString& text, const QByteArray& bytes)
    {
        const QString supplier = trimBlanks(coverValue(text, "RUCEmisor"));
        if (m_mailHeldUp || supplier.isEmpty())
            return;
        bool filed = false;
        const MailOutcome outcome =
            pdaemdgi7(m_ctx, supplier, QDir::toNativeSeparators(m_store.waiting.pathOf(name)),
                      mailTurn([&] { filed = m_store.waiting.fileInto(m_store.mailed, name); }));
        takeOutcome(name, outcome);
        if (outcome.result == MailResult::Sent && !filed && !m_store.waiting.fileInto(m_store.mailed, name))
            m_unanswered.mailedUnfiled(name, bytes);
    }

    /// A file counts as mailed only on the server's word. One that the server left without an answer in
    /// time waits, and so does the rest of the pass's mail, and the trail names it and its address once a
    /// day; where the server held on to its recipient, the other mail for that address waits with it. A text
    /// that the deadline cut short is the file's own fault only when it had the whole deadline.
    void takeOutcome(const QString& name, const MailOutcome& outcome)
    {
        const bool hadTheWholeDeadline = !m_mailedBefore;
        m_mailedBefore = m_mailedBefore || wentToTheServer(outcome.result);
        switch (outcome.result) {
        case MailResult::CutShort:
            if (!hadTheWholeDeadline) {
                m_mailHeldUp = true;
                return;
            }
            [[fallthrough]];
        case MailResult::Unanswered:
        case MailResult::Stalled:
        case MailResult::RecipientStalled:
            m_mailHeldUp = true;
            m_unanswered.note(name, outcome.address, outcome.result == MailResult::RecipientStalled);
            auditOnceADay(m_ctx, erpDaemonUser, naming("Correo sin respuesta: ", name, outcome.address));
            return;
        case MailResult::HeldUp:
            m_mailHeldUp = true;
            return;
        case MailResult::Sent:
            m_unanswered.sent(name);
            return;
        case MailResult::AddressHeld:
            return;
        // The file waits, and the trail says why.
        case MailResult::UnusableAddress:
            auditOnceADay(m_ctx, erpDaemonUser, naming("Correo sin dirección útil: ", name, outcome.address));
            break;
        case MailResult::Failed:
            if (!outcome.address.isEmpty())
                auditOnceADay(m_ctx, erpDaemonUser, naming("Correo rechazado: ", name, outcome.address));
            break;
        default:
            break;
        }
        m_unanswered.forget(name);
    }

    /// All the mail of a run shares one deadline, from its first message on; and the mail for an address that
    /// its server held on to waits with that file. A file is filed as soon as the server has taken it, before
    /// the goodbye, in which a stop would otherwise leave it to go again.
    MailTurn mailTurn(std::function<void()> fileIt)
    {
        if (!m_mailDeadline)
            m_mailDeadline = mailDeadline(m_ctx);
        return {.deadline = m_mailDeadline,
                .holdsTheAddress = [this](const QString& address) { return m_unanswered.holdsTheAddress(address); },
                .whenTaken = std::move(fileIt)};
    }

    Context& m_ctx;
    EfacturStore m_store;
    Date m_today;
    StoreFolder m_month;
    OutboxResult m_result = OutboxResult::Done;
    UnansweredMail& m_unanswered;
    /// A mail server that held the pass up is left until the next one, and the files for it wait.
    bool m_mailHeldUp = false;
    bool m_mailedBefore = false; ///< in this run, to a mail server
    std::optional<MailDeadline> m_mailDeadline;
};

} // namespace

OutboxResult pdaemdgi2(Context& ctx)
{
    OutboxResult result = OutboxResult::Done;
    // Nothing leaves before the record of what was signed is on disk.
    if (!CfeRecord::of(ctx).makeDurable())
        auditOnceADay(ctx, erpDaemonUser,
                      QString("No se pudo escribir el registro de CFE firmados ") + CfeRecord::fileName);
    else if (!pgetcertemp(ctx).isEmpty()) {
        ctx.op.status("El Demonio está consultando Bandeja de Salida ");
        result = Outbox(ctx).sendEnvelopes();
        ctx.op.status({});
    }
    ctx.db.commit();
    return result;
}

void mailFromOutbox(Context& ctx)
{
    if (!pgetcertemp(ctx).isEmpty()) {
        ctx.op.status("El Demonio está consultando Bandeja de Salida ");
        Outbox(ctx).mailFiles();
        ctx.op.status({});
    }
    ctx.db.commit();
}

} // namespace telvoran
