#pragma once

#include <QString>

namespace db {

// Login passwords are kept as salted Argon2id hashes of the case-folded text, so a password
// typed in another letter case still matches, and the stored value reveals nothing.
// An empty password is stored as empty text and matches only an empty typed one.
QString hashPassword(const QString &password);
bool verifyPassword(const QString &stored, const QString &typed);

} // namespace db
