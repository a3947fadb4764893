#include "einvoice/xml/xsdt.h"
#include "platform/os/files.h"
#include "platform/values/text.h"

#include <libxml/parser.h>

#include <limits>
#include <memory>

// Anybody can mail us the files that are read here.

namespace telvoran {

namespace {

/// No network, no DTD and no entity substitution; libxml2's limits on depth and size stay on.
constexpr int parserOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

/// Characters. No `Decimal` holds more digits.
constexpr int longestNumber = 34;

// A tag of 13 bytes can cost 20 kB of memory, and the parser's time grows with the square of an
// element's attributes. A file that exhausted either would do so again after every restart.
constexpr qsizetype mostTags = 1'000'000;
constexpr int mostAttributes = 5'000;
constexpr unsigned long mostChildrenOfRoot = 999;

/// Counts at least the attributes of the richest element: no "<" stands among them, and each has a quote after its "=".
bool hasTooManyAttributes(const QByteArray& bytes)
{
    int attributes = 0;
    char previous = 0;
    for (const char byte : bytes) {
        if (byte == '<')
            attributes = 0;
        else if (previous == '=' && (byte == '"' || byte == '\'') && ++attributes > mostAttributes)
            return true;
        if (static_cast<unsigned char>(byte) > ' ')
            previous = byte;
    }
    return false;
}

const char* characters(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text); // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

/// A prefix that the file never declares stays in the parser's name.
QLatin1String localName(const xmlNode& element)
{
    const QLatin1String name(characters(element.name));
    return name.mid(name.indexOf(u':') + 1);
}

std::vector<const xmlNode*> childElements(const xmlNode& element)
{
    std::vector<const xmlNode*> children;
    for (const xmlNode* child = element.children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            children.push_back(child);
    }
    return children;
}

/// The text of these siblings and all below them. An entity that the file defines gives none.
QString textOf(const xmlNode* first)
{
    QString text;
    for (const xmlNode* node = first; node != nullptr; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            text += textOf(node->children);
        else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            text += QString::fromUtf8(characters(node->content)).removeIf([](QChar c) { return c.unicode() > 255; });
    }
    return text;
}

QString attributeOf(const xmlNode& element, QLatin1String name)
{
    for (const xmlAttr* attribute = element.properties; attribute != nullptr; attribute = attribute->next) {
        if (name == QLatin1String(characters(attribute->name)))
            return textOf(attribute->children);
    }
    return {};
}

void read(const xmlNode& element, const SdtRow& /*row*/, QString* text)
{
    if (const QString content = textOf(element.children); !isBlank(content))
        *text = content;
}

void read(const xmlNode& element, const SdtRow& /*row*/, Decimal* number)
{
    // The schemas allow line ends and tabs around a number.
    const QString content = textOf(element.children).trimmed();
    const Decimal largest = 999'999'999'999'999'999;
    if (!content.isEmpty())
        *number = std::clamp(leadingNumber(content.left(longestNumber)), -largest, largest);
}

void read(const xmlNode& element, const SdtRow& /*row*/, xsdt* nested)
{
    nested->FromNode(element);
}

void read(const xmlNode& element, const SdtRow& row, SdtItems* items)
{
    if (row.form != SdtRow::Form::Wrapped) {
        items->addEmpty().FromNode(element);
        return;
    }
    for (const xmlNode* item : childElements(element)) {
        if (localName(*item) == items->_xmlname)
            items->addEmpty().FromNode(*item);
    }
}

void read(const xmlNode& element, const SdtRow& /*row*/, QStringList* texts)
{
    texts->append(textOf(element.children));
}

} // namespace

void xsdt::FromNode(const xmlNode& element)
{
    const auto members = rows();
    for (const SdtRow& row : members) {
        if (row.form == SdtRow::Form::Attribute)
            *std::get<QString*>(row.member) = attributeOf(element, row.element);
    }
    for (const xmlNode* child : childElements(element)) {
        const auto row = std::ranges::find(members, localName(*child), &SdtRow::element);
        if (row != members.end() && row->form != SdtRow::Form::Attribute)
            std::visit([&](auto* member) { read(*child, *row, member); }, row->member);
    }
}

XmlRead xsdt::fromBytes(const QByteArray& bytes)
{
    if (bytes.size() > std::numeric_limits<int>::max() || bytes.count('<') > mostTags || hasTooManyAttributes(bytes))
        return XmlRead::Malformed;
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr, parserOptions), xmlFreeDoc);
    xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (root == nullptr || xmlChildElementCount(root) > mostChildrenOfRoot)
        return XmlRead::Malformed;
    FromNode(*root);
    return XmlRead::Done;
}

XmlRead xsdt::FromXml(const QString& path)
{
    const auto bytes = readFile(path);
    return bytes ? fromBytes(*bytes) : XmlRead::NoFile;
}

} // namespace telvoran
