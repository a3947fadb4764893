#pragma once

#include "platform/values/date.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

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
bool folderExists(const QString& path);
std::optional<QByteArray> readFile(const QString& path);

/// Makes one folder inside an existing one. True also when it is there already.
bool makeFolder(const QString& path);

enum class IfTaken { Replace, Fail };

/// Writes under a temporary name that no mask of ours matches, flushes, and renames: after a crash
/// the file is whole or absent. The last name is taken as given, and a link there is not followed.
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes, IfTaken ifTaken = IfTaken::Replace);

/// Why a file could not be written.
enum class WriteFailure { NoRoom, TooLarge, NotAllowed, Other };

/// `writeFile`, which gives nothing when the file was written, and else why not.
[[nodiscard]] std::optional<WriteFailure> writeFileOrSayWhy(const QString& path, const QByteArray& bytes,
                                                            IfTaken ifTaken = IfTaken::Replace);

/// The reason, to end a message to the operator: ": no queda espacio en el disco". Empty where the system
/// gave none that helps.
QString reasonText(WriteFailure failure);

/// Removes from a folder what `writeFile` had begun when its program was stopped. A write that another
/// program has under way there fails, and says so.
void removeUnfinishedFiles(const QString& folder);

/// Moves by rename, so that the file is always whole in exactly one place.
[[nodiscard]] bool moveFile(const QString& from, const QString& to, IfTaken ifTaken = IfTaken::Replace);

bool removeFile(const QString& path);

struct FileEntry {
    QString name; ///< without its folder
    qint64 size = 0;
    DateTime modified;
};

std::optional<FileEntry> fileEntry(const QString& path);

/// The plain files of a folder whose names match a mask ("sob*.xml") in any case, sorted by name.
/// Hidden files and links are left out.
std::vector<FileEntry> listFiles(const QString& folder, const QString& mask = QStringLiteral("*"));

/// Whether a folder may have gained or lost files since it was last listed. Listing a big folder costs what
/// its files cost; looking at the folder itself costs nothing.
class FolderWatch {
public:
    explicit FolderWatch(QString folder) : m_folder(std::move(folder)) {}

    [[nodiscard]] const QString& folder() const { return m_folder; }
    /// True unless the folder is as it was when last listed, and had been so for a while then: a file
    /// system may stamp changes less finely than a listing follows them.
    [[nodiscard]] bool mayHaveChanged() const;
    /// To be called just before the folder is listed.
    void listing();

private:
    [[nodiscard]] QDateTime stamp() const;

    QString m_folder;
    QDateTime m_stamp;
    QDateTime m_listedAt;
};

} // namespace telvoran
