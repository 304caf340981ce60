#pragma once

// The program folder.

#include <QString>

// The program folder: where the executable, its database, INI file, pictures and settings
// live. By default the folder of the executable; tests point it elsewhere.
namespace ProgramFolder {
QString path();
// The folder followed by a file name given as the old program wrote it ("\OrvLumedra.orv").
QString file(const QString &name);
void setPath(const QString &folder);
}
