#include "library/files.h"

#include "library/program.h"
#include "platform/values/text.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>

namespace telvoran {

namespace {

constexpr int mostTempFiles = 100;

qsizetype nameStart(const QString& path)
{
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/')) + 1;
}

QString tempFilePrefix()
{
    return getprogramname() + "-temp-";
}

} // namespace

qint64 WriteFileFromString(const QString& path, const QByteArray& bytes)
{
    return writeFile(path, bytes) ? bytes.size() : 0;
}

QByteArray ReadStringfromFile(const QString& path)
{
    return readFile(path).value_or(QByteArray());
}

Array::Elements listingRow(const FileEntry& file)
{
    return {file.name, Decimal(file.size), file.modified.date, file.modified.timeText()};
}

int xadir(const QString& mask, Array& listing)
{
    int count = 0;
    for (const FileEntry& file : listFiles(mask.left(nameStart(mask)), mask.mid(nameStart(mask))))
        listing.assign(++count, listingRow(file));
    return count;
}

QString getTempDir()
{
    return (QDir::temp().exists() ? QDir::tempPath() : QStringLiteral(".")) + u'/';
}

QString getTempFile(const QString& extension)
{
    cleanTempFiles();
    for (int number = 1; number <= mostTempFiles; ++number) {
        QFile file(getTempDir() + tempFilePrefix() + padLeft(QString::number(number), 3, u'0') + u'.' + extension);
        if (!file.exists() || file.open(QIODevice::ReadWrite))
            return file.fileName();
    }
    return {};
}

void cleanTempFiles()
{
    for (const FileEntry& file : listFiles(getTempDir(), tempFilePrefix() + "*.*"))
        removeFile(getTempDir() + file.name);
}

bool copyfile(const QString& source, const QString& destination)
{
    const auto bytes = readFile(source);
    return bytes && writeFile(destination, *bytes);
}

bool xrename(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    return moveFile(path, (dot > nameStart(path) ? path.left(dot) : path) + ".bak", IfTaken::Fail);
}

bool xShellOpen(Host& host, const QString& path)
{
    return fileExists(path) && host.open(realPath(path));
}

void xrun(const QString& commandLine)
{
    runCommandLine(commandLine);
}

Separators regionalSettings()
{
    const QLocale locale = QLocale::system();
    return {locale.decimalPoint().isEmpty() ? "," : locale.decimalPoint(),
            locale.groupSeparator().isEmpty() ? "." : locale.groupSeparator()};
}

} // namespace telvoran
