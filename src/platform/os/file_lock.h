#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace telvoran {

/// A lock on a file, which the system gives up when its holder closes it or its process ends, however
/// that ends. It binds every process that asks for it, on any computer that shares the file.
class FileLock {
public:
    /// Takes it without waiting, and writes the note into the file for those that find it taken.
    /// Nothing when another holds it, or the file cannot be opened.
    static std::unique_ptr<FileLock> take(const QString& path, const QByteArray& note);
    /// The note of the holder, or of the last one; never one that is still being written.
    static QByteArray noteOf(const QString& path);

    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(qintptr handle) : m_handle(handle) {}

    qintptr m_handle;
};

} // namespace telvoran
