#include "library/controls/application.h"

#include "library/controls/desktop_operator.h"
#include "platform/db/database.h"

#include <QLibraryInfo>
#include <QMessageBox>

#include <cstdlib>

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

bool belongsToABox(const QObject* receiver)
{
    return receiver->isWidgetType()
           && qobject_cast<const QMessageBox*>(static_cast<const QWidget*>(receiver)->window());
}

} // namespace

SpanishTexts::SpanishTexts()
{
    // Mexico's Spanish, because it writes 1,234.50 as the ERP does.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    if (m_translator.load("qtbase_es", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&m_translator);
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
