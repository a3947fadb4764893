/*
 * Mails one stored event instance to one user. The recipient's address and the company's mail data
 * are checked first, and only then is the instance read, put into a message and sent. The way it
 * ended goes back as a `NoticeResult`, which the caller can put into words.
 */
#include "daemon/event_notice.h"

#include "installation/audit.h"
#include "installation/company.h"
#include "installation/mail_account.h"
#include "platform/os/files.h"
#include "platform/values/text.h"
#include "tables/events.h"
#include "tables/installation.h"

#include <QFileInfo>

namespace telvoran {

namespace {

/// An instance that is missing still gets its notice, with empty fields.
Row readInstance(Context& ctx, const QString& eventCode, int number)
{
    // The user is joined loosely: an instance whose user is not in USUARI is still found, only
    // without a name.
    return ctx.db.first("SELECT E.EvenNom, U.UsuaNom, I.InstUsua, I.InstTStamp, I.InstWkst, I.InstAsoTip,"
                        " I.InstAsoNro, I.InstAsoCue, I.InstAdjunt, I.InstMemo"
                        " FROM INSTAN I JOIN EVENTOS E ON E.EvenCod = I.EvenCod"
                        " LEFT OUTER JOIN USUARI U ON U.UsuaCod = I.InstUsua"
                        " WHERE I.EvenCod = ? AND I.InstNro = ?",
                        {INSTAN::EvenCod(eventCode), number});
}

QStringList describe(const QString& company, const Row& instance)
{
    // A stamp that is empty leaves the text after "Ocurrido" blank instead of formatting a date
    // that is not there.
    const DateTime stamp = instance[INSTAN::InstTStamp];
    return {
        company,
        {},
        "Notificación de Evento ",
        {},
        "Tipo de Evento: " + instance[EVENTOS::EvenNom],
        {},
        "Ocurrido " + (stamp.isEmpty() ? QString() : stamp.toLongText()),
        "Usuario " + formatNumber(instance[INSTAN::InstUsua], 3) + " " + instance[USUARI::UsuaNom],
        "Puesto " + instance[INSTAN::InstWkst],
        "Comprobante Asociado " + instance[INSTAN::InstAsoTip] + formatNumber(instance[INSTAN::InstAsoNro], 8)
            + formatNumber(instance[INSTAN::InstAsoCue], 10),
        {},
    };
}

MailMessage composeNotice(Context& ctx, const Row& recipient, const Row& instance)
{
    MailMessage notice{
        .from = {.name = "Notificación de Eventos ZOV"},
        .to = {trimBlanks(recipient[USUARI::UsuaeMail]), trimBlanks(recipient[USUARI::UsuaNom])},
        .subject = trimBlanks(instance[EVENTOS::EvenNom]),
    };
    QStringList lines = describe(pgetnemp(ctx), instance);
    if (const QString memo = trimBlanks(instance[INSTAN::InstMemo]); !memo.isEmpty())
        lines << "Adenda: " << memo;
    const QString path = trimBlanks(instance[INSTAN::InstAdjunt]);
    // An attachment is named in the text only when its file could be read. With no path, or a file
    // that cannot be read, the notice goes out without the line and without the file.
    if (const auto bytes = path.isEmpty() ? std::nullopt : readFile(path)) {
        lines << "Archivo Adjunto: " << path;
        notice.attachments.push_back({QFileInfo(realPath(path)).fileName(), *bytes});
    }
    notice.body = trimBlanks(lines.join(u'\r') + u'\r');
    return notice;
}

} // namespace

NoticeResult pkwysendevent(Context& ctx, const QString& eventCode, int instance, int user,
                           std::optional<MailDeadline> deadline)
{
    const Row recipient = ctx.db.find({USUARI::UsuaCod(user)}, {USUARI::UsuaeMail, USUARI::UsuaNom});
    // The recipient is looked at before the company, so when both lack their data the answer is
    // `NoRecipient`. `notifySubscribers` passes over users without an address before it gets here.
    if (isBlank(recipient[USUARI::UsuaeMail]))
        return NoticeResult::NoRecipient;
    const Row company = ctx.db.find({EMPRES::Cod_empres(ownCompany)}, {EMPRES::Email_empr, EMPRES::EmprWeb});
    if (isBlank(company[EMPRES::Email_empr]) || isBlank(company[EMPRES::EmprWeb]))
        return NoticeResult::NoSender;

    // Stands when `companyMailAccount` gives no account for the company's address; an attempt to
    // send replaces it.
    NoticeResult result = NoticeResult::BadSenderAddress;
    if (const auto account = companyMailAccount(ctx, company[EMPRES::Email_empr])) {
        const MailMessage notice = composeNotice(ctx, recipient, readInstance(ctx, eventCode, instance));
        const Delivery delivery = sendMail(ctx, *account, notice, SecondLogin::WithWholeAddress, deadline);
        // The failure's own line names the user; this one says why, and to which address.
        if (delivery == Delivery::Unanswered || delivery == Delivery::Stalled || delivery == Delivery::RecipientStalled)
            auditOnceADay(ctx, erpDaemonUser, "Aviso sin respuesta del correo: " + notice.to.address);
        // Whatever kept the mail from being sent, the caller sees the one value `SessionFailed`;
        // the finer reason stays in `delivery`.
        result = delivery == Delivery::Sent ? NoticeResult::Sent : NoticeResult::SessionFailed;
    }
    ctx.op.status({});
    return result;
}

} // namespace telvoran
