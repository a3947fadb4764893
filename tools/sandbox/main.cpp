/*
 * Command line of the sandbox: it makes an invented company in a folder, serves the outside world
 * around it, or plays a demo with the daemon. main() gives dispatch() to runTool(), and dispatch()
 * picks the command by its name and the number of arguments. All three commands build a Company on
 * the folder; serve adds an OutsideWorld and demo a Demo, both declared after the company they use
 * and so destroyed before it. While something keeps running, a loop beats for the company's
 * siblings once per interval.
 */
#include "platform/os/files.h"
#include "sandbox/certificates.h"
#include "sandbox/demo.h"
#include "sandbox/tool.h"
#include "tables/installation.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <iostream>

namespace telvoran::sandbox {

namespace {

using namespace std::chrono_literals;

constexpr auto usage = R"(Usage:
  telvoran-sandbox make DIR              make DIR the working folder of an invented company
  telvoran-sandbox serve DIR             the same, and serve its outside world until Ctrl+C
  telvoran-sandbox demo [--check [DIR]]  let Telvoran live a day and a night of that company
)";

constexpr auto beatInterval = 60s;

constexpr const char* mailServerFile = "mail-server.txt";

/// Another installation that borrows this outside world is a firm of its own to it, with a certificate of its own:
/// the past reports that the authority keeps for the invented company are none of its business.
const CertificateRequest guest{.company = "TIENDA CEIBAL S.A.",
                               .taxId = "215554440017",
                               .password = Company::certificatePassword,
                               .encryption = PfxEncryption::TripleDes};
constexpr const char* guestCertificateName = "ceibal";

int make(const QString& folder)
{
    Company company(folder);
    // Running it again on the same folder adds no second stock of work.
    if (company.isNew())
        stockWithWork(company);
    return EXIT_SUCCESS;
}

int serve(const QString& folder)
{
    // A signal handler may do little more than set a flag of this type. The loop below sees it and
    // returns, so the destructors still run and stop the servers.
    static volatile std::sig_atomic_t isEnding = 0;
    // Set before the servers are started, so that an early Ctrl+C also ends in an orderly way.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, [](int) { isEnding = 1; });

    Company company(folder);
    OutsideWorld world(company);
    world.rememberReports();
    if (company.isNew()) {
        stockWithWork(company);
        // Only for a new company, so that serving a folder again does not mail the invoice twice.
        world.mailSupplierInvoice(5521, company.today());
    }
    // Another installation that borrows this outside world takes the mail server's address from here.
    if (!writeFile(company.pathOf(mailServerFile), world.smtp.hostAndPort().toUtf8() + '\n'))
        throw std::runtime_error("Cannot write " + company.pathOf(mailServerFile).toStdString() + ".");
    writeCompanyCertificate(company.pathOf(guestCertificateName), guest);
    const std::string path = company.folder().path().toStdString();
    std::cout
        << "The tax authority, the central bank, the provider and the mail server are up. In another terminal:\n\n"
        << "    cd " << path << " && . ./env.sh && Telvoran\n\n"
        << "An installation of its own may use them too: the settings in " << path << "/telvoran.ini, the\n"
        << "certificate " << path << '/' << guestCertificateName << ".pem and .pfx of " << guest.company.toStdString()
        << ", tax id " << guest.taxId.toStdString() << ", whose password is " << guest.password.toStdString()
        << ",\nand the mail server " << world.smtp.hostAndPort().toStdString() << " (in " << mailServerFile
        << "), whose account is " << Company::mailUser << " with the password " << Company::mailPassword
        << ".\n\nCtrl+C stops them." << std::endl;

    // The timer starts expired, so the first beat comes at once. The short sleep bounds how long
    // Ctrl+C waits for an answer, while beats stay a minute apart.
    for (QDeadlineTimer nextBeat(0); isEnding == 0; QThread::msleep(100)) {
        if (nextBeat.hasExpired()) {
            company.beatForSiblings(SystemClock().now());
            nextBeat.setRemainingTime(beatInterval);
        }
    }
    return EXIT_SUCCESS;
}

int runUnattended(Company& company)
{
    // Declared before the demo, so that the display outlives the daemon shown on it.
    const VirtualDisplay display;
    Demo demo(company, display.name(), 0ms, std::cout);
    QStringList faults = demo.play();
    // The daemon is asked to stop only after a day without faults. The inspection runs in either
    // case, and its findings join the others in the verdict.
    if (faults.isEmpty() && !demo.daemon().stop())
        faults << "The program did not stop at \"666\" and No";
    return verdict(faults + demo.inspect());
}

int runOnDisplay(Company& company, const QString& display)
{
    Demo demo(company, display, 1500ms, std::cout);
    DaemonProcess& daemon = demo.daemon();
    const QStringList faults = demo.play();
    // A daemon that has already ended with success closes the run here, with no inspection and no
    // verdict.
    if (!daemon.isRunning() && daemon.exitCode() == EXIT_SUCCESS)
        return EXIT_SUCCESS;
    // Settled before the daemon goes on, so what is done in its window afterwards does not change
    // the exit code.
    const int code = verdict(faults + demo.inspect());
    std::cout << "\nThe daemon goes on. To stop it, type 666 in its window or close that, and answer No." << std::endl;
    while (daemon.isRunning()) {
        company.beatForSiblings(daemon.now());
        // The condition never holds; the call is there for the interval alone. The beat uses the
        // daemon's clock, where serve() uses the system's.
        daemon.waitUntil([] { return false; }, beatInterval);
    }
    return code;
}

int demo(bool unattended, QString folder)
{
    if (folder.isEmpty()) {
        QTemporaryDir made(QDir::temp().filePath("telvoran-demo-XXXXXX"));
        // The object ends with this block, and would take the folder with it before the company is
        // made there.
        made.setAutoRemove(false);
        folder = made.path();
    }
    if (QDir(folder).exists("erp.sqlite"))
        throw std::runtime_error("The demo makes a new company, and " + folder.toStdString() + " holds one already.");

    Company company(folder);
    std::cout << "A day and a night of an invented company, in " << company.folder().path().toStdString() << "\n\n";
    const QString display = qEnvironmentVariable("DISPLAY");
    // Without a DISPLAY the demo runs as with --check, on a virtual display.
    return unattended || display.isEmpty() ? runUnattended(company) : runOnDisplay(company, display);
}

int dispatch(const QStringList& arguments)
{
    const QString command = arguments.value(0);
    if (command == "make" && arguments.size() == 2)
        return make(arguments[1]);
    if (command == "serve" && arguments.size() == 2)
        return serve(arguments[1]);
    // value() gives an empty text for an argument that is not there, so no length is tested first.
    const bool checks = arguments.value(1) == "--check";
    // "demo --check DIR" has three arguments at most. Without --check only "demo" alone is taken,
    // so "demo DIR" prints the usage.
    if (command == "demo" && arguments.size() <= (checks ? 3 : 1))
        return demo(checks, arguments.value(2));
    std::cerr << usage;
    return usageError;
}

} // namespace

} // namespace telvoran::sandbox

int main(int argc, char** argv)
{
    return telvoran::sandbox::runTool(argc, argv, telvoran::sandbox::dispatch);
}
