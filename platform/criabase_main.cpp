// Writes a blank OrvLumedra.orv (every table, the saved-query catalog) at the given path.
// An existing file is left as it is, so running the setup again never loses data.
#include "LocalDatabase.h"
#include "OrvError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "uso: orv-criabase <pasta-do-programa>/OrvLumedra.orv\n";
        return 2;
    }
    const QString path = args[1];
    try {
        if (QFile::exists(path)) {
            // Opening brings an older file up to the current schema.
            LocalDatabase::open(path, false);
            out << "Base de dados existente mantida: " << path << "\n";
            return 0;
        }
        LocalDatabase::createBlank(path);
        out << "Base de dados criada: " << path << "\n";
        return 0;
    } catch (const OrvError &e) {
        err << "Erro " << e.number() << ": " << e.description() << "\n";
        return 1;
    }
}
