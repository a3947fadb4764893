/*
 * Mails a file to another firm at the address that the tax authority lists for it. Both entry
 * points take the same path: ask for the listing, drop out if the firm cannot be mailed, record
 * the listing in the firm's rows, then send from the company's own account. The listing is
 * committed before the sending starts, so it stays recorded even when the mail fails. The caller's
 * turn passes through to hold addresses back, bound the time and learn when the server has the
 * file.
 */
#include "einvoice/exchange/firm_mail.h"

#include "einvoice/services/authority.h"
#include "einvoice/store/efactur_store.h"
#include "installation/mail_account.h"
#include "platform/context.h"
#include "platform/values/text.h"
#include "tables/installation.h"
#include "tables/parties.h"

#include <QFileInfo>

namespace telvoran {
namespace {

// Longer tax ids are cut to this length before they are looked up in the firm's table.
constexpr qsizetype taxIdLength = 14;

/// The columns by which customers, or suppliers, are known.
struct FirmColumns {
    // Picks out the single row to update, and sets the order of the rows.
    Column<int> number;
    Column<QString> taxId;
    Column<QString> name;
};

// The two sets let one `recordListing` serve both tables.
constexpr FirmColumns customers{DEUDOR::Nro_deudor, DEUDOR::Ruc_deudor, DEUDOR::Nom_deudor};
constexpr FirmColumns suppliers{ACREED::Nro_acreed, ACREED::Ruc_acreed, ACREED::Nom_acreed};

/// Why a firm cannot be mailed, if it cannot. Silence is no reason to give a file up.
std::optional<MailResult> obstacleIn(const std::optional<IssuerListing>& listing, Date today)
{
    // No listing means that the authority did not answer, which says nothing about the firm.
    if (!listing)
        return MailResult::Failed;
    // The first day itself counts: a firm listed since the 10th is an issuer on the 10th, and not
    // yet on the 9th.
    if (listing->since.isEmpty() || listing->since > today)
        return MailResult::NotAnIssuer;
    if (isBlank(listing->mail))
        return MailResult::NoAddress;
    return std::nullopt;
}

/// Writes into every row with that tax id, and gives the name in the last. No row stays locked while
/// the mail server takes its time.
QString recordListing(Context& ctx, const FirmColumns& firm, const QString& taxId, const ColumnValues& values)
{
    // Only table and column names go into the text; the tax id is bound to the placeholder.
    // Ordered by number, the name given back is that of the highest number whose update succeeded.
    const QString query = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1")
                              .arg(firm.number.name, firm.name.name, firm.number.tableName, firm.taxId.name);
    // Stays empty when no row matches or no update succeeds; the mail goes out all the same,
    // without a name.
    QString name;
    for (const Row& row : ctx.db.all(query, {firm.taxId(taxId.left(taxIdLength))})) {
        if (ctx.db.update(values, {firm.number(row[firm.number])}))
            name = row[firm.name];
    }
    ctx.db.commit();
    return name;
}

MailResult sendFromCompany(Context& ctx, MailMessage message, SecondLogin secondLogin, const MailTurn& turn)
{
    const Row company = ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::EmprEMailC, EMPRES::Des_empres});
    const auto account = companyMailAccount(ctx, company[EMPRES::EmprEMailC]);
    // The firm's rows are already recorded and committed by now.
    if (!account)
        return MailResult::BadSender;
    message.from.name = trimBlanks(company[EMPRES::Des_empres]);
    switch (sendMail(ctx, *account, std::move(message), secondLogin, turn.deadline, turn.whenTaken)) {
    case Delivery::Sent:
        return MailResult::Sent;
    case Delivery::HeldUp:
        return MailResult::HeldUp;
    case Delivery::Unanswered:
        return MailResult::Unanswered;
    case Delivery::Stalled:
        return MailResult::Stalled;
    case Delivery::RecipientStalled:
        return MailResult::RecipientStalled;
    case Delivery::CutShort:
        return MailResult::CutShort;
    case Delivery::Refused:
        break;
    }
    // A refusal ends as the same result as an authority that does not answer, so the caller cannot
    // tell them apart.
    return MailResult::Failed;
}

