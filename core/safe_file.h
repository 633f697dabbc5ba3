#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Replaces the whole content of the file at path with data. The bytes go to a temporary file
// beside it, which takes the old file's place only when every byte has been written; on any
// failure (disk full, no rights, the folder gone) the old file stays exactly as it was, the
// temporary is removed, false is returned and *error (when given) holds the reason.
bool writeFileWhole(const QString &path, const QByteArray &data, QString *error = nullptr);
// The same for content given in pieces, written one after another.
bool writeFileWhole(const QString &path, const QList<QByteArray> &parts, QString *error = nullptr);
