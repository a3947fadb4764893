#include "platform/os/files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace telvoran {

namespace {

QString unfinishedName(const QString& writer)
{
    return ".~" + writer + ".tmp";
}

QString withSlashes(QString path)
{
    return path.replace(u'\\', u'/');
}

/// Up to and with the last slash; empty for a bare name.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString orWorkingFolder(const QString& folder)
{
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

QString spellingIn(const QString& folder, const QString& name)
{
    // Windows has tried every spelling already, and each call of a web service looks for absent flag files.
    if constexpr (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        return name;
    QDirIterator entries(orWorkingFolder(folder), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (entries.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return entries.fileName();
    }
    return name;
}

FileEntry entryOf(const QFileInfo& file)
{
    const QDateTime modified = file.lastModified();
    return {file.fileName(),
            file.size(),
            {Date(modified.date()), std::chrono::milliseconds(modified.time().msecsSinceStartOfDay())}};
}

enum class Renamed { Done, Failed, OtherVolume };

#ifdef Q_OS_WIN

bool flushToDisk(QFile& file)
{
    return file.flush() && _commit(file.handle()) == 0;
}

Renamed renameDurably(const QString& from, const QString& to, IfTaken ifTaken)
{
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (ifTaken == IfTaken::Replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(QDir::toNativeSeparators(from).toStdWString().c_str(),
                    QDir::toNativeSeparators(to).toStdWString().c_str(), flags))
        return Renamed::Done;
    return GetLastError() == ERROR_NOT_SAME_DEVICE ? Renamed::OtherVolume : Renamed::Failed;
}

#else

bool flushToDisk(QFile& file)
{
    return file.flush() && ::fsync(file.handle()) == 0;
}

void flushFolder(const QString& folder)
{
    const int handle = ::open(QFile::encodeName(orWorkingFolder(folder)).constData(), O_RDONLY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

Renamed renameDurably(const QString& from, const QString& to, IfTaken ifTaken)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const unsigned flags = ifTaken == IfTaken::Fail ? RENAME_NOREPLACE : 0;
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), flags);
    // A network file system may not know the flag.
    if (result != 0 && errno == EINVAL && !QFileInfo::exists(to))
        result = std::rename(source.constData(), target.constData());
    if (result != 0)
        return errno == EXDEV ? Renamed::OtherVolume : Renamed::Failed;
    flushFolder(folderOf(to));
    return Renamed::Done;
}

#endif

} // namespace

QString realPath(const QString& path)
{
    QString mapped = withSlashes(path);
    if (mapped.isEmpty() || QFileInfo::exists(mapped))
        return mapped;
    if (mapped.endsWith(u'/'))
        return realPath(mapped.chopped(1)) + u'/';

    const QString folder = realPath(folderOf(mapped));
    const QString name = mapped.mid(mapped.lastIndexOf(u'/') + 1);
    return folder + (QFileInfo::exists(folder + name) ? name : spellingIn(folder, name));
}

QString inRealFolder(const QString& path)
{
    const QString mapped = withSlashes(path);
    return realPath(folderOf(mapped)) + mapped.mid(mapped.lastIndexOf(u'/') + 1);
}

bool fileExists(const QString& path)
{
    return QFileInfo(realPath(path)).isFile();
}

bool folderExists(const QString& path)
{
    return QFileInfo(realPath(path)).isDir();
}

std::optional<QByteArray> readFile(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(realPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        return std::nullopt;
    return bytes;
}

bool makeFolder(const QString& path)
{
    const QString folder = realPath(path);
    return QFileInfo(folder).isDir() || QDir().mkdir(folder);
}

bool writeFile(const QString& path, const QByteArray& bytes, IfTaken ifTaken)
{
    const QString target = inRealFolder(path);
    QFile file(folderOf(target) + unfinishedName(QString::number(QCoreApplication::applicationPid())));
    file.remove(); // left by an earlier process of this number
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const bool written = file.write(bytes) == bytes.size() && flushToDisk(file);
    file.close();
    if (written && file.error() == QFile::NoError && renameDurably(file.fileName(), target, ifTaken) == Renamed::Done)
        return true;
    file.remove();
    return false;
}

void removeUnfinishedFiles(const QString& folder)
{
    QDirIterator files(orWorkingFolder(realPath(folder)), {unfinishedName("[0-9]*")}, QDir::Files | QDir::Hidden);
    while (files.hasNext())
        QFile::remove(files.next());
}

bool moveFile(const QString& from, const QString& to, IfTaken ifTaken)
{
    const QString source = realPath(from);
    const Renamed renamed = renameDurably(source, inRealFolder(to), ifTaken);
    if (renamed != Renamed::OtherVolume)
        return renamed == Renamed::Done;
    const auto bytes = readFile(source);
    return bytes && writeFile(to, *bytes, ifTaken) && QFile::remove(source);
}

bool removeFile(const QString& path)
{
    return !path.isEmpty() && QFile::remove(realPath(path));
}

std::optional<FileEntry> fileEntry(const QString& path)
{
    const QFileInfo file(realPath(path));
    return file.isFile() ? std::optional(entryOf(file)) : std::nullopt;
}

std::vector<FileEntry> listFiles(const QString& folder, const QString& mask)
{
    const auto pattern = QRegularExpression::fromWildcard(mask, Qt::CaseInsensitive);
    std::vector<FileEntry> files;
    QDirIterator entries(orWorkingFolder(realPath(folder)), QDir::Files | QDir::NoSymLinks);
    while (entries.hasNext()) {
        entries.next();
        if (pattern.match(entries.fileName()).hasMatch())
            files.push_back(entryOf(entries.fileInfo()));
    }
    std::ranges::sort(files, {}, &FileEntry::name);
    return files;
}

bool FolderWatch::mayHaveChanged() const
{
    constexpr qint64 settledMilliseconds = 2000;
    const QDateTime now = stamp();
    return !m_stamp.isValid() || !now.isValid() || now != m_stamp || m_stamp.msecsTo(m_listedAt) < settledMilliseconds;
}

void FolderWatch::listing()
{
    m_listedAt = QDateTime::currentDateTimeUtc();
    m_stamp = stamp();
}

QDateTime FolderWatch::stamp() const
{
    const QFileInfo folder(orWorkingFolder(realPath(m_folder)));
    return folder.isDir() ? folder.lastModified().toUTC() : QDateTime();
}

} // namespace telvoran
