#pragma once

#include <QByteArray>
#include <QString>

// The single-byte character sets of older file formats. A character that one lacks becomes its letter
// without the accent when the set has that, and "?" otherwise; an accent written apart after a letter,
// which the set cannot join to it, is left out.

namespace telvoran {

/// A text with each accent joined to its letter. Some systems paste an accent as a character of its
/// own after the letter, and the code pages hold the two only as one.
QString composed(const QString& text);

QByteArray toWindows1252(const QString& text);
QString fromWindows1252(const QByteArray& bytes);

QByteArray toDos850(const QString& text);
QString fromDos850(const QByteArray& bytes);

QByteArray toDos437(const QString& text);
QString fromDos437(const QByteArray& bytes);

} // namespace telvoran
