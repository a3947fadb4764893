#pragma once

#include "platform/os/files.h"
#include "platform/values/date.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace telvoran {

/// Why a file could not be opened to be changed where it stands.
enum class InPlaceRefusal { Absent, Locked, Unreadable };

/// A file opened to be changed where it stands, as another program that shares it expects: through a link,
/// the file that the link names changes, and the file keeps its owner, its rights and its other names. For as
/// long as this lives the file is locked, and it is refused where another program holds a lock on it.
///
/// A change first puts into an undo copy, in a folder of the program's own, the bytes that it is about to
/// overwrite or cut off, so that it needs room for those and for what the file grows by, never for a copy of
/// the file.
/// A change that fails in its middle is undone at once; one stopped by a kill is undone by the next
/// `undoUnfinishedChanges` of that folder, which every opening here, every `readBetweenChanges` and every
/// start of a program of ours call. Either way the file holds all that it held or all that it was to hold,
/// never a mix.
class FileInPlace {
public:
    /// `path` as configured. A file that nobody may write, root included, is opened only to be read.
    static std::variant<FileInPlace, InPlaceRefusal> open(const QString& path, const QString& undoFolder, DateTime now);

    FileInPlace(FileInPlace&& other) noexcept;
    FileInPlace& operator=(FileInPlace&& other) noexcept;
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;
    ~FileInPlace();

    /// What the file holds.
    [[nodiscard]] const QByteArray& bytes() const;

    /// Makes the file hold `bytes`. Nothing when it does; else why it still holds what it held.
    [[nodiscard]] std::optional<WriteFailure> change(const QByteArray& bytes);

private:
    struct Open;
    explicit FileInPlace(std::unique_ptr<Open> open);

    std::unique_ptr<Open> m_open;
};

/// What a file holds, never in the middle of a change: a change that a kill stopped is undone first, as by
/// `undoUnfinishedChanges` of `undoFolder`, and the file is read under a lock that readers share and that a
/// change excludes. A file that another opening has, to change it or to read it alone, ours or another
/// program's, is refused as `Locked` rather than waited for; one whose stopped change cannot be put back, as
/// `Unreadable`.
std::variant<QByteArray, InPlaceRefusal> readBetweenChanges(const QString& path, const QString& undoFolder,
                                                            DateTime now);

/// Puts back, into the files that they were taken from, the bytes of every change that a kill stopped in its
/// middle, and takes their undo copies away. The undo copy of a change that another process of ours still has
/// under way, whose file it keeps locked, is left alone; one whose file is gone or has been replaced since has
/// nothing to go back into, and is taken away.
void undoUnfinishedChanges(const QString& undoFolder, DateTime now);

} // namespace telvoran
