// The program folder: the executable's, unless a test points elsewhere.
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString g_folder;
}

QString ProgramFolder::path()
{
    // An empty override counts as none, so setPath with an empty string restores the executable's
    // folder.
    if (!g_folder.isEmpty())
        return g_folder;
    return QCoreApplication::applicationDirPath();
}

QString ProgramFolder::file(const QString &name)
{
    QString n = name;
    // Leading slashes and backslashes go, so \OrvLumedra.orv joins the folder rather than counting
    // as absolute.
    while (n.startsWith(QLatin1Char('\\')) || n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return QDir(path()).filePath(n);
}

void ProgramFolder::setPath(const QString &folder)
{
    g_folder = folder;
}
