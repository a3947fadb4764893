#include "sandbox/inspection.h"

#include "platform/os/files.h"
#include "platform/values/text.h"
#include "sandbox/judge.h"
#include "tables/accounts.h"
#include "tables/currencies.h"
#include "tables/documents.h"
#include "tables/entries.h"
#include "tables/parties.h"

#include <QDirIterator>

namespace telvoran::sandbox {

namespace {

// Cells are padded by the caller; trimming the joined line removes the padding of the last ones.
void print(std::ostream& out, const QStringList& cells)
{
    out << "  " << trimRight(cells.join("  ")).toStdString() << '\n';
}

QString money(const Decimal& amount)
{
    return formatNumber(amount, 12, 2);
}

// The words have at most eight letters, the width of the state column in inspectDocuments().
QString wordFor(DgiState state)
{
    switch (state) {
    case DgiState::Accepted:
        return "accepted";
    case DgiState::Rejected:
        return "rejected";
    case DgiState::EnvelopeRejected:
        return "refused";
    case DgiState::Annulled:
        return "annulled";
    case DgiState::Signed:
        return "signed";
    case DgiState::Unsigned:
        break;
    }
    // Stands behind the switch so that a stored number outside the enumeration also gets a word.
    // Without a default case, the compiler can still warn of a state that is not handled.
    return "unsigned";
}

/// The log goes on behind the envelope, with the authority's replies.
ParsedXml envelopeIn(const QString& log)
{
    const QString end = "</EnvioCFE>";
    // Cuts just behind the first end tag, which is 11 characters long: found at 500, it leaves 511
    // characters. With the replies behind it the text would have two roots and not be well-formed
    // XML.
    return ParsedXml::parse(log.left(log.indexOf(end) + end.size()));
}

// Gives the first fault only, or an empty string. The document is identified by what was signed in
// its envelope, not by the columns of its row.
QString faultOf(const Row& document, const ParsedXml& envelope, const TaxAuthority& authority)
{
    const CfeId cfe{envelope.text("TipoCFE").toInt(), envelope.text("Serie"), envelope.text("Nro").toLongLong()};
    // None means that it never arrived, more than one that it was signed again and sent anew;
    // either would make the comparisons below meaningless.
    if (const auto signatures = authority.signaturesOf(cfe).size(); signatures != 1)
        return QString("came to the authority under %1 signatures").arg(signatures);
    // Any ruling but "AE" calls for Rejected, so a document still waiting as Signed, or refused
    // with its envelope, is reported.
    const DgiState expected = authority.stateOf(cfe) == "AE" ? DgiState::Accepted : DgiState::Rejected;
    if (document.as<DgiState>(DOCUME::DocuStatDG) != expected)
        return "should be " + wordFor(expected);

    // Remittances and withholding receipts have nothing to pay.
    const auto payable = Decimal::parse(envelope.text("MntPagar"));
    // Compared only when the envelope has an amount that can be read; the absence of one is no
    // fault.
    if (payable && *payable != document[DOCUME::DocuTotal])
        return "was signed for " + payable->toString(2);
    const QString type = document[DOCUME::DocuTip];
    // Only types beginning with FC or DC must have an entry; zero means that none was made. Other
    // types are not held to it.
    if ((type.startsWith("FC") || type.startsWith("DC")) && document[DOCUME::DocuNAsie] == 0)
        return "is not posted";
    return {};
}

/// The authority's replies are filed beside what they answer; our own "M_" files wait, or have been mailed.
bool isAuthorityReply(const QString& path)
{
    // Paths are relative to EFACTUR. So "ACEPTADS/m_42_sob_7.xml" is a reply, while the same name
    // in a folder other than these two is judged as a file of ours.
    const bool isFiled = path.startsWith("ACEPTADS/") || path.startsWith("RECHAZDS/");
    return isFiled && path.section(u'/', -1).startsWith("m_", Qt::CaseInsensitive);
}

// Tells whether the entry came from at least one document in another currency, which
// inspectEntries() accepts as a reason for not balancing.
bool hasForeignDocuments(Database& db, int entry)
{
    return static_cast<bool>(
        db.first("SELECT DocuNro FROM DOCUME WHERE DocuNAsie = ? AND DocuMoneda <> ?", {entry, nationalCurrency}));
}

struct Sides {
    Decimal debit;
    Decimal credit;
};

/// Prints an entry account by account, and gives its sums.
Sides sumUp(const Rows& lines, std::ostream& out)
{
    std::map<QString, Sides> accounts;
    Sides total;
    for (const Row& line : lines) {
        // A pointer to the member picks the side once, and serves both the account's sums and the
        // total. Whatever is not "D" counts as credit.
        const auto side = line[LINAST::Debe_haber] == "D" ? &Sides::debit : &Sides::credit;
        // Lines on the same account add up under one key, and debit and credit are kept apart
        // instead of being netted. The map prints the accounts sorted by this text.
        accounts[formatNumber(line[LINAST::Cod_imputa], 8, 3) + "  " + line[RUBROS::Nom_rubro]].*side +=
            line[LINAST::Imp_mn];
        total.*side += line[LINAST::Imp_mn];
    }
    // Leaves the unused side of an account blank; the totals below are printed even when zero.
    const auto shown = [](const Decimal& amount) { return amount.isZero() ? blanks(12) : money(amount); };
    for (const auto& [account, sides] : accounts)
        print(out, {"", account, shown(sides.debit), shown(sides.credit)});
    print(out, {blanks(42), money(total.debit), money(total.credit)});
    return total;
}

} // namespace

QStringList inspectDocuments(Company& company, OutsideWorld& world, Date issued, std::ostream& out)
{
    QStringList faults;
    print(out, {fit("document", 15), "CFE", fit("customer", 24), padLeft("total", 16), fit("state", 8), "entry"});
    // The outer joins keep a document in the list when its customer or currency is missing, where
    // an inner join would hide it from the check.
    for (const Row& document : company.db().all(
             "SELECT D.DocuTip, D.DocuNro, D.DocuTotal, D.DocuStatDG, D.DocuNAsie, D.DocuXML, C.Nom_deudor, M.MonEquDGI"
             " FROM DOCUME D LEFT JOIN DEUDOR C ON C.Nro_deudor = D.Nro_deudor"
             " LEFT JOIN MONEDA M ON M.Cod_moneda = D.DocuMoneda WHERE D.DocuFchEmi = ? ORDER BY D.DocuTip, D.DocuNro",
             {issued})) {
        const QString name = document[DOCUME::DocuTip] + formatNumber(document[DOCUME::DocuNro], 8);
        const ParsedXml envelope = envelopeIn(document[DOCUME::DocuXML]);
        const int entry = document[DOCUME::DocuNAsie];
        // An entry number of 0 means not posted, and is shown as an empty cell.
        print(out, {name, fit(envelope.text("TipoCFE"), 3), document[DEUDOR::Nom_deudor].left(24),
                    document[MONEDA::MonEquDGI] + u' ' + money(document[DOCUME::DocuTotal]),
                    fit(wordFor(document.as<DgiState>(DOCUME::DocuStatDG)), 8), entry ? formatNumber(entry, 5) : ""});
        if (const QString fault = faultOf(document, envelope, world.standIn.authority()); !fault.isEmpty())
            faults << name + u' ' + fault;
    }
    return faults;
}

// Walks the whole tree. Replies of the authority are counted by the file they answer, and every
// other file is judged as a signed document.
QStringList inspectFiles(Company& company, std::ostream& out)
{
    QStringList faults;
    std::map<QString, int> judged;
    std::map<QString, int> repliesBeside;
    const QDir tree(company.pathOf("EFACTUR"));
    for (QDirIterator files(tree.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        const QString path = tree.relativeFilePath(files.next());
        if (isAuthorityReply(path)) {
            // "m_<id>_<answered file>"
            const QString answered = path.section(u'/', -1).section(u'_', 2).toLower();
            // In "m_42_sob_7.xml" the sections from the third on are "sob_7.xml", the envelope
            // answered. A second reply "m_43_sob_7.xml" in the same folder gives the same key and
            // a count of 2, which is reported below. Lower case makes names that differ only in
            // case meet.
            if (answered.startsWith(u"sob_"))
                ++repliesBeside[path.section(u'/', 0, -2) + u'/' + answered];
            continue;
        }
        ++judged["EFACTUR/" + path.section(u'/', 0, -2)];
        // A file that cannot be read is judged as empty text and not passed over.
        const QString fault = signedDocumentFault(QString::fromUtf8(readFile(files.filePath()).value_or("")));
        if (!fault.isEmpty())
            faults << path + ": " + fault;
    }
    for (const auto& [envelope, replies] : repliesBeside) {
        if (replies > 1)
            faults << QString("%1: has %2 replies beside it").arg(envelope).arg(replies);
    }
    for (const auto& [folder, count] : judged)
        print(out, {fit(folder, 26), formatNumber(count, 6)});
    print(out, {schemasAvailable() ? "Each was verified with xmlsec, and validated against the authority's schemas."
                                   : "Each was verified with xmlsec. Set DGI_SCHEMA_DIR to have them validated too."});
    return faults;
}

QStringList inspectEntries(Company& company, std::ostream& out)
{
    QStringList faults;
    Database& db = company.db();
    for (const Row& entry :
         db.all("SELECT C.Nro_asient, C.CSucuCod, C.Tmn_debe, C.Tmn_haber, P.Pie_concep FROM CABAST C"
                " LEFT JOIN PIEAST P ON P.Nro_asient = C.Nro_asient ORDER BY C.Nro_asient")) {
        const int number = entry[CABAST::Nro_asient];
        const QString name = QString("Entry %1").arg(number);
        print(out, {name + QString(", branch %1:").arg(entry[CABAST::CSucuCod]), entry[PIEAST::Pie_concep]});
        // Joined outward from the line through IMPUTA to RUBROS, so a line whose account is
        // unknown still comes back, with a blank name, and still counts in the sums.
        const Rows lines = db.all("SELECT L.Cod_imputa, L.Debe_haber, L.Imp_mn, R.Nom_rubro FROM LINAST L"
                                  " LEFT JOIN IMPUTA I ON I.Cod_imputa = L.Cod_imputa"
                                  " LEFT JOIN RUBROS R ON R.Cod_rubro = I.Cod_rubro WHERE L.Nro_asient = ?",
                                  {number});
        const Sides sums = sumUp(lines, out);
        // The header's totals are compared side by side with the sums of the lines; an entry can
        // pass this and still not balance, which is the next check.
        if (sums.debit != entry[CABAST::Tmn_debe] || sums.credit != entry[CABAST::Tmn_haber])
            faults << name + " has totals that are not those of its lines";
        // The query for foreign documents runs only for an entry that does not balance.
        if (sums.debit != sums.credit && !hasForeignDocuments(db, number))
            faults << name + " does not balance";
        // Relies on the outer joins above: the blank name is the sign that no account was found.
        if (std::ranges::any_of(lines, [](const Row& line) { return isBlank(line[RUBROS::Nom_rubro]); }))
            faults << name + " posts to an account that does not exist";
    }
    return faults;
}

} // namespace telvoran::sandbox
