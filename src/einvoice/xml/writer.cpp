#include "einvoice/xml/xsdt.h"
#include "library/xml_text.h"
#include "platform/values/text.h"

#include <QStringBuilder>

// The signing step digests this text as it stands, so it must be its own canonical form: no
// self-closing tags, attributes in double quotes, and only "&", "<" and ">" escaped.

namespace telvoran {

namespace {

using Form = SdtRow::Form;

// The whole document grows in one text, or a line would be copied once for each element around it. Each tag
// is appended whole, as one builder expression, since every separate append costs a call and a capacity check.

void appendAttribute(QString& xml, QLatin1String name, const QString& value)
{
    xml += u' ' % name % u"=\"" % value.toHtmlEscaped() % u'"';
}

void appendEndTag(QString& xml, const auto& name)
{
    xml += u"</" % name % u">\n";
}

void append(QString& xml, const SdtRow& row, const QString* text)
{
    if (isBlank(*text))
        return;
    xml += u'<' % row.element % u'>';
    appendEscapedXml(xml, *text);
    appendEndTag(xml, row.element);
}

void append(QString& xml, const SdtRow& row, const Decimal* number)
{
    if (row.form == Form::Required || !number->isZero())
        xml += u'<' % row.element % u'>' % number->toString() % u"</" % row.element % u">\n";
}

void append(QString& xml, const SdtRow& /*row*/, const xsdt* nested)
{
    nested->appendUnlessEmpty(xml);
}

void append(QString& xml, const SdtRow& row, const SdtItems* items)
{
    if (items->esNulo())
        return;
    if (row.form == Form::Wrapped)
        xml += u'<' % row.element % u'>';
    items->appendTo(xml);
    if (row.form == Form::Wrapped)
        appendEndTag(xml, row.element);
}

void append(QString& xml, const SdtRow& row, const QStringList* texts)
{
    for (const QString& text : *texts)
        append(xml, row, &text);
}

} // namespace

void xsdt::appendTo(QString& xml, const QString& moreAttributes) const
{
    appendElement(xml, viewRows(), moreAttributes);
}

void xsdt::appendElement(QString& xml, const SdtRows& members, const QString& moreAttributes) const
{
    xml += u'<' % _xmlname;
    for (const SdtRow& row : members) {
        if (row.form == Form::Attribute)
            appendAttribute(xml, row.element, *std::get<QString*>(row.member));
    }
    xml += moreAttributes % u'>';
    for (const SdtRow& row : members) {
        if (row.form != Form::Attribute && row.form != Form::ReadOnly)
            std::visit([&](const auto* member) { append(xml, row, member); }, row.member);
    }
    appendEndTag(xml, _xmlname);
}

// Judging first costs less than writing an empty element and taking it back out: the judgement stops at the
// first value, and most of a CFE's kinds and their parts are empty.
bool xsdt::appendUnlessEmpty(QString& xml) const
{
    const SdtRows members = viewRows();
    if (areEmpty(members))
        return false;
    appendElement(xml, members, {});
    return true;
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
    QString declaration;
    appendAttribute(declaration, QLatin1String("xmlns"), _xmlnspace());
    appendTo(xml, declaration);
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
