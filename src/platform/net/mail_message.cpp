/*
 * Turns a message into the bytes of a MIME mail and back, through GMime. Composing sets the
 * headers, adds the content as one text part or as a multipart with attachments, and writes it all
 * with CRLF line ends. Parsing first refuses input whose address headers would nest too deeply,
 * then copies the addresses, subject, arrival and parts out of GMime's tree. Nothing returned
 * points into GMime's objects, which are released on the way out. Each public function that uses
 * GMime starts it first.
 */
#include "platform/net/mail_message.h"

#include <QUuid>

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <memory>

namespace telvoran {
namespace {

// Only for references that the caller owns. What GMime's getters lend, such as a part's content or
// a message's address list, must stay a plain pointer, or it would be released twice.
struct Unreference {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T>
using Owned = std::unique_ptr<T, Unreference>;
using OwnedDate = std::unique_ptr<GDateTime, decltype(&g_date_time_unref)>;
using OwnedText = std::unique_ptr<char, decltype(&g_free)>;

void startGmime()
{
    // A static local is initialized once, even when several threads arrive together, so later
    // calls cost nothing.
    [[maybe_unused]] static const bool started = (g_mime_init(), true);
}

Owned<GMimeStream> streamOf(const QByteArray& bytes)
{
    // GMime copies the buffer, so the stream may outlive `bytes`.
    return Owned<GMimeStream>(g_mime_stream_mem_new_with_buffer(bytes.constData(), static_cast<size_t>(bytes.size())));
}

template <typename Write>
QByteArray bytesWrittenBy(Write write)
{
    const Owned<GMimeStream> stream(g_mime_stream_mem_new());
    write(stream.get());
    const GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    // The array belongs to the stream, which is released on return, so its bytes are copied here.
    return {reinterpret_cast<const char*>(bytes->data), static_cast<qsizetype>(bytes->len)};
}

QByteArray headerText(QString text)
{
    // A line end inside a name or subject must not end the header's line. Each control character
    // becomes one blank, so "a\r\nb" gives "a", two blanks and "b".
    std::ranges::replace_if(
        text, [](QChar letter) { return letter.category() == QChar::Other_Control; }, u' ');
    return text.toUtf8();
}

void addAddress(GMimeMessage* message, GMimeAddressType field, const MailAddress& who)
{
    g_mime_message_add_mailbox(message, field, headerText(who.name).constData(), headerText(who.address).constData());
}

void setDate(GMimeMessage* message, const QDateTime& date)
{
    // This format names days and months in English whatever the workstation's locale, as mail
    // requires, and keeps the offset of the date given.
    const auto text = date.toString(Qt::RFC2822Date).toLatin1();
    g_mime_object_set_header(GMIME_OBJECT(message), "Date", text.constData(), nullptr);
}

void setUniqueId(GMimeMessage* message, const MailAddress& sender)
{
    // The random part makes the id unique; the sender's domain follows it, taken after the last
    // "@".
    const auto id = QUuid::createUuid().toString(QUuid::WithoutBraces) + u'@' + sender.address.section(u'@', -1);
    g_mime_message_set_message_id(message, headerText(id).constData());
}

void setContent(GMimePart* part, const QByteArray& bytes, GMimeContentEncoding onTheWire)
{
    // The stream holds the bytes not yet encoded, which is what the default encoding says.
    // `onTheWire` is applied only when the part is written. The wrapper and the part take
    // references of their own, so the local ones can go.
    const Owned<GMimeDataWrapper> content(
        g_mime_data_wrapper_new_with_stream(streamOf(bytes).get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, onTheWire);
}

Owned<GMimeObject> textPart(QString body)
{
    // Pairs are replaced before lone carriage returns: the other way round, "a\r\nb" would become
    // two line ends instead of one.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    GMimePart* part = g_mime_part_new_with_type("text", "plain");
    g_mime_object_set_content_type_parameter(GMIME_OBJECT(part), "charset", "utf-8");
    setContent(part, body.toUtf8(), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    return Owned<GMimeObject>(GMIME_OBJECT(part));
}

/// Never a text type, whose line ends a relay may change under a signature.
Owned<GMimeObject> attachmentPart(const MailAttachment& attachment)
{
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_filename(part, headerText(attachment.name).constData());
    setContent(part, attachment.bytes, GMIME_CONTENT_ENCODING_BASE64);
    return Owned<GMimeObject>(GMIME_OBJECT(part));
}

Owned<GMimeObject> contentOf(const MailMessage& message)
{
    if (message.attachments.empty())
        return textPart(message.body);
    // The text is added first, so that a reader meets it before the attachments. The multipart
    // keeps its own reference to each part, and the temporary owners drop theirs at once.
    GMimeMultipart* parts = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(parts, textPart(message.body).get());
    for (const auto& attachment : message.attachments)
        g_mime_multipart_add(parts, attachmentPart(attachment).get());
    return Owned<GMimeObject>(GMIME_OBJECT(parts));
}

QByteArray wireForm(GMimeObject* object)
{
    const std::unique_ptr<GMimeFormatOptions, decltype(&g_mime_format_options_free)> format(g_mime_format_options_new(),
                                                                                            g_mime_format_options_free);
    // Mail travels with CRLF line ends, while GMime would write bare line feeds by default.
    g_mime_format_options_set_newline_format(format.get(), GMIME_NEWLINE_FORMAT_DOS);
    return bytesWrittenBy([&](GMimeStream* out) { g_mime_object_write_to_stream(object, format.get(), out); });
}

bool beginsAddressHeader(QLatin1String line)
{
    // Only the beginning is compared, so "Topic:" counts as "To" as well. That merely has more
    // lines counted.
    return std::ranges::any_of(std::array{"From", "Sender", "Reply-To", "To", "Cc", "Bcc"}, [&](const char* name) {
        return line.startsWith(QLatin1String(name), Qt::CaseInsensitive);
    });
}

/// GMime recurses once for each ":" of "To: a:a:a:…" until the stack ends. It reads the headers of
/// enclosed messages too, so every line is looked at.
bool nestsAddressesTooDeeply(QLatin1String text)
{
    constexpr qsizetype mostColons = 1000;
    bool inAddresses = false;
    qsizetype colons = 0;
    for (const QLatin1String line : text.tokenize(u'\n')) {
        // A line that begins with a blank or a tab continues the header above it, so both the
        // state and the count carry over. Otherwise a long list folded over many lines would pass
        // line by line.
        if (!line.startsWith(u' ') && !line.startsWith(u'\t')) {
            inAddresses = beginsAddressHeader(line);
            colons = 0;
        }
        // The colon after the header's own name counts too: a header with 1000 colons in all
        // passes, and one with 1001 is refused.
        if (inAddresses && (colons += std::ranges::count(line, ':')) > mostColons)
            return true;
    }
    return false;
}

MailAddress firstAddress(InternetAddressList* list)
{
    if (list == nullptr || internet_address_list_length(list) == 0)
        return {};
    InternetAddress* first = internet_address_list_get_address(list, 0);
    // The first entry may be a group, which has a name and members but no address of its own; it
    // gives an empty result, as an empty list does.
    if (!INTERNET_ADDRESS_IS_MAILBOX(first))
        return {};
    return {QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(first))),
            QString::fromUtf8(internet_address_get_name(first))};
}

QDateTime arrivalOf(GMimeMessage* message)
{
    // Each relay puts its own "Received" above the earlier ones, and GMime gives the topmost, so
    // this is the last relay's time. The date follows the last semicolon. A missing header, or a
    // date that cannot be read, gives an invalid `QDateTime`.
    const QByteArray header(g_mime_object_get_header(GMIME_OBJECT(message), "Received"));
    const auto semicolon = header.lastIndexOf(';');
    if (semicolon < 0)
        return {};
    const OwnedDate date(g_mime_utils_header_decode_date(header.constData() + semicolon + 1), g_date_time_unref);
    return date ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(date.get()), Qt::UTC) : QDateTime();
}

QByteArray decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (content == nullptr)
        return {};
    // Writing the wrapper undoes the transfer encoding, so base64 comes out as the bytes of the
    // file.
    return bytesWrittenBy([&](GMimeStream* out) { g_mime_data_wrapper_write_to_stream(content, out); });
}

void readLeaf(GMimePart* part, ReceivedMail& mail)
{
    const char* name = g_mime_part_get_filename(part);
    // A name is enough to make a part an attachment, even a text. Of the unnamed texts, the first
    // that is not empty becomes the body and later ones are dropped, so a plain text followed by
    // its HTML form gives the plain one. GMime converts the text to UTF-8 from the part's charset.
    if (name != nullptr || g_mime_part_is_attachment(part) != FALSE)
        mail.attachments.push_back({QString::fromUtf8(name), decodedContent(part)});
    else if (GMIME_IS_TEXT_PART(part) && mail.body.isEmpty())
        mail.body = QString::fromUtf8(OwnedText(g_mime_text_part_get_text(GMIME_TEXT_PART(part)), g_free).get());
}

void readEnclosedMessage(GMimeMessagePart* part, ReceivedMail& mail)
{
    GMimeMessage* enclosed = g_mime_message_part_get_message(part);
    if (enclosed == nullptr)
        return;
    const char* name = g_mime_object_get_content_disposition_parameter(GMIME_OBJECT(part), "filename");
    // The enclosed mail is kept whole as one attachment; its own parts are not walked, so its text
    // cannot become the body.
    mail.attachments.push_back({QString::fromUtf8(name), wireForm(GMIME_OBJECT(enclosed))});
}

/// In the order of the text, and without recursion: the sender chooses how deep parts nest.
void readParts(GMimeObject* top, ReceivedMail& mail)
{
    // The pointers are lent by the message, which must live until the walk ends. A null top
    // matches none of the type checks and adds nothing.
    std::vector<GMimeObject*> pending{top};
    while (!pending.empty()) {
        GMimeObject* part = pending.back();
        pending.pop_back();
        if (GMIME_IS_MULTIPART(part)) {
            // The last child is pushed first, since the stack gives back the latest: of text and
            // picture, the picture goes in first and the text comes out first.
            for (int index = g_mime_multipart_get_count(GMIME_MULTIPART(part)) - 1; index >= 0; --index)
                pending.push_back(g_mime_multipart_get_part(GMIME_MULTIPART(part), index));
        } else if (GMIME_IS_MESSAGE_PART(part)) {
            readEnclosedMessage(GMIME_MESSAGE_PART(part), mail);
        } else if (GMIME_IS_PART(part)) {
            readLeaf(GMIME_PART(part), mail);
        }
    }
}

} // namespace

