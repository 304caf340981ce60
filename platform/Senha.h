#pragma once

#include <QString>

// Password digests: "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>".
namespace Senha {
QString digest(const QString &password, int iterations = 120000);
// Constant-time comparison of a password against a stored digest.
bool confere(const QString &password, const QString &storedDigest);
}
