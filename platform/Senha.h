#pragma once

// Login password digests.

#include <QString>

// Login password digests. New ones are libsodium's crypto_pwhash_str (Argon2id at its
// interactive limits); an older "pbkdf2-sha256$<iterations>$<salt>$<digest>" still checks, and
// precisaRenovar says it is to be replaced by the new form.
namespace Senha {
QString digest(const QString &password);
bool confere(const QString &password, const QString &storedDigest);
bool precisaRenovar(const QString &storedDigest);
// The most characters the login's password box takes.
inline constexpr int TamanhoMaximo = 20;
}
