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
