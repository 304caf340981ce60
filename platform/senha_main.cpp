// Changes the login password kept (as a digest) in OrvLumedra.conf:
//   orv-senha <pasta-do-programa>
// The new password is read twice from the standard input. Typed letters become capitals,
// as the login window turns them; a password the login box could not take is refused.
// Exits 0 only when the new digest is in the file.
#include "OrvError.h"
#include "ProgramFolder.h"
#include "Senha.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <termios.h>
#include <unistd.h>

namespace {

// Echo is turned off only when stdin is a terminal whose settings could be read. The old settings
// are restored afterwards, and the newline that the hidden Enter did not echo is printed. Piped
// input is read as it comes, one line per call.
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

// Maps an OrvError number to the reason shown after the settings file's path. Numbers other than
// 61, 70 and 76 get a general file-access message.
QString motivo(int numero)
{
    switch (numero) {
    case 61: return QStringLiteral("disco cheio");
    case 70: return QStringLiteral("permissão negada (pasta ou arquivo somente para leitura, ou de outro usuário)");
    case 76: return QStringLiteral("pasta não encontrada");
    default: return QStringLiteral("erro de acesso ao arquivo");
    }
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
    const QFileInfo pasta(app.arguments()[1]);
    if (!pasta.exists()) {
        err << "A pasta " << pasta.filePath() << " não existe.\n";
        return 1;
    }
    if (!pasta.isDir()) {
        err << pasta.filePath() << " não é uma pasta.\n";
        return 1;
    }
    // Set before any Settings call below.
    ProgramFolder::setPath(pasta.absoluteFilePath());
    // Both entries are trimmed and upper-cased before any check, so "abc1 " and "ABC1" count as
    // the same password.
    const QString a = readHidden(in, out, QStringLiteral("Nova senha: ")).trimmed().toUpper();
    const QString b = readHidden(in, out, QStringLiteral("Repita a nova senha: ")).trimmed().toUpper();
    // The length and character checks look only at the first entry. The second entry only has to
    // equal it, which is checked last.
    if (a.size() < 4) {
        err << "A senha deve ter pelo menos 4 caracteres.\n";
        return 1;
    }
    if (a.size() > Senha::TamanhoMaximo) {
        err << "A senha deve ter no máximo " << Senha::TamanhoMaximo << " caracteres (o que o login aceita).\n";
        return 1;
    }
    for (const QChar c : a) {
        // Control and format characters, such as a tab or a zero-width mark, are refused.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            err << "A senha tem caracteres que não se digitam no login.\n";
            return 1;
        }
    }
    if (a != b) {
        err << "As senhas não conferem.\n";
        return 1;
    }
    try {
        // Only the digest of the upper-cased password is written. If the write throws, the old
        // value is left as the program found it, and the exit code is 1.
        Settings::setValue(QStringLiteral("login/password"), Senha::digest(a));
    } catch (const OrvError &e) {
        err << "Senha não alterada: não foi possível gravar " << Settings::filePath() << " (" << motivo(e.number())
            << ").\n";
        return 1;
    }
    out << "Senha alterada em " << Settings::filePath() << "\n";
    return 0;
}
