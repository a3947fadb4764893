/*
 * Builds the band at the top of a form: the caption on the left, the company on the right and, in
 * a full band, a line below with the user, workstation, branch and date. Each label's role is its
 * object name, which the style sheet selects by and which the two show functions use later to find
 * the labels in a window. No pointers are kept, so a role has to be the same in all these places.
 * A window without such labels is left as it is.
 */
#include "forms/view/identity_banner.h"

#include "installation/company.h"
#include "installation/workstation.h"
#include "platform/values/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <optional>

namespace telvoran {

namespace {

constexpr int branchNameShown = 15;
constexpr const char* todayRole = "today";
constexpr const char* codeRole = "code";

QLabel* plainLabel(const QString& text, const char* role, const QString& toolTip = {})
{
    auto* label = new QLabel(trimBlanks(text));
    // Keeps Qt from reading a name that contains angle brackets as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(role);
    label->setToolTip(toolTip);
    return label;
}

QLayout* workstationLine(const WorkstationIdentity& identity, Date today, bool dateHasTip)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    // The codes of the user and of the branch stand before their names, hidden until asked for.
    const auto add = [line](const QString& caption, const QString& value, const QString& toolTip,
                            const char* role = "value", std::optional<int> code = std::nullopt) {
        line->addWidget(plainLabel(caption, "caption"));
        if (code) {
            QLabel* label = plainLabel(QString::number(*code), codeRole);
            // A child hidden explicitly stays hidden when its window is shown, until
            // showCodesInBanner makes it visible.
            label->hide();
            line->addWidget(label);
        }
        line->addWidget(plainLabel(value, role, toolTip));
        line->addSpacing(14);
    };
    add("Usuario", identity.user.name, "Nombre de Usuario para ZOV", "value", identity.user.code);
    add("Puesto", identity.workstation, "Nombre de la Estación de Trabajo");
    add("Sucursal", identity.branchName.left(branchNameShown), "Sucursal Activa", "value", identity.branchCode);
    add("Fecha", today.toText(), dateHasTip ? "Fecha del Puesto" : "", todayRole);
    line->addStretch();
    return line;
}

} // namespace

QWidget* makeIdentityBanner(Context& ctx, const FormHeading& heading)
{
    auto* banner = new QFrame;
    // A tool tip takes on the style sheet of its widget and is itself a label, so without the
    // QToolTip rule its text would be white on the band's blue.
    banner->setStyleSheet("QFrame { background: #23405f } QLabel { color: white }"
                          "#title { font-size: 12pt; font-weight: bold } #caption, #company { color: #bfd3e8 }"
                          "QToolTip { background: palette(base); color: palette(text) }");
    auto* layout = new QGridLayout(banner);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setHorizontalSpacing(32);
    layout->addWidget(plainLabel(heading.caption, "title"), 0, 0);

    QString company;
    if (heading.band == IdentityBand::Short) {
        company = pgetnemp(ctx);
    } else if (heading.band == IdentityBand::Full) {
        const WorkstationIdentity identity = puspusu(ctx);
        // The identity already holds the company's title, so a full band does not call pgetnemp.
        company = identity.companyTitle;
        // The line is in the second row and spans both columns, under the caption and the company.
        layout->addLayout(workstationLine(identity, ctx.clock.today(), heading.bandDateHasTip), 1, 0, 1, 2);
    }
    if (heading.band != IdentityBand::None)
        layout->addWidget(plainLabel(company, "company", "Nombre de la Empresa"), 0, 1, Qt::AlignRight);
    return banner;
}

void showTodayInBanner(const QWidget& window, Date today)
{
    // Finds nothing unless the band is a full one, the only kind with a date.
    if (auto* label = window.findChild<QLabel*>(todayRole))
        label->setText(today.toText());
}

void showCodesInBanner(const QWidget& window, bool shown)
{
    for (QLabel* label : window.findChildren<QLabel*>(codeRole))
        label->setVisible(shown);
}

} // namespace telvoran
