#include "einvoice/xml/xsdt.h"
#include "library/xml_text.h"
#include "platform/values/text.h"

// The signing step digests this text as it stands, so it must be its own canonical form: no
// self-closing tags, attributes in double quotes, and only "&", "<" and ">" escaped.

namespace telvoran {

namespace {

using Form = SdtRow::Form;

QString attribute(QLatin1String name, const QString& value)
{
    return u' ' + name + "=\"" + value.toHtmlEscaped() + u'"';
}

// The whole document grows in one text, or a line would be copied once for each element around it.

void appendEndTag(QString& xml, const auto& name)
{
    xml.append(QLatin1String("</")).append(name).append(QLatin1String(">\n"));
}

void appendElement(QString& xml, QLatin1String name, const QString& content)
{
    xml.append(u'<').append(name).append(u'>').append(content);
    appendEndTag(xml, name);
}

void append(QString& xml, const SdtRow& row, const QString* text)
{
    if (!isBlank(*text))
        appendElement(xml, row.element, escapeXml(*text));
}

void append(QString& xml, const SdtRow& row, const Decimal* number)
{
    if (!number->isZero() || row.form == Form::Required)
        appendElement(xml, row.element, number->toString());
}

void append(QString& xml, const SdtRow& /*row*/, const xsdt* nested)
{
    if (!nested->esNulo())
        nested->appendTo(xml);
}

void append(QString& xml, const SdtRow& row, const SdtItems* items)
{
    if (row.form == Form::Wrapped && !items->esNulo())
        appendElement(xml, row.element, items->toString());
    else
        items->appendTo(xml);
}

void append(QString& xml, const SdtRow& row, const QStringList* texts)
{
    for (const QString& text : *texts)
        append(xml, row, &text);
}

} // namespace

void xsdt::appendTo(QString& xml, const QString& moreAttributes) const
{
    const std::vector<SdtRow> members = viewRows();
    xml.append(u'<').append(_xmlname);
    for (const SdtRow& row : members) {
        if (row.form == Form::Attribute)
            xml += attribute(row.element, *std::get<QString*>(row.member));
    }
    xml.append(moreAttributes).append(u'>');
    for (const SdtRow& row : members) {
        if (row.form != Form::Attribute && row.form != Form::ReadOnly)
            std::visit([&](const auto* member) { append(xml, row, member); }, row.member);
    }
    appendEndTag(xml, _xmlname);
}

QString xsdt::toString() const
{
    QString xml;
    appendTo(xml);
    return xml;
}

QString xsdt::toXml() const
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    appendTo(xml, attribute(QLatin1String("xmlns"), _xmlnspace()));
    xml.chop(1);
    return xml;
}

void SdtItems::appendTo(QString& xml) const
{
    for (const xsdt* item : items())
        item->appendTo(xml);
}

QString SdtItems::toString() const
{
    QString xml;
    appendTo(xml);
    return xml;
}

} // namespace telvoran
