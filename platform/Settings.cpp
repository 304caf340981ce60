// The settings file: its defaults, its reads and its writes.
#include "Settings.h"

#include "FileError.h"
#include "OrvError.h"
#include "ProgramFolder.h"
#include "SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Default values. The central accounts carry no password: the ministry gives each congregation
// its account, which goes into this file (README).
const QHash<QString, QVariant> &defaults()
{
    static const QHash<QString, QVariant> d = {
        // The update server (publishes Atualiza.xxx and its signature Atualiza.xxx.sig) and the
        // base64 public key that must have signed the package; without a key nothing is installed.
        {QStringLiteral("update/server"), QStringLiteral("https://atualizacao.orvalen.com.br/orvlumedra")},
        {QStringLiteral("update/public_key"), QString()},
        // The largest update accepted, in megabytes.
        {QStringLiteral("update/max_mb"), 200},
        // The two web pages of the about box.
        {QStringLiteral("about/info_page"), QStringLiteral("https://www.orvalen.com.br/")},
        {QStringLiteral("about/video_page"), QStringLiteral("https://www.orvalen.com.br/orvlumedra/video")},
        {QStringLiteral("central/driver"), QStringLiteral("MySQL ODBC 5.1 Driver")},
        {QStringLiteral("central/hostA"), QStringLiteral("bd.tarvex.org.br")},
        {QStringLiteral("central/hostA_user"), QStringLiteral("orvlumedra")},
        {QStringLiteral("central/hostA_password"), QString()},
        {QStringLiteral("central/hostA_database"), QStringLiteral("tarvex")},
        {QStringLiteral("central/hostA_port"), 49010},
        {QStringLiteral("central/hostB"), QStringLiteral("bd2.tarvex.org.br")},
        {QStringLiteral("central/hostB_user"), QStringLiteral("orvlumedra")},
        {QStringLiteral("central/hostB_password"), QString()},
        {QStringLiteral("central/hostB_database"), QStringLiteral("tarvex")},
        {QStringLiteral("central/hostB_port"), 3306},
        // The login password as libsodium's Argon2id digest (the default password is in the
        // README; orv-senha writes a new one).
        {QStringLiteral("login/password"),
         QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$zUyfSPzBcAfMltNMEO+F3g$cXbwDTlHtTNwPNRZbW1KLR/iUzCFPYrzrMBrQlkvWmA")},
        // The user name that may change the bank fields of the parameters once they are filled.
        {QStringLiteral("parameters/special_user"), QStringLiteral("GESTOR")},
        // The author's PIX key, drawn as the donation QR code.
        {QStringLiteral("donation/pix_key"), QStringLiteral("orvalen.zuvururu@pix.org.br")},
    };
    return d;
}

// A text value as QSettings writes it in an INI file: between quotes, with its backslashes,
// quotes and line breaks escaped, so that ";", "," and blanks at either end survive.
QByteArray iniText(const QString &value)
{
    QString v = value;
    if (v.startsWith(QLatin1Char('@')))
        v.prepend(QLatin1Char('@'));
    QByteArray out = "\"";
    for (const QChar c : v) {
        switch (c.unicode()) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c.unicode() < 0x20)
                throw OrvError(5, QStringLiteral("A setting holds a control character."));
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

QByteArray iniValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return QByteArray::number(v.toLongLong());
    case QMetaType::QStringList: {
        const QStringList items = v.toStringList();
        if (items.isEmpty())
            return "@Invalid()";
        QList<QByteArray> parts;
        for (const QString &s : items)
            parts << iniText(s);
        return parts.join(", ");
    }
    default: return iniText(v.toString());
    }
}

