#pragma once

#include "platform/values/date.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Configured paths come with backslashes and in any case; every function here takes them so. A
// path without a folder lies in the working folder.

namespace telvoran {

/// The path as this system spells it. The exact name is tried first, and only a name that does not
/// exist is looked for without regard to case, which lists its folder. What exists in no spelling
/// stays as given.
QString realPath(const QString& path);

/// The same for the folders of a path; its last name is kept as given, so nothing is listed for it.
/// For a file whose name we make ourselves or have from a listing.
QString inRealFolder(const QString& path);

/// These three look for the last name as `realPath` does.
bool fileExists(const QString& path);
/// The same where its absence decides something: nothing when the folder could not be listed to tell whether
/// the file is there under another spelling.
std::optional<bool> fileSeen(const QString& path);
bool folderExists(const QString& path);
std::optional<QByteArray> readFile(const QString& path);

/// Makes one folder inside an existing one. True also when it is there already.
bool makeFolder(const QString& path);

enum class IfTaken { Replace, Fail };

/// Writes under a temporary name that no mask of ours matches, flushes, and renames: after a crash
/// the file is whole or absent. The last name is taken as given, and a link there is not followed.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes, IfTaken ifTaken = IfTaken::Replace);

/// Why a file could not be written; `NameTaken`, a change's journal, by a file that is not one.
enum class WriteFailure { NoRoom, TooLarge, NotAllowed, NameTaken, Other };

/// What the system's last refusal of a write stands for.
WriteFailure lastWriteFailure();

/// `writeFile`, which gives nothing when the file was written, and else why not.
[[nodiscard]] std::optional<WriteFailure> writeFileOrSayWhy(const QString& path, const QByteArray& bytes,
                                                            IfTaken ifTaken = IfTaken::Replace);

/// The reason, to end a message to the operator: ": no queda espacio en el disco". Empty where the system
/// gave none that helps.
QString reasonText(WriteFailure failure);

/// Removes from a folder what `writeFile` had begun when its program was stopped: the plain files under the
/// temporary names that it makes, and nothing else. A write that another program has under way there fails,
/// and says so.
void removeUnfinishedFiles(const QString& folder);

/// What stood at the name of one of the program's own files instead of a plain file of its own.
enum class StrangeEntry { Link, Folder, Pipe, Device, SharedFile, TooLarge };

/// What reading one of the program's own files found.
struct OwnFile {
    enum class Found { Read, Absent, Unreadable, SetAside };
    Found found = Found::Absent;
    QByteArray bytes{}; ///< when read; empty otherwise
    /// When set aside: what was there, and the name it now has in the same folder.
    std::optional<StrangeEntry> strange{};
    QString setAsideAs{};
};

/// Reads a file that the program keeps for itself, such as a record in the working folder, and that no one
/// else is to write: only a plain file of its own, never through a link, and at most `largest` bytes. Anything
/// else at its name (a link, a folder, a pipe, a device, a file that another name shares, a larger file) is
/// set aside, renamed within its folder with ".apartado-" and the time, so that the program can begin the
/// file anew. The name is taken as given.
OwnFile readOwnFile(const QString& path, qint64 largest, DateTime now);

/// The same, handing the file's bytes to `piece` as they are read and keeping none, so that a file of any size
/// costs what a piece costs; a file of any size is read.
OwnFile readOwnFileInPieces(const QString& path, DateTime now, const std::function<void(QByteArrayView)>& piece);

/// Writes one of the program's own files whole, as `writeFile` does, but in pieces: under a temporary name,
/// readable by its owner alone, flushed and renamed at `finish`. Until then the file at the name is as it was, and
/// what was begun is removed if it is given up.
class OwnFileWriter {
public:
    explicit OwnFileWriter(const QString& path);
    ~OwnFileWriter();
    OwnFileWriter(const OwnFileWriter&) = delete;
    OwnFileWriter& operator=(const OwnFileWriter&) = delete;

