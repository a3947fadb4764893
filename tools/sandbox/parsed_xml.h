#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace telvoran::sandbox {

/// An element of a document read by a real parser, found by local names. It keeps its document alive.
/// An element that was not found is false, and all that is asked of it comes back empty.
class ParsedXml {
public:
    ParsedXml() = default;

    /// The root element; false when the text is not well-formed.
    static ParsedXml parse(const QByteArray& xml);
    static ParsedXml parse(const QString& xml) { return parse(xml.toUtf8()); }

    explicit operator bool() const { return m_node != nullptr; }
    QString name() const;
    QString namespaceUri() const;
    /// The character data, that of the elements inside included.
    QString text() const;
    /// The character data of the first element of that name inside.
    QString text(const char* name) const { return find(name).text(); }
    /// The first element of that name inside, at any depth.
    ParsedXml find(const char* name) const;
    /// Every element of that name inside, at any depth.
    std::vector<ParsedXml> all(const char* name) const;
    std::vector<ParsedXml> children() const;
    /// A copy of the element as the root of a document of its own.
    ParsedXml cutOut() const;
    _xmlNode* node() const { return m_node; }

private:
    static ParsedXml rootOf(_xmlDoc* document);
    ParsedXml at(_xmlNode* node) const;

    std::shared_ptr<_xmlDoc> m_document;
    _xmlNode* m_node = nullptr;
};

} // namespace telvoran::sandbox
