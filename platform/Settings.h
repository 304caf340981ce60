#pragma once

// The settings file (OrvLumedra.conf).

#include <QString>
#include <QVariant>

// OrvLumedra.conf in the program folder: what the old program had built in (central hosts
// and their accounts, the ODBC driver name, the login digest, the special user name, the
// update server and its signing key, the author's PIX key). Created with the defaults when
// missing, readable by its owner only. Secrets read from it are never logged or shown.
namespace Settings {

inline constexpr const char *FileName = "OrvLumedra.conf";

QString filePath();
// Writes the file with the default values when it does not exist or is empty (mode 0600 from
// its first byte); a failed write leaves no file and raises OrvError (61 disk full, 70, 75, 76).
// A named pipe, a device or a socket of its name is never read: FileFailure (75, "não é um
// arquivo comum"), and the reads take the defaults.
void ensureFile();
QString text(const QString &key);
int integer(const QString &key);
// Rewrites the whole file with one value changed; raises OrvError when the file cannot be
// written (then it stays as it was), or when it belongs to another user.
void setValue(const QString &key, const QVariant &value);

} // namespace Settings