// The whole file, one section per first part of the keys.
QByteArray iniBytes(const QMap<QString, QVariant> &values)
{
    QMap<QString, QList<QPair<QString, QVariant>>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int slash = int(it.key().indexOf(QLatin1Char('/')));
        const QString section = slash < 0 ? QStringLiteral("General") : it.key().left(slash);
        QString key = slash < 0 ? it.key() : it.key().mid(slash + 1);
        key.replace(QLatin1Char('/'), QLatin1Char('\\'));
        sections[section].append({key, it.value()});
    }
    QByteArray out;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        if (!out.isEmpty())
            out += '\n';
        out += '[' + s.key().toUtf8() + "]\n";
        for (const auto &kv : s.value())
            out += kv.first.toUtf8() + '=' + iniValue(kv.second) + '\n';
    }
    return out;
}

// Writes every value into the settings file at once, readable by its owner only from its first
// byte; a failure leaves the file as it was and raises OrvError (61 disk full, ...).
void writeAll(const QMap<QString, QVariant> &values)
{
    const QString path = Settings::filePath();
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw OrvError(76, QStringLiteral("Folder not found: %1").arg(info.absolutePath()));
    if (info.exists() && !info.isFile())
        throw OrvError(75, QStringLiteral("%1 is not a file").arg(path));
    if (info.exists() && info.ownerId() != uint(::geteuid()))
        throw OrvError(70, QStringLiteral("%1 belongs to another user").arg(path));
    const QDateTime antes = info.exists() ? info.lastModified() : QDateTime();
    SafeFile::write(path, iniBytes(values), SafeFile::OwnerOnly, [&](const QString &written) {
        // what QSettings reads back is exactly what was meant
        QSettings s(written, QSettings::IniFormat);
        if (s.status() != QSettings::NoError)
            return false;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (it.value().typeId() == QMetaType::QStringList ? s.value(it.key()).toStringList() != it.value().toStringList()
                                                               : s.value(it.key()).toString() != it.value().toString())
                return false;
        return s.allKeys().size() == values.size();
    });
    // QSettings keeps the file's contents while its size and time stay the same: a change of the
    // same size written within the same tick of the file clock would go unseen by the next read.
    if (antes.isValid() && QFileInfo(path).lastModified().toMSecsSinceEpoch() <= antes.toMSecsSinceEpoch()) {
        const qint64 ms = antes.toMSecsSinceEpoch() + 1;
        const struct timespec tempos[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), tempos, 0);
    }
}

// A settings file of 0 bytes (a write cut short by a full disk) counts as missing.
bool fileUsable(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && (!info.isFile() || info.size() > 0);
}

} // namespace

namespace {
// The value of key in the settings file, else its default. Reads fall back on the defaults when
// the file cannot be written, or is no regular file (a named pipe of its name would hold every
// read for ever); the start-up says why.
QVariant valueOf(const QString &key)
{
    try {
        Settings::ensureFile();
    } catch (const OrvError &) {
    }
    if (SafeFile::whyNotRegular(Settings::filePath()) != 0)
        return defaults().value(key);
    QSettings s(Settings::filePath(), QSettings::IniFormat);
    return s.value(key, defaults().value(key));
}
} // namespace

QString Settings::filePath()
{
    return ProgramFolder::file(QString::fromLatin1(FileName));
}

void Settings::ensureFile()
{
    if (const int e = SafeFile::whyNotRegular(filePath()); e == FileError::NotRegular)
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), filePath(), FileError::MissingFile);
    if (fileUsable(filePath()))
        return;
    QMap<QString, QVariant> values;
    for (auto it = defaults().cbegin(); it != defaults().cend(); ++it)
        values.insert(it.key(), it.value());
    writeAll(values);
}

QString Settings::text(const QString &key)
{
    return valueOf(key).toString();
}

int Settings::integer(const QString &key)
{
    return valueOf(key).toInt();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    ensureFile();
    QMap<QString, QVariant> values;
    {
        QSettings s(filePath(), QSettings::IniFormat);
        if (s.status() != QSettings::NoError)
            throw OrvError(75, QStringLiteral("Cannot read %1").arg(filePath()));
        for (const QString &k : s.allKeys())
            values.insert(k, s.value(k));
    }
    values.insert(key, value);
    writeAll(values);
}
