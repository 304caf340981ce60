/*
 * Brings up a private MariaDB server for one test and loads it. start() builds a data folder with
 * mariadb-install-db, picks a free port, launches mariadbd through launch(), then sends the
 * fixture and the account setup through client() as root over the Unix socket. restart() and the
 * destructor stop the same QProcess through Para_Servidor. restart() relaunches on the stored
 * m_port and the existing data folder, so start() must have run first. Both the installer and the
 * server are tied to this process's death, so neither outlives a killed test.
 */
#include "MariaDbServer.h"

#include "Settings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#ifndef ORV_SOURCE_DIR
#error ORV_SOURCE_DIR must name the source folder
#endif

namespace {

// The socket lives inside the test's own folder, so client() and launch() agree on it and no two
// tests' servers share one.
QString socketPath(const PastaDeTeste &dir)
{
    return QDir(dir.path()).filePath(QStringLiteral("mysqld.sock"));
}

// The server dies with this process, however it ends; a test that died
// before its child could ask for that leaves no server either.
void morreComOTeste(QProcess &p)
{
    // The pid is taken before the fork. Inside the child, getppid() is compared with it, so a
    // parent that died between the fork and the prctl call is caught, and the child exits with 127
    // instead of running orphaned.
    const pid_t teste = getpid();
    // The modifier runs in the child after fork and before exec. PR_SET_PDEATHSIG has the kernel
    // send SIGKILL to mariadbd when this process goes.
    p.setChildProcessModifier([teste] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != teste)
            _exit(127);
    });
}

// The installer runs in a process group of its own, under a shell that ends the whole group
// when this process dies (its shells and the bootstrap server would otherwise go on writing
// into a folder the next test may be removing). Its exit code is the installer's.
void instalaNoGrupo(QProcess &p, const QStringList &args)
{
    const pid_t teste = getpid();
    p.setChildProcessModifier([teste] {
        // setpgid(0, 0) makes the shell the leader of a new group whose id is its pid, which lets
        // start() later signal the whole group through the negated pid. The shell is sent SIGTERM
        // rather than SIGKILL so that its trap can run.
        if (::setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != teste)
            _exit(127);
    });
    // The installer runs in the background and the shell waits on it, so the TERM trap can still
    // fire. "sh" fills $0, so "$@" is mariadb-install-db followed by args. wait $! makes the
    // installer's exit code the shell's.
    p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"),
                                                   QStringLiteral("trap 'kill -KILL 0' TERM; \"$@\" & wait $!"),
                                                   QStringLiteral("sh"), QStringLiteral("mariadb-install-db")}
                                           + args);
}

} // namespace

MariaDbServer::MariaDbServer() = default;

MariaDbServer::~MariaDbServer()
{
    // Para_Servidor returns at once when the server is not running, so destroying an object whose
    // start() failed stops nothing.
    Para_Servidor(m_server);
}

