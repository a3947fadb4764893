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
    xml.append(u"</").append(name).append(u">\n");
}

void appendElement(QString& xml, QLatin1String name, const QString& content)
{
    xml.append(u'<').append(name).append(u'>').append(content);
    appendEndTag(xml, name);
}

// Each `append` says whether its member holds a value, as `esNulo` judges it, so that an element is judged
// by the one walk that writes it: an element found empty is taken back out of the text.

bool append(QString& xml, const SdtRow& row, const QString* text)
{
    if (isBlank(*text))
        return false;
    xml.append(u'<').append(row.element).append(u'>');
    appendEscapedXml(xml, *text);
    appendEndTag(xml, row.element);
    return true;
}

bool append(QString& xml, const SdtRow& row, const Decimal* number)
{
    const bool isZero = number->isZero();
    if (!isZero || row.form == Form::Required)
        appendElement(xml, row.element, number->toString());
    return !isZero;
}

bool append(QString& xml, const SdtRow& /*row*/, const xsdt* nested)
{
    return nested->appendUnlessEmpty(xml);
}

bool append(QString& xml, const SdtRow& row, const SdtItems* items)
{
    if (items->esNulo())
        return false;
    if (row.form == Form::Wrapped)
        xml.append(u'<').append(row.element).append(u'>');
    items->appendTo(xml);
    if (row.form == Form::Wrapped)
        appendEndTag(xml, row.element);
    return true;
}

bool append(QString& xml, const SdtRow& row, const QStringList* texts)
{
    for (const QString& text : *texts)
        append(xml, row, &text);
    return !texts->isEmpty();
}

} // namespace

void xsdt::appendTo(QString& xml, const QString& moreAttributes) const
{
    appendJudged(xml, moreAttributes, true);
}

bool xsdt::appendUnlessEmpty(QString& xml) const
{
    return appendJudged(xml, {}, false);
}

bool xsdt::appendJudged(QString& xml, const QString& moreAttributes, bool evenIfEmpty) const
{
    const qsizetype start = xml.size();
    const std::vector<SdtRow> members = viewRows();
    bool holdsValue = false;
    xml.append(u'<').append(_xmlname);
    for (const SdtRow& row : members) {
        if (row.form == Form::Attribute) {
            const QString& value = *std::get<QString*>(row.member);
            holdsValue = holdsValue || !isBlank(value);
            xml += attribute(row.element, value);
        }
    }
    xml.append(moreAttributes).append(u'>');
    for (const SdtRow& row : members) {
        if (row.form == Form::ReadOnly)
            holdsValue = holdsValue || !isBlank(*std::get<QString*>(row.member));
        else if (row.form != Form::Attribute)
            holdsValue =
                std::visit([&](const auto* member) { return append(xml, row, member); }, row.member) || holdsValue;
    }
    if (!holdsValue && !evenIfEmpty) {
        xml.truncate(start);
        return false;
    }
    appendEndTag(xml, _xmlname);
    return holdsValue;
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
