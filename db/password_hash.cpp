#include "db/password_hash.h"

#include "db/database.h"

#include <sodium.h>

namespace db {

namespace {
void ensureSodium()
{
    if (sodium_init() < 0)
        throw DbError(QStringLiteral("libsodium could not be initialised"));
}

// Argon2id with 32 MiB and three passes: close in cost to libsodium's "interactive"
// setting (64 MiB, two passes) and within the recommended range, but the login no longer doubles
// the program's memory. Stored hashes name their own settings, so older ones still verify.
constexpr unsigned long long kOpsLimit = 3;
constexpr size_t kMemLimit = size_t(32) << 20;

QByteArray folded(const QString &password)
{
    return password.toCaseFolded().toUtf8();
}
} // namespace

QString hashPassword(const QString &password)
{
    if (password.isEmpty())
        return QString();
    ensureSodium();
    const QByteArray pw = folded(password);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), pw.size(), kOpsLimit, kMemLimit) != 0)
        throw DbError(QStringLiteral("out of memory while hashing a password"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &stored, const QString &typed)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    if (typed.isEmpty())
        return false;
    ensureSodium();
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = folded(typed);
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), pw.size()) == 0;
}

} // namespace db
