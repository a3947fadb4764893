#include "einvoice/exchange/received_envelopes.h"

#include "einvoice/exchange/acknowledgements.h"
#include "einvoice/exchange/replies.h"
#include "einvoice/signing/certificate.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "einvoice/xml/namespaces.h"
#include "installation/company.h"
#include "installation/workstation.h"
#include "library/dates.h"
#include "library/xml_text.h"
#include "platform/context.h"
#include "platform/values/text.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace telvoran {
namespace {

constexpr qsizetype tokenLength = 128;

/// A signed acknowledgement; without text when it could not be signed.
struct AnswerFile {
    QString name;
    QString text;
};

struct Verdict {
    bool accepted = false;
    std::vector<AnswerFile> answers{};
};

qint64 answerId(const Clock& clock)
{
    return clock.now().sinceMidnight.count();
}

/// The schema lists the reasons word for word, accent included, which the usual cleaning would remove.
QString signKeepingAccents(Context& ctx, const xsdt& answer)
{
    QString document = answer.toXml();
    const QString element = gettoken(document, answer._xmlname);
    const QString signedElement = xCryptoSign(ctx, element, answer._xmlname, SignMode::Element);
    return signedElement.isEmpty() ? QString() : document.replace(element, signedElement);
}

Verdict judge(Context& ctx, const QString& name, const QByteArray& bytes)
{
    EnvioCFE_entreEmpresas envelope;
    if (envelope.fromBytes(bytes) != XmlRead::Done || senderOf(envelope).isEmpty())
        return {};

    const Arrival arrival{pgetruc(ctx), name, Iso_DateString(ctx.clock)};
    const qint64 id = answerId(ctx.clock);
    const auto onEnvelope = envelopeAcknowledgement(envelope, arrival, id, ackToken(ctx.settings));
    const QString replyName = replyFileName(QString::number(id), name);
    if (onEnvelope.detalle.estado != envelopeAccepted)
        return {false, {{replyName, signKeepingAccents(ctx, onEnvelope)}}};

    Verdict verdict{true, {{replyName, xCryptoSign(ctx, onEnvelope.toXml(), "ACKSobre")}}};
    // The schema knows no ACKCFE without lines.
    if (envelope.cfe_adendas.count() > 0 && !verdict.answers.front().text.isEmpty()) {
        const qint64 secondId = answerId(ctx.clock);
        verdict.answers.push_back(
            {cfeReplyFileName(QString::number(secondId), name),
             xCryptoSign(ctx, cfeAcknowledgement(envelope, arrival, secondId).toXml(), "ACKCFE")});
    }
    return verdict;
}

/// Takes back the answers that an earlier try left beside an envelope that it did not file, as it was stopped:
/// the new ones take their place. None of them has gone, since the mail comes after the answers in a pass, unless
/// a stop came while it was filed among the sent; and then the new ones go as well, as they would without this.
void withdrawEarlierAnswers(const EfacturStore& store, const QString& name)
{
    const QString answered = u'_' + name.toLower();
    for (const QString& prefix : {QStringLiteral("M_"), QStringLiteral("ME_")}) {
        for (const FileEntry& file : store.waiting.list(prefix + u'*' + answered)) {
            const QString id = file.name.mid(prefix.size(), file.name.size() - prefix.size() - answered.size());
            const bool isAnAnswer = file.name.toLower().endsWith(answered) && !id.isEmpty()
                                    && std::ranges::all_of(id, [](QChar letter) { return letter.isLetterOrNumber(); });
            if (isAnAnswer)
                store.waiting.remove(file.name);
        }
    }
}

/// All or nothing, and the move last: an envelope that has left RECIBIDS has all its answers.
bool carryOut(const Verdict& verdict, const EfacturStore& store, const StoreFolder& folder, const QString& name)
{
    if (!verdict.answers.empty())
        withdrawEarlierAnswers(store, name);
    QStringList written;
    for (const AnswerFile& answer : verdict.answers) {
        if (const auto stored = store.waiting.add(answer.name, answer.text.toUtf8()))
            written << *stored;
    }
    if (written.size() == std::ssize(verdict.answers)
        && folder.fileInto(verdict.accepted ? store.accepted : store.rejected, name))
        return true;
    for (const QString& stored : written)
        store.waiting.remove(stored);
    return false;
}

} // namespace

QString ackToken(const Settings& settings)
{
    static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+={0,2}$"));
    QString token = settings.text("AckToken", QString(tokenLength, u'A'));
    if (token.size() != tokenLength || !base64.match(token).hasMatch())
        throw Settings::malformed("AckToken", "un texto de 128 caracteres en base64");
    return token;
}

void pdaemdgi6(Context& ctx)
{
    if (pgetcertemp(ctx).isEmpty())
        return;
    const StoreFolder received = efacturStore(ctx).received;
    auto& last = ctx.receivedEnvelopes;
    if (!last || last->folder.folder() != received.path())
        last = std::make_shared<ReceivedEnvelopes>(ReceivedEnvelopes{FolderWatch(received.path())});

    // Customers' answers stay in the folder for good, and an unchanged folder holds no new envelope.
    QStringList names = last->left;
    if (last->folder.mayHaveChanged()) {
        last->folder.listing();
        if (const auto files = received.tryList("sob*.xml")) {
            names.clear();
            for (const FileEntry& file : *files) {
                if (isReceivedEnvelopeName(file.name))
                    names << file.name;
            }
        } else {
            last->folder.listingFailed();
        }
    }
    last->left.clear();
    for (const QString& name : names) {
        if (received.read(name).contains(QByteArrayView(cfeNamespace))) {
            ctx.op.status("Analizando Sobre Recibido " + trimBlanks(name.toLower()));
            packcfe(ctx, received.pathOf(name));
        }
        if (received.has(name))
            last->left << name;
    }
    ctx.op.status({});
}

AnswerResult packcfe(Context& ctx, const QString& path)
{
    const QFileInfo file(realPath(path));
    const StoreFolder folder(file.path());
    const QString name = file.fileName();
    // A file that cannot be read just now is not one that does not parse.
    const auto bytes = folder.has(name) ? readFile(folder.pathOf(name)) : std::nullopt;
    if (!bytes)
        return AnswerResult::NoFile;
    if (pgetcertemp(ctx).isEmpty())
        return AnswerResult::NoCertificate;
    if (pgetsucu(ctx) == 0)
        return AnswerResult::NoBranch;
    return carryOut(judge(ctx, name, *bytes), efacturStore(ctx), folder, name) ? AnswerResult::Filed
                                                                               : AnswerResult::NotWritten;
}

} // namespace telvoran
