// Changes the login password kept (as a digest) in OrvLumedra.conf:
//   orv-senha <pasta-do-programa>
// The new password is read twice from the standard input. Typed letters become capitals,
// as the login window turns them.
#include "ProgramFolder.h"
#include "Senha.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace {

QString readHidden(QTextStream &in, QTextStream &out, const QString &prompt)
{
    out << prompt << Qt::flush;
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    const QString line = in.readLine();
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        out << "\n";
    }
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin), out(stdout), err(stderr);
    if (app.arguments().size() != 2) {
        err << "uso: orv-senha <pasta-do-programa>\n";
        return 2;
    }
    ProgramFolder::setPath(app.arguments()[1]);
    const QString a = readHidden(in, out, QStringLiteral("Nova senha: ")).trimmed().toUpper();
    const QString b = readHidden(in, out, QStringLiteral("Repita a nova senha: ")).trimmed().toUpper();
    if (a.size() < 4) {
        err << "A senha deve ter pelo menos 4 caracteres.\n";
        return 1;
    }
    if (a != b) {
        err << "As senhas não conferem.\n";
        return 1;
    }
    Settings::setValue(QStringLiteral("login/password"), Senha::digest(a));
    out << "Senha alterada em " << Settings::filePath() << "\n";
    return 0;
}
