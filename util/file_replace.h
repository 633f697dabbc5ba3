#pragma once

#include <QString>

namespace backup {

// Renames from over to in one step (an existing to is replaced atomically; on a crash either
// the old or the new file is there) and makes the rename durable. Throws TUserError.
void replaceFile(const QString &from, const QString &to);

} // namespace backup
