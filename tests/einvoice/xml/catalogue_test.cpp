/*
 * Loads the schemas into a map from declaration name to child elements, then walks an object and
 * its schema declaration side by side, recursing through nested structures and lists. Differences
 * gather in a set, so one met on several paths counts once, and the test compares that set with
 * the intended ones. The schemas must be loaded before the walk and must outlive the Comparison,
 * which holds a reference to them.
 */
#include "einvoice/xml/types.h"
#include "support/fixture.h"

#include <QFile>
#include <QXmlStreamReader>

#include <map>
#include <set>

// The catalogue is compared with the authority's schemas, element by element.

namespace telvoran {
namespace {

struct Declaration {
    QString name{};
    QString type{}; ///< of an element that does not declare its children in place
    bool required = false;
    std::vector<Declaration> children{};
};

class Schemas {
public:
    void load(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        QXmlStreamReader xml(&file);
        xml.readNextStartElement();
        while (xml.readNextStartElement()) {
            const auto attributes = xml.attributes();
            // Types and elements share this map; a name that a later file declares again replaces
            // the earlier entry.
            m_named[attributes.value("name").toString()] = readChildren(xml);
        }
    }

    [[nodiscard]] std::vector<Declaration> childrenOf(const Declaration& element) const
    {
        // Top-level declarations without a name land under the empty key, hence the test for an
        // empty type. A type that was not loaded, such as string, falls back to the children
        // declared in place.
        const auto named = m_named.find(element.type);
        return element.type.isEmpty() || named == m_named.end() ? element.children : named->second;
    }

private:
    // Reads to the end tag of the current element. Anything but an element, such as complexType or
    // sequence, passes its contents up, so an element holding complexType, sequence, B and C gets
    // B and C as direct children, in order.
    static std::vector<Declaration> readChildren(QXmlStreamReader& xml)
    {
        std::vector<Declaration> found;
        while (xml.readNextStartElement()) {
            const auto attributes = xml.attributes();
            const bool isElement = xml.name() == u"element";
            auto inside = readChildren(xml);
            if (!isElement) {
                found.insert(found.end(), inside.begin(), inside.end());
                continue;
            }
            // Drops the prefix, as m_named is keyed by bare names. An absent attribute gives empty
            // text, so name and ref can be joined, and an element without minOccurs counts as
            // required.
            const auto local = [&](const char* name) { return attributes.value(name).toString().section(u':', -1); };
            found.push_back({local("name") + local("ref"), local("type"), local("minOccurs") != u'0', inside});
        }
        return found;
    }

    std::map<QString, std::vector<Declaration>> m_named;
};

/// Collects "Owner/Element: what differs".
class Comparison {
public:
    explicit Comparison(const Schemas& schemas) : m_schemas(schemas) {}

    void compare(xsdt& object, const Declaration& element)
    {
        const auto declared = m_schemas.childrenOf(element);
        if (declared.empty())
            return; // open content, or of a W3C schema
        auto next = declared.begin();
        for (const SdtRow& row : object.rows()) {
            if (row.form == SdtRow::Form::Attribute)
                continue;
            // The search starts after the last match, so it checks the order too: with A, B, C
            // declared and rows A, C, B, the match of C moves next to the end and B is reported as
            // unknown.
            const auto match = std::find_if(next, declared.end(), [&](auto& each) { return each.name == row.element; });
            if (match == declared.end()) {
                differences.insert(element.name + u'/' + row.element + ": unknown");
                continue;
            }
            next = match + 1;
            compareMember(row, *match, element.name);
        }
        for (const Declaration& each : declared) {
            const auto rows = object.rows();
            if (each.required && each.name != u"Signature"
                && std::ranges::count(rows, each.name, &SdtRow::element) == 0)
                differences.insert(element.name + u'/' + each.name + ": missing");
        }
    }

