// Login password digests: made, checked, and an older form marked for renewal.
#include "Senha.h"

#include "OrvError.h"

#include <QPasswordDigestor>
#include <QStringList>

#include <sodium.h>

namespace {

void iniciaSodium()
{
    // sodium_init is tried only once per process. If it failed, every later call throws 51 again.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw OrvError(51, QStringLiteral("libsodium could not start."));
}

// The stored form is "pbkdf2-sha256$iterations$salt$key", with the salt and key in base64. Any
// other shape, an iteration count outside 1000 to 10,000,000, or an empty key gives false. The key
// is derived at the stored key's length and compared with sodium_memcmp.
bool confereAntigo(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QStringLiteral("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1000 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (expected.isEmpty())
        return false;
    const QByteArray got = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                                              iterations, quint64(expected.size()));
    return got.size() == expected.size() && sodium_memcmp(got.constData(), expected.constData(), size_t(got.size())) == 0;
}

} // namespace

QString Senha::digest(const QString &password)
{
    iniciaSodium();
    const QByteArray clear = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // This uses libsodium's string form with the interactive limits. A nonzero result raises 7.
    if (crypto_pwhash_str(out, clear.constData(), quint64(clear.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw OrvError(7, QStringLiteral("Not enough memory to hash the password."));
    return QString::fromLatin1(out);
}

bool Senha::confere(const QString &password, const QString &stored)
{
    iniciaSodium();
    if (stored.startsWith(QStringLiteral("pbkdf2-sha256$")))
        return confereAntigo(password, stored);
    const QByteArray digest = stored.toLatin1();
    // An empty digest, or one that fills the whole buffer with no room for its terminating zero,
    // is refused before libsodium reads it.
    if (digest.isEmpty() || digest.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray clear = password.toUtf8();
    return crypto_pwhash_str_verify(digest.constData(), clear.constData(), quint64(clear.size())) == 0;
}

bool Senha::precisaRenovar(const QString &stored)
{
    iniciaSodium();
    const QByteArray digest = stored.toLatin1();
    // Anything that is not argon2id, including a pbkdf2 digest, is renewed. Otherwise, libsodium
    // compares the digest's settings with the current interactive limits, and any nonzero result
    // means renew.
    if (!digest.startsWith("$argon2id$"))
        return true;
    return crypto_pwhash_str_needs_rehash(digest.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}
