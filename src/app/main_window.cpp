#include "app/main_window.h"

#include "app/daemon_picture.h"
#include "app/program.h"
#include "daemon/daemon.h"
#include "daemon/scheduling_loop.h"
#include "forms/help.h"
#include "installation/company.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include <cstdlib>

namespace telvoran {

namespace {

using namespace std::chrono_literals;

constexpr int helpTopic = 262573;

QFont fontForScreen(int width)
{
    QFont font("MS Sans Serif", width > 1000 ? 13 : width > 700 ? 11 : 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QLabel* newStatusPanel()
{
    auto* panel = new QLabel;
    // A long message must not widen the window.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->setContentsMargins(8, 4, 8, 4);
    return panel;
}

} // namespace

Telvoran::Telvoran(Program& program) : m_program(program)
{
    setWindowTitle("Demonio ZOV ERP Brivo");
    setFont(fontForScreen(screen()->geometry().width()));
    addMenus();
    setCentralWidget(new DaemonPicture);

    QLabel* panel = newStatusPanel();
    statusBar()->addPermanentWidget(panel, 1);
    m_program.desktop().showStatusIn(*panel);

    const int width =
        fontMetrics().horizontalAdvance("Detectado Atraso de Demonio 668 ETIQUETAS  de 1440.0 Minutos.") * 7 / 6;
    resize(width, width * 2 / 3);
}

int Telvoran::run()
{
    Context& ctx = m_program.context();
    show();
    setWindowTitle("Demonio de " + pgetnemp(ctx));
    // The window is painted only by a wait, and the first may be a slow probe away.
    ctx.op.pause(50ms);
    return runDaemon(ctx, [this] { runLoop(); }) ? EXIT_SUCCESS : EXIT_FAILURE;
}

void Telvoran::addMenus()
{
    // The ERP's standard menu, in a window that holds no records to confirm or to move through.
    QMenu* actions = menuBar()->addMenu("&Acciones");
    actions->addAction("Confirmar");
    actions->addAction("Cerrar", this, [this] { close(); });
    actions->addAction("Renovar", this, [this] { update(); });

    QMenu* view = menuBar()->addMenu("&Ver");
    for (const char* entry : {"Primero", "Anterior", "Siguiente", "Ultimo"})
        view->addAction(entry);

    menuBar()->addMenu("A&yuda")->addAction("Contenido", this, [this] { showHelp(m_program.context(), helpTopic); });
}

void Telvoran::runLoop()
{
    Context& ctx = m_program.context();
    PDemZovBvo(ctx, daemonSteps(ctx), [this] { return m_stopRequested; });
    requestStop(false);
}

void Telvoran::requestStop(bool requested)
{
    m_stopRequested = requested;
    m_program.desktop().skipWaits(requested);
}

void Telvoran::closeEvent(QCloseEvent* event)
{
    event->ignore();
    requestStop(true);
}

} // namespace telvoran
