#pragma once

#include <QByteArray>
#include <QString>

// Texts are UTF-8 in memory and Windows-1251 on disk (configuration files, logs). A character
// that Windows-1251 lacks is written as '?'.
QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);
// The same over bytes that lie elsewhere (a field inside a file), without a QByteArray of them.
QString fromCp1251(const char* data, qsizetype size);
// toCp1251 added to the end of `out`, without a copy of its own; returns the bytes added.
qsizetype appendCp1251(QByteArray& out, const QString& text);