    std::set<QString> differences;

private:
    void compareMember(const SdtRow& row, const Declaration& element, const QString& owner)
    {
        // Only Decimal members are compared on this point; the suffix tells what the schema says,
        // not the catalogue.
        if (std::holds_alternative<Decimal*>(row.member) && element.required != (row.form == SdtRow::Form::Required))
            differences.insert(owner + u'/' + element.name + (element.required ? ": required" : ": optional"));
        if (auto* const* nested = std::get_if<xsdt*>(&row.member))
            compare(**nested, element);
        if (auto* const* items = std::get_if<SdtItems*>(&row.member)) {
            // A wrapped list has an element around its items, so the item is the first child
            // declared in it; otherwise the declaration is that of the item. at(0) throws if a
            // wrapper declares no child.
            const Declaration item = row.form == SdtRow::Form::Wrapped ? m_schemas.childrenOf(element).at(0) : element;
            if (item.name != (*items)->_xmlname)
                differences.insert(element.name + u'/' + item.name + ": renamed");
            // The list may be empty, so an item is added to have one to walk.
            compare((*items)->addEmpty(), item);
        }
    }

    const Schemas& m_schemas;
};

TEST(XmlCatalogue, SpellsOrdersAndRequiresElementsAsTheSchemasDo)
{
    const QString folder = qEnvironmentVariable("DGI_SCHEMA_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "DGI_SCHEMA_DIR is not set";
    Schemas schemas;
    for (const char* file : {"DGITypes", "CFEType", "CFE_Empresas_Type", "EnvioCFE", "EnvioCFE_entreEmpresas",
                             "ACKSobre", "ACKCFE_Partes", "ReporteDiarioCFE"})
        schemas.load(folder + u'/' + file + ".xsd");

    Comparison comparison(schemas);
    // The root is a copy, since the walk adds items to it. Its declaration has a type name and no
    // children, so childrenOf has to find that name among the loaded ones.
    const auto compare = [&](auto root, const char* type) { comparison.compare(root, {root._xmlname, type}); };
    compare(dgi_EnvioCFE(), "EnvioCFE");
    compare(EnvioCFE_entreEmpresas(), "EnvioCFE_entreEmpresas");
    compare(dgiACKSobredefType(), "ACKSobredefType");
    compare(dgiACKCFEdefType(), "ACKCFEdefType");
    compare(ReporteDefType(), "ReporteDefType");

    const std::set<QString> intended{
        // Of other releases of the schemas; never set.
        "IdDoc/NroInterno: unknown", "IdDoc/ModVenta: unknown", "IdDoc/SecProf: unknown", "Item/NCM: unknown",
        // Summaries that nothing fills.
        "Reporte/Rsmn_Tck_CtaAj_Cont_Nota_Credi: unknown", "Reporte/Rsmn_Tck_CtaAj_Cont_Nota_Debit: unknown",
        "Reporte/Rsmn_Fac_CtaAj_Cont_Nota_Credi: unknown", "Reporte/Rsmn_Fac_CtaAj_Cont_Nota_Debit: unknown",
        // One type for summaries that the schema tells apart.
        "RsmnData/CantDocsUtil: required", "RsmnData/CantDocsUtil: unknown", "RsmnData/CantCFCEmi: required",
        "RsmnData/CantCFCEmi: unknown", "RsmnData/CantDocsMay_topeUI: unknown", "RsmnData/CantDocsAnulados: unknown",
        "RsmnData/CantDocsEmi: unknown", "RsmnData/RngDocsUtil: unknown", "RsmnData/RngDocsAnulados: unknown",
        "Montos/Mnts_Rem_Exp_Item: renamed", "Mnts_FExp_Item/TotMntExpyAsim: optional"};
    // Equality works both ways: a new difference fails the test, and so does an intended one that
    // no longer occurs.
    EXPECT_THAT(comparison.differences, testing::ContainerEq(intended));
}

} // namespace
} // namespace telvoran
