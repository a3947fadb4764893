/*
 * Wraps libxml2 trees in small values that can be copied freely. Each element holds a shared
 * pointer to its document and a bare pointer into it, so the tree is freed with the last element
 * that refers to it. Searches go through walk, and a null node passes through them as "nothing
 * found", which lets callers chain find and text without checks.
 */
#include "sandbox/parsed_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace telvoran::sandbox {

namespace {

QString textOf(const xmlChar* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

/// Hands `visit` each element of that name below the parent, in document order, until it returns false.
template <typename Visit>
bool walk(xmlNode* parent, const char* name, const Visit& visit)
{
    for (xmlNode* child = xmlFirstElementChild(parent); child; child = xmlNextElementSibling(child)) {
        // An element is visited before its descendants, which gives document order. A false from
        // `visit` ends the outer levels of the recursion too.
        if (xmlStrEqual(child->name, BAD_CAST name) && !visit(child))
            return false;
        if (!walk(child, name, visit))
            return false;
    }
    return true;
}

} // namespace

// Takes ownership of the document. A null one, from a failed parse, gives a null node and so a
// false element.
ParsedXml ParsedXml::rootOf(xmlDoc* document)
{
    ParsedXml root;
    root.m_document.reset(document, xmlFreeDoc);
    root.m_node = xmlDocGetRootElement(document);
    return root;
}

ParsedXml ParsedXml::at(xmlNode* node) const
{
    ParsedXml element = *this;
    element.m_node = node;
    return element;
}

ParsedXml ParsedXml::parse(const QByteArray& xml)
{
    // Without a recovery option malformed text yields no document, and nothing is fetched from the
    // network.
    constexpr int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    return rootOf(xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, options));
}

QString ParsedXml::name() const
{
    return m_node ? textOf(m_node->name) : QString();
}

QString ParsedXml::namespaceUri() const
{
    return m_node && m_node->ns ? textOf(m_node->ns->href) : QString();
}

QString ParsedXml::text() const
{
    xmlChar* content = xmlNodeGetContent(m_node);
    const QString text = textOf(content);
    // libxml2 allocates the content for the caller, so it is copied and then freed here.
    xmlFree(content);
    return text;
}

ParsedXml ParsedXml::find(const char* name) const
{
    xmlNode* first = nullptr;
    walk(m_node, name, [&](xmlNode* node) {
        first = node;
        return false;
    });
    return at(first);
}

std::vector<ParsedXml> ParsedXml::all(const char* name) const
{
    std::vector<ParsedXml> found;
    walk(m_node, name, [&](xmlNode* node) {
        found.push_back(at(node));
        return true;
    });
    return found;
}

std::vector<ParsedXml> ParsedXml::children() const
{
    std::vector<ParsedXml> found;
    for (xmlNode* child = xmlFirstElementChild(m_node); child; child = xmlNextElementSibling(child))
        found.push_back(at(child));
    return found;
}

// Copying into the new document brings along namespace declarations that the element uses from its
// ancestors.
ParsedXml ParsedXml::cutOut() const
{
    constexpr int withChildren = 1;
    xmlDoc* document = xmlNewDoc(BAD_CAST "1.0");
    xmlDocSetRootElement(document, xmlDocCopyNode(m_node, document, withChildren));
    return rootOf(document);
}

} // namespace telvoran::sandbox
