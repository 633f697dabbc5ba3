#pragma once

#include <QString>

// The help document shipped beside the program is a one-page web archive (.mht): a MIME
// message whose text/html part holds the manual. htmlOfWebArchive() returns that page's HTML,
// or an empty text when the file cannot be read or holds no HTML part.
QString htmlOfWebArchive(const QString &path);
// Same from the archive's bytes.
QString htmlOfWebArchiveData(const QByteArray &data);
