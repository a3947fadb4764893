#include "einvoice/issuing/issuing.h"

#include "einvoice/issuing/document_rules.h"
#include "einvoice/issuing/envelope.h"
#include "einvoice/issuing/lookups.h"
#include "einvoice/issuing/sales_document.h"
#include "einvoice/issuing/signed_record.h"
#include "einvoice/signing/addendum.h"
#include "einvoice/signing/xml_signature.h"
#include "einvoice/store/efactur_store.h"
#include "einvoice/store/file_names.h"
#include "installation/audit.h"
#include "library/basics.h"
#include "library/xml_text.h"
#include "tables/parties.h"

// The row is committed as signed, then the files are written, and only then is `DocuSobre` set. After a
// crash or a failed write the document is therefore offered again, and filed with the same signature.

namespace telvoran {

namespace {

/// A file is named for the day on which it is written, and no document is offered for longer than this.
constexpr int daysOfOwnFiles = 31;

/// One signed document on its way into the EFACTUR folder. A company that its CFE names by its tax id gets a
/// copy of its own, which names it as its receiver: the copy's schema admits no other.
class Filing {
public:
    /// The comment and the addendum of a copy come from the document's row as read, which outlasts the filing.
    Filing(Context& ctx, DocumentKey key, Cover cover, StoredEnvelope stored, const Row& document)
        : m_ctx(ctx), m_failuresBefore(ctx.db.failures()), m_key(std::move(key)), m_cover(std::move(cover)),
          m_folder(efacturFolder(ctx)), m_stored(std::move(stored)), m_document(document), m_number(m_stored.number),
          m_needsCopy(isTaxId(trimBlanks(valueOf(m_stored.envelope, "DocRecep"))))
    {}

    /// For a document signed just now.
    IssueError fileToday() { return fileUnderFirstFree({referenceOn(m_ctx.clock.today())}); }

    /// For one signed earlier. A file of its own that an interrupted call left keeps its name, or the
    /// authority would get the CFE twice. Today's date is for a name that never comes free.
    IssueError fileLate()
    {
        if (const auto reference = referenceOfOwnFile())
            return fileUnderFirstFree({*reference});
        return fileUnderFirstFree({referenceOn(m_stored.signedOn), referenceOn(m_ctx.clock.today())});
    }

private:
    [[nodiscard]] QString referenceOn(Date day) const { return day.toCompact() + u'_' + QString::number(m_number); }

    [[nodiscard]] QString fileName(const QString& reference) const
    {
        return envelopeFileName(m_cover.issuerTaxId, reference);
    }

    [[nodiscard]] std::optional<DocumentKey> documentIn(const QString& name) const
    {
        return keyInAdditionalText(valueOf(QString::fromUtf8(m_folder.read(name)), "InfoAdicionalDoc"));
    }

    /// Tries each name, since the folder may hold thousands of envelopes and is not to be listed for each.
    [[nodiscard]] std::optional<QString> referenceOfOwnFile() const
    {
        for (int daysAgo = 0; daysAgo <= daysOfOwnFiles; ++daysAgo) {
            const QString reference = referenceOn(m_ctx.clock.today() - daysAgo);
            if (documentIn(fileName(reference)) == m_key)
                return reference;
        }
        return std::nullopt;
    }

    /// A name holds neither series nor kind, so two documents can claim the same.
    [[nodiscard]] bool isFree(const QString& reference) const
    {
        const auto holdsNoOther = [&](const QString& name) { return documentIn(name).value_or(m_key) == m_key; };
        const QString name = fileName(reference);
        return holdsNoOther(name) && (!m_needsCopy || holdsNoOther(addendumFileName(name)));
    }

    /// What an interrupted call left does as well while the folder cannot be written.
    [[nodiscard]] bool put(const QString& name, const QString& text) const
    {
        return m_folder.replace(name, text.toUtf8())
               || xGetDigest(QString::fromUtf8(m_folder.read(name))) == xGetDigest(text);
    }

    /// The copy comes first: once the envelope is there it is sent, and an accepted document is not offered again.
    [[nodiscard]] bool writeFiles(const QString& name) const
    {
        const QString& envelope = m_stored.envelope;
        const auto copy = [&] {
            return addendumCopy(envelope, m_document[DOCUME::DocuComent], m_document[DOCUME::DocuAdenda]);
        };
        return (!m_needsCopy || put(addendumFileName(name), copy())) && put(name, envelope);
    }

    /// Before the file can leave. A CFE signed by the version before enters the record here, as a second where
    /// another document holds its number.
    [[nodiscard]] bool noteFiling(const QString& reference) const
    {
        CfeRecord* record = knownCfeRecord(m_ctx);
        auto signing = m_stored.signing ? m_stored.signing : signingIn(gettoken(m_stored.envelope, "CFE"));
        if (!record || !signing)
            return false;
        if (!record->signingWithDigest(signing->digest)) {
            if (signing->document.type.isEmpty())
                signing->document = m_key;
            signing->envelopeNumber = m_number;
            if (!m_stored.signedOn.isEmpty())
                signing->signedOn = m_stored.signedOn;
            const auto holder = record->holderOf(signing->cfe);
            // A number of which the record keeps only that it is spent was another signing's.
            signing->second = holder ? !(holder->document == signing->document && holder->envelopeFile.isEmpty())
                                     : record->isSpent(signing->cfe);
            if (!record->noteSigned(*signing))
                return false;
        }
        return record->noteFiled(signing->cfe, signing->digest, reference, fileName(reference));
    }