QByteArray composeMail(const MailMessage& message, const QDateTime& date)
{
    startGmime();
    const Owned<GMimeMessage> mime(g_mime_message_new(FALSE));
    addAddress(mime.get(), GMIME_ADDRESS_TYPE_FROM, message.from);
    addAddress(mime.get(), GMIME_ADDRESS_TYPE_TO, message.to);
    g_mime_message_set_subject(mime.get(), headerText(message.subject).constData(), "utf-8");
    setDate(mime.get(), date);
    setUniqueId(mime.get(), message.from);
    g_mime_message_set_mime_part(mime.get(), contentOf(message).get());
    return wireForm(GMIME_OBJECT(mime.get()));
}

bool fitsInCommand(const QString& address)
{
    // In an SMTP command the address stands between "<" and ">", so neither these nor blanks may
    // occur in it. Characters outside the basic plane are refused too, since neither half of a
    // surrogate pair is printable.
    return !address.isEmpty() && std::ranges::none_of(address, [](QChar letter) {
        return !letter.isPrint() || letter.isSpace() || letter == u'<' || letter == u'>';
    });
}

MailAddress parseMailAddress(const QString& text)
{
    // A header's line holds no more than this.
    constexpr qsizetype longest = 998;
    // The length is measured in UTF-8 bytes, so accented letters count for more than one. This
    // limit also bounds how deep the parser can recurse.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > longest || nestsAddressesTooDeeply(QLatin1String(bytes.constData(), bytes.size())))
        return {};
    startGmime();
    const Owned<InternetAddressList> list(internet_address_list_parse(nullptr, bytes.constData()));
    // Two addresses are refused rather than cut to the first. A lone group passes here, but comes
    // back empty from `firstAddress` and fails the check below.
    if (!list || internet_address_list_length(list.get()) != 1)
        return {};
    MailAddress address = firstAddress(list.get());
    return fitsInCommand(address.address) && address.address.contains(u'@') ? address : MailAddress();
}

ReceivedMail parseMail(const QByteArray& bytes)
{
    // This must come before the parser sees the bytes. A refused mail and one that cannot be
    // parsed both give an empty `ReceivedMail`.
    if (nestsAddressesTooDeeply(QLatin1String(bytes.constData(), bytes.size())))
        return {};
    startGmime();
    const Owned<GMimeParser> parser(g_mime_parser_new_with_stream(streamOf(bytes).get()));
    const Owned<GMimeMessage> mime(g_mime_parser_construct_message(parser.get(), nullptr));
    ReceivedMail mail;
    if (!mime)
        return mail;
    mail.from = firstAddress(g_mime_message_get_from(mime.get()));
    mail.to = firstAddress(g_mime_message_get_to(mime.get()));
    mail.subject = QString::fromUtf8(g_mime_message_get_subject(mime.get()));
    mail.arrival = arrivalOf(mime.get());
    readParts(g_mime_message_get_mime_part(mime.get()), mail);
    return mail;
}

} // namespace telvoran
