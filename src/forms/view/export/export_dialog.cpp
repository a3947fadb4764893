/*
 * Asks the user for an export's file and format in a small window with two fields. wexpxls builds
 * the window, runs it and then reads its result, which confirm alone fills in, so that every other
 * way of closing gives nothing. Keys, menu entries and buttons lead to the same few actions, and
 * the field last entered decides whether the file chooser opens.
 */
#include "forms/view/export/export_dialog.h"

#include "forms/view/form_window.h"
#include "library/controls/cursor_windows.h"
#include "library/reports/export_files.h"
#include "platform/os/files.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace telvoran {

namespace {

constexpr std::pair<const char*, const char*> offeredFormats[] = {
    {"XLS", "Microsoft Excel worksheet"},
    {"XL5", "Microsoft Excel version 5.0 worksheet "},
    {"WK1", "Lotus 1-2-3 revision 2.x spreadsheet "},
    {"WKS", "Lotus 1-2-3 spreadsheet"},
    {"TXT", "Texto delimitado por tabulaciones"},
    {"DBF", "DBF (dBASE)"},
    {"DAT", "Texto (DAT) sin delimitadores"},
};

class ExportDialog final : public FormWindow {
public:
    ExportDialog(Context& ctx, const QString& fixedFormat)
        : FormWindow(ctx, {"Exportación a un archivo", "WExpXLS", 262693, IdentityBand::None}), m_operator(ctx.op)
    {
        for (const auto& [code, description] : offeredFormats)
            m_format->addItem(description, code);
        // RTF is listed only when the caller passes it. It has to be added before the search
        // below, which would otherwise not find it and fall back to the first format.
        if (fixedFormat == u"RTF") {
            m_format->addItem("Riched Text Format (RTF)", fixedFormat);
            m_fileTypes = "Riched Text Format:RTF";
        }
        // findData gives -1 for a code that is not listed, as when none is passed; max turns that
        // into 0, so XLS starts selected.
        m_format->setCurrentIndex(std::max(m_format->findData(fixedFormat), 0));
        m_format->setEnabled(fixedFormat.isEmpty());

        addField("Ingrese el nombre completo del archivo", m_file);
        addField("Formato de exportación", m_format);
        addCommands();
        m_file->setFocus();
    }

    // Stays empty until confirm sets it, and is read once run has returned.
    std::optional<ExportTarget> chosen;

private:
    void addField(const QString& caption, QWidget* field)
    {
        auto* label = new QLabel(caption);
        label->setBuddy(field);
        body()->addWidget(label);
        body()->addWidget(field);
    }

    void addCommands()
    {
        const Action confirms = [this] { confirm(); };
        const Action closes = [this] { finish(); };
        const Action selects = [this] { chooseFile(); };
        const Action nothing = [] {};

        addMenuEntry(Menu::Actions, "Confirmar", confirms, {Qt::ALT | Qt::Key_C}, Icon::Confirm);
        addMenuEntry(Menu::Actions, "Cerrar", closes, {Qt::Key_Escape}, Icon::Exit);
        addMenuEntry(
            Menu::Actions, "Renovar", [this] { update(); }, {Qt::Key_F5}, Icon::Refresh);
        addScreenIdEntry();
        addMenuEntry(Menu::Actions, "Seleccionar", selects, {Qt::Key_F4}, Icon::Select);
        // These entries appear in the menu but carry an empty action.
        for (const char* move : {"Primero", "Anterior", "Siguiente", "Ultimo"})
            addMenuEntry(Menu::View, move, nothing);

        addButton(Icon::Select, "Seleccionar", selects);
        addButtonGap();
        addButton(Icon::Confirm, "Confirmar", confirms);
        addButton(Icon::Exit, "Cerrar", closes);
        addButton(Icon::Help, "Ayuda", [this] { help(); });
    }

    void chooseFile()
    {
        // Goes by the field last entered rather than by the current focus. Once the format list
        // has been entered, selecting does nothing until the user returns to the file field.
        if (m_lastField == m_file)
            m_file->setText(xgetFile(m_fileTypes));
    }

    void confirm()
    {
        const QString format = m_format->currentData().toString();
        // XL5 completes the name with XLS, as the XLS format does, while the result still carries
        // XL5 to tell the two apart.
        const QString file = xgetFullName(m_file->text(), format == u"XL5" ? "XLS" : format);
        m_file->setText(file);
        // The name is completed in capitals, which need not be how this system spells the file that it finds.
        const Question overwrite{.text = "El archivo " + realPath(file) + " ya existe, ¿ desea sobreescribirlo ?",
                                 .title = "ZOV",
                                 .preselected = Answer::Yes};
        // The question is put only if the file exists. Any answer but yes leaves the window open,
        // with the completed name in its field and nothing chosen.
        if (fileExists(file) && m_operator.ask(overwrite) != Answer::Yes)
            return;
        chosen = {file, format};
        finish();
    }

    void refresh() override {}
    void closeRequested() override { finish(); }

    bool keyPressed(QWidget* target, const QKeyEvent& key) override
    {
        // Enter and Tab both move forwards: from the file to the format, and from the format to
        // confirming. With a fixed format the list is disabled, so on the file field neither key
        // is handled here and false is returned, as for other keys.
        const bool goesOn = isEnter(key) || key.key() == Qt::Key_Tab;
        if (target == m_format && goesOn) {
            perform([this] { confirm(); });
        } else if (target == m_format && key.key() == Qt::Key_Backtab) {
            enter(m_file);
        } else if (target == m_file && goesOn && m_format->isEnabled()) {
            enter(m_format);
        } else {
            return false;
        }
        return true;
    }

    bool mousePressed(QWidget* target) override
    {
        // A click on a disabled format list is not noted, so selecting still acts on the file
        // field.
        if (target == m_file || (target == m_format && m_format->isEnabled()))
            m_lastField = target;
        return false;
    }

    void enter(QWidget* field)
    {
        // Keyboard moves go through here so that m_lastField follows them; mousePressed does the
        // same for clicks.
        m_lastField = field;
        field->setFocus(Qt::TabFocusReason);
    }

    Operator& m_operator;
    QLineEdit* m_file = new QLineEdit;
    QComboBox* m_format = new QComboBox;
    // Starts as the file field, so that selecting works before any key or click. Members are
    // initialised in the order they are declared, so this must stay below m_file.
    QWidget* m_lastField = m_file;
    QString m_fileTypes;
};

} // namespace

std::optional<ExportTarget> wexpxls(Context& ctx, const QString& fixedFormat)
{
    ExportDialog dialog(ctx, fixedFormat);
    dialog.run();
    return dialog.chosen;
}

} // namespace telvoran