    [[nodiscard]] bool write(QByteArrayView bytes);
    [[nodiscard]] bool finish();
    /// What was written so far.
    [[nodiscard]] qint64 size() const { return m_size; }

private:
    QString m_target;
    QString m_unfinished;
    int m_handle = -1;
    qint64 m_size = 0;
    bool m_failed = false;
};

/// Sets aside what stands at the name, as `readOwnFile` does with what it cannot read: the entry itself, never
/// what a link there names. The name that it now has, or nothing when it could not be renamed.
std::optional<QString> setAsideEntry(const QString& path, DateTime now);

/// Appends to such a file, which is made when it is missing, readable by its owner alone. Nothing is written
/// through a link or into anything but a plain file of its own. With `Durably`, the bytes are on disk when it
/// returns true.
enum class Flush { Lazily, Durably };
[[nodiscard]] bool appendToOwnFile(const QString& path, const QByteArray& bytes, Flush flush = Flush::Lazily);

/// The Spanish words for the trail: "un enlace", "una carpeta", ….
QString strangeEntryText(StrangeEntry entry);

/// Moves by rename, so that the file is always whole in exactly one place.
[[nodiscard]] bool moveFile(const QString& from, const QString& to, IfTaken ifTaken = IfTaken::Replace);

bool removeFile(const QString& path);

/// Takes from the file's group and from everyone else every right to it, which its owner keeps. Nothing when that
/// could not be done; otherwise whether they had any.
std::optional<bool> keepToItsOwner(const QString& path);

struct FileEntry {
    QString name; ///< without its folder
    qint64 size = 0;
    DateTime modified;
};

std::optional<FileEntry> fileEntry(const QString& path);

/// The plain files of a folder whose names match a mask ("sob*.xml") in any case, sorted by name.
/// Hidden files and links are left out. Nothing when the folder cannot be read.
std::optional<std::vector<FileEntry>> readFolder(const QString& folder, const QString& mask = QStringLiteral("*"));

/// The same, with a folder that cannot be read taken as empty.
std::vector<FileEntry> listFiles(const QString& folder, const QString& mask = QStringLiteral("*"));

/// What a folder's own entry tells of it. A name made or removed there moves it, unless the file system
/// stamps changes coarsely; no tool can put it back as it was, since a copy of the folder has another inode,
/// and a time of change that is set back gives the entry a new time of its change.
struct FolderStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t modified = 0; ///< nanoseconds, by the file system's clock
    std::int64_t changed = 0;  ///< the same
    bool operator==(const FolderStamp&) const = default;
};

/// Nothing when there is no folder there.
std::optional<FolderStamp> folderStamp(const QString& folder);

/// Whether a folder may have gained or lost files since it was last listed. Listing a big folder costs what
/// its files cost; looking at the folder itself costs nothing. A listing is only ever a way to save work: one
/// that failed is not kept, and none is trusted for longer than `longestTrust`, whatever the folder's stamps
/// say. Only this machine's steady clock counts, never its wall clock, which need not agree with the
/// clock of the file server that stamps the folder.
class FolderWatch {
public:
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    using StampOf = std::function<std::optional<FolderStamp>(const QString& folder)>;

    static constexpr std::chrono::seconds longestTrust{1};
    /// A file system may stamp changes as coarsely as this (two seconds on FAT), so two changes this close
    /// may leave the folder with one stamp: once a stamp is first seen, the first listing's included, the
    /// folder is listed at each look for so long.
    static constexpr std::chrono::seconds coarsestStamp{2};

    /// `folder` as the system spells it.
    explicit FolderWatch(QString folder, SteadyClock steady = &std::chrono::steady_clock::now,
                         StampOf stampOf = &folderStamp);

    [[nodiscard]] const QString& folder() const { return m_folder; }
    /// True unless the last listing succeeded less than `longestTrust` ago, the folder's entry is just as it
    /// was before it, and it had not been seen to change for `coarsestStamp` before it.
    [[nodiscard]] bool mayHaveChanged() const;
    /// To be called just before the folder is listed,
    void listing();
    /// and this when that listing failed.
    void listingFailed();

private:
    using Time = std::chrono::steady_clock::time_point;

    QString m_folder;
    SteadyClock m_steady;
    StampOf m_stampOf;
    bool m_hasListing = false;
    std::optional<FolderStamp> m_stamp;
    std::optional<Time> m_listedAt;
    /// When a listing found the folder's entry other than the one before found it, or found it first.
    std::optional<Time> m_changeSeenAt;
};

} // namespace telvoran
