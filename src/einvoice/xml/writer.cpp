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

QString tagged(const QString& name, const QString& content, const QString& attributes = {})
{
    return u'<' + name + attributes + u'>' + content + "</" + name + ">\n";
}

QString written(const SdtRow& row, const QString* text)
{
    return isBlank(*text) ? QString() : tagged(row.element, escapeXml(*text));
}

QString written(const SdtRow& row, const Decimal* number)
{
    return number->isZero() && row.form != Form::Required ? QString() : tagged(row.element, number->toString());
}

QString written(const SdtRow& /*row*/, const xsdt* nested)
{
    return nested->esNulo() ? QString() : nested->toString();
}

QString written(const SdtRow& row, const SdtItems* items)
{
    return row.form == Form::Wrapped && !items->esNulo() ? tagged(row.element, items->toString()) : items->toString();
}

QString written(const SdtRow& row, const QStringList* texts)
{
    QString elements;
    for (const QString& text : *texts)
        elements += written(row, &text);
    return elements;
}

} // namespace

QString xsdt::element(const QString& moreAttributes) const
{
    QString attributes;
    QString content;
    for (const SdtRow& row : viewRows()) {
        if (row.form == Form::Attribute)
            attributes += attribute(row.element, *std::get<QString*>(row.member));
        else if (row.form != Form::ReadOnly)
            content += std::visit([&](const auto* member) { return written(row, member); }, row.member);
    }
    return tagged(_xmlname, content, attributes + moreAttributes);
}

QString xsdt::toString() const
{
    return element({});
}

QString xsdt::toXml() const
{
    const QString root = element(attribute(QLatin1String("xmlns"), _xmlnspace()));
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + root.chopped(1);
}

QString SdtItems::toString() const
{
    QString elements;
    for (const xsdt* item : items())
        elements += item->toString();
    return elements;
}

} // namespace telvoran
