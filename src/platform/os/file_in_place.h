#pragma once

#include "platform/os/files.h"
#include "platform/values/date.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace telvoran {

/// Why a file could not be opened to be changed where it stands: not there; held by another opening; not to be
/// read by this user; not readable as it must be; beside a journal of another user, one that cannot be read, or
/// one cut short beside a file that is neither what its change began from nor what it was to make; a stopped
/// change that could not be put back; or more than this program can hold.
enum class InPlaceRefusal {
    Absent,
    Locked,
    NotAllowed,
    Unreadable,
    ForeignJournal,
    JournalUnreadable,
    CutJournal,
    NotPutBack,
    NoMemory
};

/// A file opened to be changed where it stands, as another program that shares it expects: through a link,
/// the file that the link names changes, and the file keeps its owner, its rights and its other names. For as
/// long as this lives the file is locked, and it is refused where another program holds a lock on it.
///
/// A change first writes its journal beside the file, named after it with "-journal" (shortened, for a name too
/// long for that): the bytes that it is about to overwrite or cut off and those that it writes, after digests of the
/// whole file before and after it, so that it needs room for what changes, twice, and for what the file grows by,
/// never for a copy of a file of which only a record changes. A change that fails in its middle is undone at once;
/// one stopped by a kill is undone by the next opening of the file here or `readBetweenChanges` of it, in any
/// program and from any working folder, and only while the file holds nothing but what the stopped change left: a
/// file that another program or a restore has written since is left as it is, and the journal set aside with a line
/// naming the file. Beside a journal that cannot be read whole, a file that is neither as the change found it nor as
/// it made it is refused until someone has looked at it. Either way the file holds all that it held or all that it
/// was to hold. A journal is believed only as a plain file, never through a link, and only its program's user's, the
/// file owner's or the system's, or, when the file's owner opens it, that of a user whom the file's rights let write
/// it; it is read no larger than its head says and than memory allows, and only when its file has a length that its
/// change can have left. Another user's leaves the file unread; a file at its name that is no journal, such as an
/// export, is left alone, and anything else there is set aside.
class FileInPlace {
public:
    /// `path` as configured. A file that nobody may write, root included, is opened only to be read.
    static std::variant<FileInPlace, InPlaceRefusal> open(const QString& path, DateTime now);

    FileInPlace(FileInPlace&& other) noexcept;
    FileInPlace& operator=(FileInPlace&& other) noexcept;
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;
    ~FileInPlace();

    /// What the file holds.
    [[nodiscard]] const QByteArray& bytes() const;

    /// Makes the file hold `bytes`. Nothing when it does and its journal is gone, or marked done where it could
    /// not be taken away; else why it still holds what it held.
    [[nodiscard]] std::optional<WriteFailure> change(const QByteArray& bytes);

private:
    struct Open;
    explicit FileInPlace(std::unique_ptr<Open> open);

    std::unique_ptr<Open> m_open;
};

/// What a file holds, never in the middle of a change: a change that a kill stopped is settled first, as by
/// an opening, and the file is read under a lock that readers share and that a change excludes. A file that
/// another opening has, to change it or to read it alone, ours or another program's, is refused as `Locked`
/// rather than waited for; one whose stopped change cannot be put back, as `Unreadable`.
std::variant<QByteArray, InPlaceRefusal> readBetweenChanges(const QString& path, DateTime now);

/// Why a file that other programs read was not replaced: another opening holds it, or it could not be written.
using NotReplaced = std::variant<InPlaceRefusal, WriteFailure>;

/// Writes a file that other programs only read, such as an export, whole under another name beside the file at
/// `path`, flushes it and renames it over that file: a reader, with a lock or without, sees the old file or the
/// new, never part of both, other names of the old file (a backup's hard links) keep it, and it costs what the new
/// file costs, never what the old one does. Through a link, the file that the link names is replaced, or made. A
/// file that another opening holds, ours or another program's, is refused as `Locked`.
[[nodiscard]] std::optional<NotReplaced> replaceWhole(const QString& path, const QByteArray& bytes);

/// An undo copy that the version before left, and that was set aside.
struct OldUndoCopy {
    QString file;                 ///< that it is for; empty when it names none
    std::optional<QString> aside; ///< where it lies now; nothing when it could not be set aside
};

/// Settles every undo copy that the version before left in the folder. Such a copy names the file that it is
/// for and the bytes before the change of the stretches that it wrote, never what the change left there; its change
/// is put back, with a line, only from a copy of this user's own, where the table is the file that it names, with no
/// link on the way and no other name, that this program may write, and holds nothing but what that change, stopped
/// anywhere, can have left. Any other copy is set aside, with a line naming its file, and written into no file: those
/// are the copies returned.
std::vector<OldUndoCopy> settleOldUndoCopies(const QString& folder, DateTime now);

} // namespace telvoran
