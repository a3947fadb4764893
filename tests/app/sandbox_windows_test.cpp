#include "app/all_forms.h"
#include "prices/suppliers.h"
#include "sandbox/seed.h"
#include "support/forms/form_fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

// Every window that open-screen lists, opened on the invented company as an operator opens it: it fits
// a laptop's screen with its frame, shows its headings and labels whole, and is tabbed through its
// fields without a box about the company's own data.

namespace telvoran {
namespace {

/// A laptop's 1366 × 768, less a taskbar.
constexpr QSize laptop{1366, 700};
/// A frame as the desktop draws it at its usual scale: a title bar and a border of one pixel.
constexpr int titleBar = 31;
constexpr int border = 1;
/// More than any window has fields, so that Tab comes round to where it began.
constexpr int tabs = 60;

/// What an operator sees of a window.
struct Look {
    /// Empty when no window showed, as for a screen that the system does not have.
    QSize framed;
    /// The texts that their labels and headings cut.
    QStringList cut;
};

/// The texts of labels, headings and page tabs that have less room than their font needs.
QStringList cutTexts(const QWidget* window)
{
    QStringList cut;
    const auto fits = [](const QWidget& widget, const QString& text, int room) {
        return text.isEmpty() || widget.fontMetrics().horizontalAdvance(text) <= room;
    };
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window) && !label->wordWrap()
            && !fits(*label, label->text(), label->contentsRect().width()))
            cut << label->text();
    }
    for (const QTabBar* bar : window->findChildren<QTabBar*>()) {
        const int margins = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int page = 0; page < bar->count(); ++page) {
            if (bar->isVisibleTo(window) && !fits(*bar, bar->tabText(page), bar->tabRect(page).width() - margins))
                cut << bar->tabText(page);
        }
    }
    for (const QTableView* grid : window->findChildren<QTableView*>()) {
        const QHeaderView* heading = grid->horizontalHeader();
        const int margins = 2 * heading->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, heading);
        for (int column = 0; column < heading->count(); ++column) {
            const QString text = grid->model()->headerData(column, Qt::Horizontal).toString();
            if (grid->isVisibleTo(window) && !heading->isSectionHidden(column)
                && !fits(*heading, text, heading->sectionSize(column) - margins))
                cut << text;
        }
    }
    return cut;
}

/// Looks at the first window that opens, tabs through it if asked to, and closes it. The windows that open from it,
/// as a panel opens the list that its fields choose, are closed at once: each is looked at on its own.
class Inspector : public QObject {
public:
    explicit Inspector(bool tabsThrough) : m_tabsThrough(tabsThrough) { qApp->installEventFilter(this); }

    Look look;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window =
            event->type() == QEvent::Show && !event->spontaneous() ? qobject_cast<QWidget*>(watched) : nullptr;
        if (window && window->isWindow() && window->isModal())
            QTimer::singleShot(0, window, [this, window] { inspect(window); });
        return false;
    }

private:
    void inspect(QWidget* window)
    {
        if (m_hasOne) {
            window->hide();
            return;
        }
        m_hasOne = true;
        QCoreApplication::processEvents();
        look.framed = window->size() + QSize(2 * border, titleBar + border);
        look.cut = cutTexts(window);
        if (const QString folder = qEnvironmentVariable("TELVORAN_SCREENSHOTS"); !folder.isEmpty())
            window->grab().save(folder + u'/' + window->windowTitle().remove(u'/') + ".png");
        for (int tab = 0; m_tabsThrough && tab < tabs && window->isVisible(); ++tab) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(window->focusWidget() ? window->focusWidget() : window, &press);
            QCoreApplication::processEvents();
        }
        window->hide();
    }

    bool m_tabsThrough;
    bool m_hasOne = false;
};

class SandboxWindows : public RegistryTest {
protected:
    SandboxWindows()
    {
        forms = allForms();
        sandbox::loadSeed(db, clock.today());
    }

    /// The arguments of the forms that show one of the company's records.
    [[nodiscard]] Arguments recordOf(const QString& name) const
    {
        const Value product = Decimal(100500001001);
        const std::map<QString, Arguments> records{
            {"tacreed", {Decimal(501)}},
            {"tkwyacreed", {Decimal(504)}},
            {"tfamili", {Decimal(1)}},
            {"tfamipa", {Decimal(1)}},
            {"tivas", {Decimal(1)}},
            {"tnewpri", {Decimal(1), product, clock.today(), Decimal(1), Decimal(0)}},
            {"tplanct", {1111.001_dec}},
            {"tprdnew", {Decimal(100101002003)}},
            {"tkwyprdnew", {Decimal(100510002006)}},
            {"tprdold", {Decimal(100500002001)}},
            {"tprecpa", {product}},
            {"tprodgr", {Decimal(2)}},
            {"tprodmini", {product}},
            {"wverprod", {product}},
        };
        const auto found = records.find(name);
        return found == records.end() ? forms.find(name)->parameters : found->second;
    }

    /// Opens the form with those arguments, and gives what showed.
    Look opened(const QString& name, Arguments arguments, bool tabsThrough = false)
    {
        op.errors.clear();
        op.messages.clear();
        op.questions.clear();
        Inspector inspector(tabsThrough);
        forms.open(ctx, name, arguments);
        return inspector.look;
    }
};

void expectFitsAndShowsItsTextsWhole(const QString& name, const Look& look)
{
    EXPECT_LE(look.framed.width(), laptop.width()) << name.toStdString();
    EXPECT_LE(look.framed.height(), laptop.height()) << name.toStdString();
    EXPECT_EQ(look.cut, QStringList()) << name.toStdString();
}

// A screen that needs a record to open, as the models screen does, is looked at in the next test.
TEST_F(SandboxWindows, EachFitsALaptopAndShowsItsTextsWhole)
{
    for (const QString& name : forms.names())
        expectFitsAndShowsItsTextsWhole(name, opened(name, forms.find(name)->parameters));
}

TEST_F(SandboxWindows, EachIsTabbedThroughTheCompanysOwnDataWithoutABox)
{
    for (const QString& name : forms.names()) {
        // Its one field is what the operator types, and leaving it creates an imputation of that.
        const Look look = opened(name, recordOf(name), name != u"wwalimpu");
        const QStringList boxes = op.errors + op.messages + op.questions;
        if (look.framed.isValid())
            EXPECT_EQ(boxes, QStringList()) << name.toStdString();
        else
            EXPECT_EQ(boxes, QStringList{"La pantalla " + name + " no está disponible en este sistema."});
        expectFitsAndShowsItsTextsWhole(name, look);
    }
}

TEST_F(SandboxWindows, EveryTaxIdOfTheCompanyHasItsCheckDigit)
{
    const Rows taxIds = db.all(Sql("SELECT Ruc_acreed FROM ACREED UNION ALL SELECT Ruc_deudor FROM DEUDOR WHERE "
                                   "CateTip <> 2 AND Cod_pais = 1 UNION ALL SELECT Ruc_empres FROM EMPRES"));
    ASSERT_GT(taxIds.size(), 10U);
    for (const Row& row : taxIds)
        EXPECT_EQ(pctrlruc(row.text()), QString("OK")) << row.text().toStdString();
}

} // namespace
} // namespace telvoran
