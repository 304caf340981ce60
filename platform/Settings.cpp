#include "Settings.h"

#include "ProgramFolder.h"

#include <QFile>
#include <QHash>
#include <QSettings>

namespace {

// Default values. The central accounts, the special user and the login digest keep the roles
// of the values the old program compiled in; a treasurer changes them here.
const QHash<QString, QVariant> &defaults()
{
    static const QHash<QString, QVariant> d = {
        // The update server (publishes Atualiza.xxx and its signature Atualiza.xxx.sig) and the
        // base64 public key that must have signed the package; without a key nothing is installed.
        {QStringLiteral("update/server"), QStringLiteral("https://atualizacao.orvalen.com.br/orvlumedra")},
        {QStringLiteral("update/public_key"), QString()},
        // The two web pages of the about box.
        {QStringLiteral("about/info_page"), QStringLiteral("https://www.orvalen.com.br/")},
        {QStringLiteral("about/video_page"), QStringLiteral("https://www.orvalen.com.br/orvlumedra/video")},
        {QStringLiteral("central/driver"), QStringLiteral("MySQL ODBC 5.1 Driver")},
        {QStringLiteral("central/hostA"), QStringLiteral("bd.tarvex.org.br")},
        {QStringLiteral("central/hostA_user"), QStringLiteral("orvlumedra")},
        {QStringLiteral("central/hostA_password"), QStringLiteral("Tv#49010orv")},
        {QStringLiteral("central/hostA_database"), QStringLiteral("tarvex")},
        {QStringLiteral("central/hostA_port"), 49010},
        {QStringLiteral("central/hostB"), QStringLiteral("bd2.tarvex.org.br")},
        {QStringLiteral("central/hostB_user"), QStringLiteral("orvlumedra")},
        {QStringLiteral("central/hostB_password"), QStringLiteral("Tv#3306orv")},
        {QStringLiteral("central/hostB_database"), QStringLiteral("tarvex")},
        {QStringLiteral("central/hostB_port"), 3306},
        // The login password as a salted PBKDF2 digest (the default password is in the README;
        // orv-senha writes a new one).
        {QStringLiteral("login/password"),
         QStringLiteral("pbkdf2-sha256$120000$T3J2THVtZWRyYS1wYWRyYW8=$sSTsHjKVav9cyKJstF7Ol3PjZzGaUdWcj2fodWXlA00=")},
        // The user name that may change the bank fields of the parameters once they are filled.
        {QStringLiteral("parameters/special_user"), QStringLiteral("GESTOR")},
        // The author's PIX key, drawn as the donation QR code.
        {QStringLiteral("donation/pix_key"), QStringLiteral("orvalen.zuvururu@pix.org.br")},
    };
    return d;
}

} // namespace

QString Settings::filePath()
{
    return ProgramFolder::file(QString::fromLatin1(FileName));
}

void Settings::ensureFile()
{
    const QString path = filePath();
    if (QFile::exists(path))
        return;
    {
        QSettings s(path, QSettings::IniFormat);
        for (auto it = defaults().cbegin(); it != defaults().cend(); ++it)
            s.setValue(it.key(), it.value());
        s.sync();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

QString Settings::text(const QString &key)
{
    ensureFile();
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(key, defaults().value(key)).toString();
}

int Settings::integer(const QString &key)
{
    ensureFile();
    QSettings s(filePath(), QSettings::IniFormat);
    return s.value(key, defaults().value(key)).toInt();
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    ensureFile();
    QSettings s(filePath(), QSettings::IniFormat);
    s.setValue(key, value);
    s.sync();
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
}