    IssueError fileUnderFirstFree(const QStringList& references)
    {
        if (m_ctx.db.failures() != m_failuresBefore || m_number == 0)
            return IssueError::FileNotWritten; // the folder, the customer or the envelope is not known for sure
        const auto free = std::ranges::find_if(references, [&](const QString& each) { return isFree(each); });
        if (free == references.end() || !noteFiling(*free) || !writeFiles(fileName(*free)))
            return IssueError::FileNotWritten;

        const Write mark = Database::updating({DOCUME::DocuSobre(*free)}, documentRow(m_key));
        const QString line = "ENVIA A DGI " + fit(m_key.type, DOCUME::DocuTip.width) + formatNumber(m_key.number, 7)
                             + u' ' + trimBlanks(m_stored.digest);
        return paudit(m_ctx, workstationUser, line, mark) ? IssueError::None : IssueError::FileNotWritten;
    }

    Context& m_ctx;
    int m_failuresBefore;
    DocumentKey m_key;
    Cover m_cover;
    StoreFolder m_folder;
    StoredEnvelope m_stored;
    const Row& m_document;
    qint64 m_number;
    bool m_needsCopy;
};

/// The reference under which the record has a document's envelope filed, when its envelope went and the authority
/// took it in, as the reply in its log says, and another program has blanked the reference since. Filed again, its
/// CFE would be sent again, and the reply in its log lost.
std::optional<QString> referenceOfEnvelopeThatWent(Context& ctx, const Row& document)
{
    if (storedQuery(document).isEmpty())
        return std::nullopt;
    const CfeRecord* record = knownCfeRecord(ctx);
    const auto signing = signingIn(gettoken(document[DOCUME::DocuXML], "CFE"));
    const auto filed = record && signing ? record->signingWithDigest(signing->digest) : std::nullopt;
    if (!filed || filed->envelopeReference.isEmpty())
        return std::nullopt;
    return filed->envelopeReference;
}

/// Gives the document back its reference, unless another program has written one meanwhile.
IssueError restoreReference(Context& ctx, const DocumentKey& key, const QString& reference)
{
    const Outcome restored = ctx.db.executeAndCommit(
        "UPDATE DOCUME SET DocuSobre = ? WHERE DocuTip = ? AND DocuNro = ? AND RTRIM(COALESCE(DocuSobre, '')) = ''",
        {DOCUME::DocuSobre(reference), DOCUME::DocuTip(key.type), DOCUME::DocuNro(key.number)});
    return restored ? IssueError::None : IssueError::FileNotWritten;
}

bool isIssuedByDaemon(const QString& type)
{
    return !kindOf(type).endsWith(u' ') && isSignedByDaemon(type);
}

/// `document` is the row as `readDocumentToIssue` read it, or nothing for it to be read here. Nothing at all for a
/// kind that is not electronic.
std::optional<IssueError> signAndFile(Context& ctx, const DocumentKey& key, std::optional<Row> document = std::nullopt)
{
    const int code = pgete2(ctx, key.type);
    if (code == 0) {
        if (isIssuedByDaemon(key.type))
            auditWaitingDocument(ctx, key, "su tipo no tiene código de CFE en VDTIPO");
        return std::nullopt;
    }
    const auto [lack, cover] = prepareCover(ctx, key, code);
    if (lack != IssueError::None)
        return lack;

    if (!document)
        document = readDocumentToIssue(ctx, key);
    if (awaitsSignature(*document)) {
        const StoredEnvelope stored = signAndStore(ctx, key, cover, *document);
        return stored.error == IssueError::None ? Filing(ctx, key, cover, stored, *document).fileToday() : stored.error;
    }
    if (awaitsFile(*document)) {
        if (const auto reference = referenceOfEnvelopeThatWent(ctx, *document))
            return restoreReference(ctx, key, *reference);
        const StoredEnvelope stored = rewrapAndStore(ctx, key, cover, *document);
        return stored.error == IssueError::None ? Filing(ctx, key, cover, stored, *document).fileLate() : stored.error;
    }
    return IssueError::NoEnvelope;
}

bool lacksEnvelope(const Row& document)
{
    return document && document[DOCUME::DocuStatus] >= 0
           && (document.as<DgiState>(DOCUME::DocuStatDG) == DgiState::Unsigned || awaitsFile(document));
}

} // namespace

void pdaemdgi(Context& ctx, const DocumentKey& key)
{
    if (isIssuedByDaemon(key.type)) {
        // The row is read once; the write that stores its envelope tests that it is unchanged.
        const Row document = readDocumentToIssue(ctx, key);
        if (lacksEnvelope(document)) {
            ctx.op.status("Procesando Comprobante " + fit(key.type, DOCUME::DocuTip.width) + u' '
                          + formatNumber(key.number, 7));
            // A document filed has had its audit line committed, and leaves nothing open.
            if (signAndFile(ctx, key, document) != IssueError::None)
                ctx.db.commit();
        }
    }
    ctx.op.status(" ");
}

IssueError penviacfe(Context& ctx, const DocumentKey& key)
{
    const IssueError error = signAndFile(ctx, key).value_or(IssueError::None);
    ctx.db.commit();
    return error;
}

bool wasSignedHere(Context& ctx, const DocumentKey& key)
{
    const Row document = ctx.db.find(documentRow(key), {DOCUME::DocuXML});
    return namesThisProgram(valueOf(document[DOCUME::DocuXML], "InfoAdicionalDoc"));
}

} // namespace telvoran
