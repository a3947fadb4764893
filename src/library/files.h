#pragma once

#include "library/arrays.h"
#include "platform/os/files.h"
#include "platform/os/host.h"

namespace telvoran {

/// Writes a file whole or not at all. The number of bytes written; 0 when it failed.
qint64 WriteFileFromString(const QString& path, const QByteArray& bytes);

/// A whole file; empty when it cannot be read.
QByteArray ReadStringfromFile(const QString& path);

/// A file's name, size, date and time.
Array::Elements listingRow(const FileEntry& file);

/// Puts a `listingRow` into the array for each plain file that matches a folder and mask. Returns their count.
int xadir(const QString& mask, Array& listing);

/// The temporary folder, ending in a separator.
QString getTempDir();

/// The name of a temporary file that is free or can be overwritten; empty when a hundred are in use.
QString getTempFile(const QString& extension);

/// Deletes the files that `getTempFile` named, but for those in use.
void cleanTempFiles();

/// Copies a file, over any other of the new name. False when it failed.
bool copyfile(const QString& source, const QString& destination);

/// Gives a file the extension ".bak". False when it failed, or that name is taken.
bool xrename(const QString& path);

/// Opens a file with the desktop's program for it. False when there is no such file.
bool xShellOpen(Host& host, const QString& path);

/// Runs a command line through the command processor, and waits for its end.
void xrun(const QString& commandLine);

struct Separators {
    QString decimal;
    QString thousands;
};

/// The separators with which the system's locale writes amounts.
Separators regionalSettings();

} // namespace telvoran
