#pragma once

#include <QByteArray>
#include <QString>

// The single-byte character sets of older file formats, where every character of a text takes one byte.
// Accents written apart are joined to their letters first, since the sets hold the two only as one. A
// character that a set lacks becomes its letter without the accents when the set has that, and "?"
// otherwise: an emoji is one "?", and so is an accent with no letter before it.

namespace telvoran {

QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

QByteArray toDos850(const QString& text);
QString fromDos850(const QByteArray& bytes);

QByteArray toDos437(const QString& text);
QString fromDos437(const QByteArray& bytes);

} // namespace telvoran
