#include "fuzz/target.h"
#include "platform/os/files.h"

#include <QCoreApplication>
#include <QCryptographicHash>

#include <iostream>

// telvoran-fuzz --mail|--envelope|--reply|--pop3|--http [OPTION…] FOLDER|FILE…
//
// libFuzzer, which supplies main() and skips options with two dashes. A folder is the corpus, and
// gets the target's seeds first; a file is run once. Paths must be absolute.

namespace {

using namespace telvoran;

std::unique_ptr<fuzz::Target> chosenTarget(const QStringList& arguments)
{
    if (arguments.contains("--mail"))
        return fuzz::mailTarget();
    if (arguments.contains("--envelope"))
        return fuzz::envelopeTarget();
    if (arguments.contains("--reply"))
        return fuzz::replyTarget();
    if (arguments.contains("--pop3"))
        return fuzz::pop3Target();
    if (arguments.contains("--http"))
        return fuzz::httpTarget();
    std::cerr << "Choose a target: --mail, --envelope, --reply, --pop3 or --http.\n";
    std::exit(2);
}

fuzz::Target& target()
{
    static const auto chosen = chosenTarget(QCoreApplication::arguments());
    return *chosen;
}

void sow(const QString& corpus)
{
    for (const QByteArray& seed : target().seeds()) {
        const QString name = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex();
        if (!writeFile(corpus + u'/' + name, seed))
            throw std::runtime_error("Cannot write into " + corpus.toStdString() + ".");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* count, char*** arguments)
{
    static const QCoreApplication application(*count, *arguments);
    target();
    if (const QString last = QCoreApplication::arguments().last(); folderExists(last))
        sow(last);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const char* data, std::size_t size)
{
    target().run(QByteArray(data, static_cast<qsizetype>(size)));
    return 0;
}