bool isHeld(const MailTurn& turn, const QString& address)
{
    // A default turn has no function here, and calling an empty one would throw; without it no
    // address is held.
    return turn.holdsTheAddress && turn.holdsTheAddress(address);
}

MailOutcome mailCustomer(Context& ctx, const QString& taxId, const QString& name, const MailTurn& turn)
{
    const auto listing = askAboutIssuer(ctx, taxId);
    // Past this check the listing has a value and its mail is not blank, which the code below
    // relies on.
    if (const auto obstacle = obstacleIn(listing, ctx.clock.today()))
        return {*obstacle};
    // Read before anything is recorded, so a missing or empty file leaves the customer's rows as
    // they were.
    const QByteArray bytes = efacturStore(ctx).mailed.read(name);
    if (bytes.isEmpty())
        return {MailResult::NoFile};

    const QString address = parseMailAddress(listing->mail).address;
    // The listed text goes back instead of an address, so that the caller can show what the
    // authority has.
    if (address.isEmpty())
        return {MailResult::UnusableAddress, trimBlanks(listing->mail)};
    if (isHeld(turn, address))
        return {MailResult::AddressHeld, address};
    // The customer's rows also take the address, which the supplier's do not.
    const QString customer =
        recordListing(ctx, customers, taxId, {DEUDOR::DeudFAElec(listing->since), DEUDOR::ClieMail2(address)});
    ctx.op.status("El Demonio está enviando Sobre al Cliente " + customer);
    const MailMessage message{.to = {address, trimBlanks(customer)},
                              .subject = name,
                              .body = "Envío de Sobre con CFE " + name,
                              .attachments = {{name, bytes}}};
    const MailResult result = sendFromCompany(ctx, message, SecondLogin::No, turn);
    ctx.op.status({});
    return {result, address};
}

MailOutcome mailSupplier(Context& ctx, const QString& taxId, const QString& path, const MailTurn& turn)
{
    const auto listing = askAboutIssuer(ctx, taxId);
    if (const auto obstacle = obstacleIn(listing, ctx.clock.today()))
        return {*obstacle};
    const QString address = parseMailAddress(listing->mail).address;
    if (address.isEmpty())
        return {MailResult::UnusableAddress, trimBlanks(listing->mail)};
    if (isHeld(turn, address))
        return {MailResult::AddressHeld, address};

    // Recorded before the file is read, unlike for a customer: an unreadable file still leaves the
    // supplier's rows updated.
    const QString supplier = recordListing(ctx, suppliers, taxId, {ACREED::ProvFAElec(listing->since)});
    const auto bytes = readFile(path);
    if (!bytes)
        return {MailResult::Failed};
    ctx.op.status("El Demonio está enviando Acknowledgement al Proveedor " + supplier);
    // Subject and body carry the path as it was given, the attachment only the file's own name.
    const MailMessage message{.to = {address, trimBlanks(supplier)},
                              .subject = path,
                              .body = "Acknowledgement de Sobre " + path,
                              .attachments = {{QFileInfo(realPath(path)).fileName(), *bytes}}};
    const MailResult result = sendFromCompany(ctx, message, SecondLogin::WithWholeAddress, turn);
    ctx.op.status({});
    return {result, address};
}

} // namespace

MailOutcome pdaemdgi5(Context& ctx, const QString& taxId, const QString& name, const MailTurn& turn)
{
    const MailOutcome result = mailCustomer(ctx, taxId, name, turn);
    // Also ends the transaction on the paths that return before `recordListing` commits.
    ctx.db.commit();
    return result;
}

MailOutcome pdaemdgi7(Context& ctx, const QString& taxId, const QString& path, const MailTurn& turn)
{
    const MailOutcome result = mailSupplier(ctx, taxId, path, turn);
    ctx.db.commit();
    return result;
}

} // namespace telvoran
