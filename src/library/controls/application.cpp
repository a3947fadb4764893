#include "library/controls/application.h"

#include "library/controls/desktop_operator.h"
#include "platform/db/database.h"

#include <QLibraryInfo>
#include <QMessageBox>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace telvoran {

namespace {

/// Nothing when the operator has been told already.
std::optional<QString> messageOfCurrentException()
{
    try {
        throw;
    } catch (const ProgramAborted&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return "Error inesperado.";
    }
}

/// What Qt's Spanish translation leaves in English: the kinds of entry in the file chooser's column
/// "Tipo", and a few of the print dialog's options; and the modifier keys, which it names "Control" and
/// "Mayúsculas" in the menus of its own widgets, such as a text field's, where every other menu says "Ctrl+".
struct MissingText {
    std::string_view context;
    std::string_view source;
    const char* spanish;
};
constexpr MissingText missingTexts[] = {
    {"QShortcut", "Ctrl", "Ctrl"},
    {"QShortcut", "Shift", "Mayús"},
    {"QShortcut", "Meta", "Win"},
    {"QAbstractFileIconProvider", "Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "File Folder", "Carpeta de archivos"},
    {"QAbstractFileIconProvider", "Drive", "Unidad"},
    {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
    {"QAbstractFileIconProvider", "Unknown", "Desconocido"},
    {"QPrintPropertiesWidget", "Advanced", "Avanzado"},
    {"QPrintSettingsOutput", "Pages", "Páginas"},
    {"QPrintSettingsOutput", "Double Sided Printing", "Impresión a doble cara"},
    {"QPrintSettingsOutput", "Off", "No"},
    {"QPrintSettingsOutput", "Long side binding", "Encuadernado por el lado largo"},
    {"QPrintSettingsOutput", "Short side binding", "Encuadernado por el lado corto"},
    {"QPrintSettingsOutput",
     "Specify pages or ranges separated by commas. Ranges are specified by two numbers separated by a hyphen. E.g: "
     "3,5-7,9 prints pages 3, 5, 6, 7 and 9.",
     "Indique páginas o intervalos separados por comas. Un intervalo son dos números separados por un guion. Por "
     "ejemplo: 3,5-7,9 imprime las páginas 3, 5, 6, 7 y 9."},
};

/// The names that differ from those on an English keyboard; letters, digits, marks and the
/// function keys are the same on both.
constexpr std::pair<Qt::Key, const char*> spanishKeys[] = {
    {Qt::Key_Escape, "Esc"},
    {Qt::Key_Tab, "Tab"},
    {Qt::Key_Backtab, "Tab"},
    {Qt::Key_Backspace, "Retroceso"},
    {Qt::Key_Return, "Entrar"},
    {Qt::Key_Enter, "Entrar"},
    {Qt::Key_Insert, "Insert"},
    {Qt::Key_Delete, "Supr"},
    {Qt::Key_Pause, "Pausa"},
    {Qt::Key_Print, "Impr Pant"},
    {Qt::Key_Home, "Inicio"},
    {Qt::Key_End, "Fin"},
    {Qt::Key_Left, "Flecha izquierda"},
    {Qt::Key_Up, "Flecha arriba"},
    {Qt::Key_Right, "Flecha derecha"},
    {Qt::Key_Down, "Flecha abajo"},
    {Qt::Key_PageUp, "Re Pág"},
    {Qt::Key_PageDown, "Av Pág"},
    {Qt::Key_Space, "Espacio"},
};

QString spanishName(QKeyCombination combination)
{
    QString name;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    for (const auto& [modifier, prefix] : {std::pair{Qt::ControlModifier, "Ctrl+"},
                                           {Qt::AltModifier, "Alt+"},
                                           {Qt::ShiftModifier, "Mayús+"},
                                           {Qt::MetaModifier, "Win+"}}) {
        if (modifiers.testFlag(modifier))
            name += QString::fromUtf8(prefix);
    }
    const Qt::Key key = combination.key();
    const auto found = std::ranges::find(spanishKeys, key, &std::pair<Qt::Key, const char*>::first);
    return name
           + (found == std::end(spanishKeys) ? QKeySequence(QKeyCombination(key)).toString(QKeySequence::PortableText)
                                             : QString::fromUtf8(found->second));
}

bool belongsToABox(const QObject* receiver)
{
    return receiver->isWidgetType()
           && qobject_cast<const QMessageBox*>(static_cast<const QWidget*>(receiver)->window());
}

} // namespace

QString MissingSpanishTexts::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return {};
    const auto found = std::ranges::find_if(missingTexts, [&](const MissingText& missing) {
        return missing.context == context && missing.source == sourceText;
    });
    return found == std::end(missingTexts) ? QString() : QString::fromUtf8(found->spanish);
}

QString spanishKeyName(const QKeySequence& keys)
{
    QStringList names;
    for (int index = 0; index < keys.count(); ++index)
        names << spanishName(keys[static_cast<uint>(index)]);
    return names.join(", ");
}

SpanishTexts::SpanishTexts()
{
    // Mexico's Spanish, because it writes 1,234.50 as the ERP does.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    if (m_translator.load("qtbase_es", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_translator);
    QCoreApplication::installTranslator(&m_missing);
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName("Demonio");
    // The program's work decides when it ends; boxes come and go while no other window is open.
    setQuitOnLastWindowClosed(false);
}

int Application::run(const std::function<int()>& work)
{
    try {
        return work();
    } catch (...) {
        reportCurrentException();
        return EXIT_FAILURE;
    }
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The windows behind the last message were left in mid-step, and must not run again.
    if (m_isFailing && receiver->isWidgetType() && !belongsToABox(receiver))
        return true;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_isFailing)
            return true;
        reportCurrentException();
        std::_Exit(EXIT_FAILURE);
    }
}

void Application::reportCurrentException()
{
    m_isFailing = true;
    if (m_dropPendingWork)
        m_dropPendingWork();
    if (const auto message = messageOfCurrentException()) {
        for (QWidget* window : topLevelWidgets())
            window->hide();
        DesktopOperator().errorBox(*message);
    }
}

} // namespace telvoran
