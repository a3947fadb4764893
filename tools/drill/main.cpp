/*
 * Runs the drill from the command line, with an optional --short and an optional seed, and turns
 * the faults it gives into the exit code.
 */
#include "drill/drill.h"
#include "sandbox/tool.h"
#include "schema/schema.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <iostream>

namespace telvoran::drill {

namespace {

constexpr auto usage = "Usage: tools/with-postgres telvoran-drill [--short] [SEED]\n";

int drill(unsigned seed, const Size& size)
{
    // Told and flushed before anything can go wrong, so that a failed run can be repeated with its
    // seed, even one that was random.
    std::cout << "Seed " << seed << ": " << size.documents << " documents, " << size.supplierEnvelopes
              << " suppliers' envelopes, " << size.kills << " kills\n"
              << std::endl;
    QTemporaryDir folder(QDir::temp().filePath("telvoran-drill-XXXXXX"));
    sandbox::Company company(folder.path(), Dialect::PostgreSql);
    QStringList faults = Drill(company, seed, size, std::cout).run();
    if (!faults.isEmpty()) {
        folder.setAutoRemove(false);
        faults << "The company's files are left in " + folder.path();
    }
    return sandbox::verdict(faults);
}

int dispatch(const QStringList& arguments)
{
    const bool isShort = arguments.value(0) == "--short";
    const QStringList seeds = arguments.mid(isShort ? 1 : 0);
    bool isSeed = true;
    // `toUInt` clears isSeed when the text is no number. So "--short 7" is a short drill with seed
    // 7, while "7 --short" counts as two seeds and gets the usage.
    const unsigned seed = seeds.isEmpty() ? QRandomGenerator::system()->generate() : seeds[0].toUInt(&isSeed);
    if (isSeed && seeds.size() <= 1 && postgresIsRunning())
        return drill(seed, isShort ? shortSize : fullSize);
    std::cerr << usage;
    return sandbox::usageError;
}

} // namespace

} // namespace telvoran::drill

int main(int argc, char** argv)
{
    return telvoran::sandbox::runTool(argc, argv, telvoran::drill::dispatch);
}