bool MariaDbServer::start(QString *error)
{
    // The lambda stores the message only when the caller passed an error pointer, and always
    // returns false, so each failure path is a single return.
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    const QString data = QDir(m_dir.path()).filePath(QStringLiteral("data"));
    // A temporary folder of its own: a server starting clears the leftovers of the shared one,
    // temporary tables of another test's server included.
    const QString tmp = QDir(m_dir.path()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    // An invalid folder means PastaDeTeste could not make or hold it; its error string says why.
    if (!m_dir.isValid())
        return fail(QStringLiteral("cannot make the server's folder: ") + m_dir.errorString());
    QProcess install;
    instalaNoGrupo(install, {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data, QStringLiteral("--user=root"),
                             QStringLiteral("--auth-root-authentication-method=socket"), QStringLiteral("--skip-test-db"),
                             QStringLiteral("--tmpdir=") + tmp});
    // Read right after start: this pid is also the group id set by instalaNoGrupo. If the start
    // failed it is 0, and the group kill below is skipped.
    const pid_t grupo = pid_t(install.processId());
    // A timeout of 120 s, a crash, or a nonzero exit code all count as failure.
    const bool instalado = install.waitForFinished(120000) && install.exitStatus() == QProcess::NormalExit
        && install.exitCode() == 0;
    if (grupo > 0)
        ::kill(-grupo, SIGKILL); // whatever of the installer is left
    if (!instalado)
        return fail(QStringLiteral("mariadb-install-db: ") + QString::fromLocal8Bit(install.readAllStandardError()));
    // The port was free a moment ago. launch binds mariadbd to it, and restart reuses it.
    m_port = Porta_Livre();
    if (!launch(error))
        return false;
    QFile fixture(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/tarvex.sql"));
    if (!fixture.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("fixture missing"));
    QString e;
    const QString setup = QStringLiteral("CREATE DATABASE tarvex CHARACTER SET utf8mb4; USE tarvex;\n")
        + QString::fromUtf8(fixture.readAll())
        + QStringLiteral("\nCREATE USER 'orvlumedra'@'127.0.0.1' IDENTIFIED BY 'senha-de-teste';\n"
                         "CREATE USER 'orvlumedra'@'localhost' IDENTIFIED BY 'senha-de-teste';\n"
                         "GRANT SELECT ON tarvex.* TO 'orvlumedra'@'127.0.0.1';\n"
                         "GRANT SELECT ON tarvex.* TO 'orvlumedra'@'localhost';\n"
                         "GRANT INSERT, DELETE ON tarvex.tbllanc TO 'orvlumedra'@'127.0.0.1';\n"
                         "GRANT INSERT, DELETE ON tarvex.tbllanc TO 'orvlumedra'@'localhost';\n");
    // No extra arguments means no default database; the setup's own USE selects it.
    if (!client({}, setup, nullptr, &e))
        return fail(e);
    return true;
}

// Runs the mariadb command-line client as root over the socket. -N drops column headers and -B
// gives tab-separated batch output. The SQL is written to stdin and the write channel is closed,
// so the client sees end of input and exits.
bool MariaDbServer::client(const QStringList &args, const QString &sql, QString *output, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"), QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-uroot"),
                                                   QStringLiteral("--socket=") + socketPath(m_dir), QStringLiteral("-N"),
                                                   QStringLiteral("-B")}
                                           + args);
    // A client that cannot start returns false without filling error.
    if (!p.waitForStarted(10000))
        return false;
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    // On a 60 s timeout or a nonzero exit, stderr becomes the error and output is left untouched.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

bool MariaDbServer::launch(QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    const QString data = QDir(m_dir.path()).filePath(QStringLiteral("data"));
    const QString tmp = QDir(m_dir.path()).filePath(QStringLiteral("tmp"));
    // Merged channels put the server's log and errors in one stream, which Espera_Servidor reports
    // when the server ends early.
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    morreComOTeste(m_server);
    m_server.start(QStringLiteral("/usr/sbin/mariadbd"),
                   {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                    QStringLiteral("--socket=") + socketPath(m_dir), QStringLiteral("--port=%1").arg(m_port),
                    QStringLiteral("--bind-address=127.0.0.1"), QStringLiteral("--user=root"),
                    QStringLiteral("--tmpdir=") + tmp,
                    QStringLiteral("--pid-file=") + QDir(m_dir.path()).filePath(QStringLiteral("mysqld.pid")),
                    QStringLiteral("--skip-log-bin"), QStringLiteral("--innodb-buffer-pool-size=32M"),
                    QStringLiteral("--character-set-server=utf8mb4"), QStringLiteral("--collation-server=utf8mb4_general_ci")});
    if (!m_server.waitForStarted(10000))
        return fail(QStringLiteral("mariadbd did not start"));
    QString motivo;
    // Espera_Servidor polls the TCP port. This returns true once the port answers; otherwise it
    // stores the reason through fail.
    return Espera_Servidor(m_server, m_port, &motivo) || fail(motivo);
}

bool MariaDbServer::restart(QString *error)
{
    // The server gets 30 s to shut down cleanly before it is killed. The data folder and m_port
    // stay, so launch brings back the same database.
    Para_Servidor(m_server, 30000);
    return launch(error);
}

bool MariaDbServer::root(const QString &sql, QString *output, QString *error)
{
    // The database name is the client's positional argument, so the statements run inside tarvex.
    return client({QStringLiteral("tarvex")}, sql, output, error);
}

void MariaDbServer::useAsHostA()
{
    // The port is only known after start(), so this must follow it. The account comes from user(),
    // password() and database().
    Settings::setValue(QStringLiteral("central/hostA"), QStringLiteral("127.0.0.1"));
    Settings::setValue(QStringLiteral("central/hostA_port"), m_port);
    Settings::setValue(QStringLiteral("central/hostA_user"), user());
    Settings::setValue(QStringLiteral("central/hostA_password"), password());
    Settings::setValue(QStringLiteral("central/hostA_database"), database());
}
