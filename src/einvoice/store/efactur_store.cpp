/*
 * Keeps messages as files in a root folder and its sub-folders, and moves them between folders.
 * `add` and `fileInto` share `placeFor`, which picks the first name that is free or that holds the
 * same bytes already. Choosing a name and writing under it are two steps, so both calls use
 * `IfTaken::Fail`: a name that gets taken in between makes the call fail rather than cost a file.
 * The folder objects hold only a path, and what they answer comes from the disk at the time of the
 * call.
 */
#include "einvoice/store/efactur_store.h"

#include "einvoice/store/file_names.h"
#include "installation/workstation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace telvoran {
namespace {

struct Place {
    QString name;
    // Set when the bytes lie under `name` already: `add` then writes nothing, and `fileInto` only
    // removes its source.
    bool holdsThemAlready = false;
};

/// A folder or a link, even one that leads nowhere, takes a name as a file does.
bool isTaken(const QString& path)
{
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

constexpr int plainCounters = 100;

/// Where the counters go on once the plain ones are taken. It follows from the bytes, so that the
/// thousandth file of one name is not compared with all before it, and a repetition is still found.
int farCounter(const QByteArray& bytes)
{
    // Seven hex digits are 28 bits, at most 268435455, so the sum still fits an int; eight could
    // overflow `toInt`, which then gives 0. A digest that starts with 00000ff gives 100 + 255 =
    // 355.
    constexpr int hexDigits = 7;
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return plainCounters + digest.toHex().first(hexDigits).toInt(nullptr, 16);
}

Place placeFor(const StoreFolder& folder, const QString& name, const QByteArray& bytes)
{
    for (int counter = 0;; ++counter) {
        // Counters 0 to 99 are tried in turn, then the search jumps once and goes on by ones. Even
        // a jump to 100 itself is followed by 101, so it does not come back here.
        if (counter == plainCounters)
            counter = farCounter(bytes);
        const auto candidate = withCounter(name, counter);
        if (!isTaken(folder.pathOf(candidate)))
            return {candidate};
        if (folder.holds(candidate, bytes))
            return {candidate, true};
    }
}

StoreFolder rootFolder(const QString& root)
{
    return StoreFolder(QDir::cleanPath(realPath(root)));
}

} // namespace

StoreFolder StoreFolder::subFolder(const QString& name) const
{
    return StoreFolder(realPath(pathOf(name)));
}

bool StoreFolder::exists() const
{
    return folderExists(m_path);
}

bool StoreFolder::make() const
{
    return makeFolder(m_path);
}

std::vector<FileEntry> StoreFolder::list(const QString& mask) const
{
    return tryList(mask).value_or(std::vector<FileEntry>());
}

std::optional<std::vector<FileEntry>> StoreFolder::tryList(const QString& mask) const
{
    auto files = readFolder(m_path, mask);
    if (files)
        std::ranges::stable_sort(*files, [](const FileEntry& a, const FileEntry& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
    return files;
}

bool StoreFolder::has(const QString& name) const
{
    // `isFile` follows links, so a link to a file has to be ruled out separately.
    const QFileInfo entry(pathOf(name));
    return entry.isFile() && !entry.isSymLink();
}

bool StoreFolder::hasInAnyCase(const QString& name) const
{
    return has(name.toLower()) || fileExists(pathOf(name));
}

bool StoreFolder::holds(const QString& name, const QByteArray& bytes) const
{
    // `read` gives empty bytes for a file that it cannot read, so empty must not count as equal:
    // `fileInto` could take an unreadable source for a repetition and remove it. Comparing sizes
    // first spares reading a file of another length.
    return !bytes.isEmpty() && QFileInfo(pathOf(name)).size() == bytes.size() && read(name) == bytes;
}

QByteArray StoreFolder::read(const QString& name) const
{
    return has(name) ? readFile(pathOf(name)).value_or(QByteArray()) : QByteArray();
}

std::optional<QString> StoreFolder::add(const QString& name, const QByteArray& bytes) const
{
    if (bytes.isEmpty())
        return std::nullopt;
    const auto place = placeFor(*this, name, bytes);
    if (place.holdsThemAlready || writeFile(pathOf(place.name), bytes, IfTaken::Fail))
        return place.name;
    return std::nullopt;
}

bool StoreFolder::replace(const QString& name, const QByteArray& bytes) const
{
    return !bytes.isEmpty() && writeFile(pathOf(name), bytes, IfTaken::Replace);
}

bool StoreFolder::fileInto(const StoreFolder& target, const QString& name) const
{
    if (!has(name))
        return false;
    const auto place = placeFor(target, name.toLower(), read(name));
    return place.holdsThemAlready ? remove(name) : moveFile(pathOf(name), target.pathOf(place.name), IfTaken::Fail);
}

bool StoreFolder::fileIntoReplacing(const StoreFolder& target, const QString& name) const
{
    return has(name) && moveFile(pathOf(name), target.pathOf(name.toLower()), IfTaken::Replace);
}

bool StoreFolder::remove(const QString& name) const
{
    return has(name) && removeFile(pathOf(name));
}

// Members are initialised in the order of their declaration, so `waiting` must stay declared
// before the other four, which are built from it.
EfacturStore::EfacturStore(const QString& root)
    : waiting(rootFolder(root)), accepted(waiting.subFolder(QStringLiteral("ACEPTADS"))),
      rejected(waiting.subFolder(QStringLiteral("RECHAZDS"))), mailed(waiting.subFolder(QStringLiteral("ENVIADS"))),
      received(waiting.subFolder(QStringLiteral("RECIBIDS")))
{}

StoreFolder EfacturStore::acceptedIn(Date day) const
{
    return StoreFolder(accepted.pathOf(day.toQDate().toString(u"yyyy-MM")));
}

std::optional<QString> EfacturStore::makeSubFolders() const
{
    for (const auto* folder : {&accepted, &rejected, &mailed, &received}) {
        if (!folder->make())
            return folder->path();
    }
    return std::nullopt;
}

void EfacturStore::removeUnfinished(Date today) const
{
    // The day before the first of the month lies in the previous month: for 15 March 2024 it is 29
    // February, so 2024-03 and 2024-02 are swept.
    for (const StoreFolder& folder :
         {waiting, accepted, rejected, mailed, received, acceptedIn(today), acceptedIn(today.firstOfMonth() - 1)})
        removeUnfinishedFiles(folder.path());
}

EfacturStore efacturStore(Context& ctx)
{
    return EfacturStore(ppathimag(ctx, "EFACTUR"));
}

StoreFolder efacturFolder(Context& ctx)
{
    return rootFolder(ppathimag(ctx, "EFACTUR"));
}

} // namespace telvoran
