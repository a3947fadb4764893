/*
 * Compares opening the product selection panel over 200,000 products with opening it over 200, and
 * reports the search whose ratio is worst. Each catalogue fills a site of its own up to the exact
 * number of products, then opens panels on the one context that it entered. The three searches are
 * timed one after another, and each leaves a remark with its times.
 */
#include "bench/benchmarks.h"
#include "bench/site.h"
#include "forms/panel/selection_panel.h"
#include "panels/products.h"
#include "tables/products.h"

namespace telvoran::bench {

namespace {

constexpr int manyProducts = 200'000;
constexpr int fewProducts = 200;

/// One of the panel's lists, with arguments under which 200 products fill its first page.
struct Search {
    const char* name;
    ProductSearch list;
    Arguments arguments;
};

std::vector<Search> searches()
{
    const Value zero = Decimal(0);
    const Value blank = QString();
    return {
        {"by code", ProductSearch::ByCode, {zero, blank, blank, blank, zero}},
        {"by alternative code", ProductSearch::ByAlternative, {zero, QString("7730002"), blank, blank, zero}},
        {"by supplier", ProductSearch::BySupplier, {zero, Decimal(502), blank, blank, zero}},
    };
}

class Catalogue {
public:
    Catalogue(Dialect dialect, int products) : m_site(dialect), m_ctx(m_site.enter())
    {
        m_ctx.forms = &m_forms;
        // The copies' alternative codes run no higher than 7730002200000, so they all keep the
        // prefix that the search asks for. Suppliers go round 501, 502 and 503, which leaves about
        // a third of the products, some 66 of 200, to the search for 502.
        copyRows(m_ctx.db, PRODUC::table, "Cod_prod = (SELECT MAX(Cod_prod) FROM PRODUC)",
                 products - m_site.count("PRODUC"),
                 {{PRODUC::Cod_prod, "Cod_prod + n"},
                  {PRODUC::ProdCodAlt, "CAST(7730002000000 + n AS TEXT)"},
                  {PRODUC::DSTK_PROVE, "501 + n % 3"},
                  {PRODUC::Cod_famili, "1 + n % 2"}});
        ensure(m_site.count("PRODUC") == products, "the products are there");
    }

    /// Without its window, whose painting would cost both sides the same and so flatter the ratio.
    void open(const Search& search)
    {
        Arguments arguments = search.arguments;
        const SelectionPanel panel(m_ctx, productList(search.list, m_ctx, arguments), arguments);
        // Both sides must load the same number of rows, or the ratio would compare loading rather
        // than finding.
        ensure(panel.list().size() == 2 * panel.definition().list.pageSize, "a page is loaded, and one ahead");
    }

private:
    Site m_site;
    Context& m_ctx;
    FormRegistry m_forms;
};

} // namespace

Finding measurePanel(Dialect dialect)
{
    Catalogue large(dialect, manyProducts);
    Catalogue small(dialect, fewProducts);

    Finding worst;
    for (const Search& search : searches()) {
        const Sides sides = compareCalls([&] { large.open(search); }, [&] { small.open(search); });
        // The first search is taken without comparing, since the ratio of empty Sides is 0/0,
        // which no number exceeds. The remark is therefore added only after this test.
        if (worst.remarks.isEmpty() || sides.ratio() > worst.sides.ratio())
            worst.sides = sides;
        worst.remarks << search.name + (u' ' + shown(sides));
    }
    return worst;
}

} // namespace telvoran::bench
