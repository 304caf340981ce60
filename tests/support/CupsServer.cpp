/*
 * Runs a private CUPS scheduler for tests. start writes a configuration under a temporary folder,
 * listening on a free loopback port, and inicia launches cupsd in the foreground and then points
 * both the environment and the CUPS library at it. Queues are added through lpadmin by admin, each
 * printing to a PDF file under saida, and jobs and waitFinished ask the scheduler for its jobs
 * through the library. A start after stop reuses the port and files already written. The
 * destructor stops the scheduler and resets the library's server.
 */
#include "CupsServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <cups/cups.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces the file's contents; false when it cannot be opened or the write fails.
bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) >= 0;
}

// The generic PDF printer of cups-filters: what it prints is a PDF of the pages.
const char *const kDriver = "lsb/usr/cupsfilters/Generic-PDF_Printer-PDF.ppd";

} // namespace

CupsServer::CupsServer() = default;

CupsServer::~CupsServer()
{
    Para_Servidor(m_cupsd);
    // Resets the library to its default server and drops the variable inicia set, so later code
    // does not reach the stopped scheduler.
    cupsSetServer(nullptr);
    qunsetenv("CUPS_SERVER");
}

void CupsServer::stop()
{
    Para_Servidor(m_cupsd);
}

bool CupsServer::start(QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    if (!QFile::exists(QStringLiteral("/usr/sbin/cupsd")))
        return fail(QStringLiteral("cupsd is missing (scripts/setup.sh --testes installs cups)"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("cannot make the scheduler's folder: ") + m_dir.errorString());
    const QDir d(m_dir.path());
    const QString conf = d.filePath(QStringLiteral("etc/cupsd.conf"));
    const QString files = d.filePath(QStringLiteral("etc/cups-files.conf"));
    // With a port already chosen, the files written by the first start are reused and only the
    // scheduler is launched again, on the same port.
    if (m_port != 0)
        return inicia(conf, files, error);
    // The filters run as the scheduler's user (lp): the folder must let it reach the spool.
    chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
    for (const char *sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "saida"})
        d.mkpath(QString::fromLatin1(sub));
    m_port = Porta_Livre();
    if (!writeFile(conf, QStringLiteral("Listen 127.0.0.1:%1\n"
                                        "LogLevel warn\n"
                                        "AccessLogLevel all\n"
                                        "Browsing No\n"
                                        "WebInterface No\n"
                                        "DefaultAuthType None\n"
                                        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(m_port))
        || !writeFile(files, QStringLiteral("ServerRoot %1/etc\n"
                                            "RequestRoot %1/spool\n"
                                            "TempDir %1/spool/tmp\n"
                                            "CacheDir %1/cache\n"
                                            "StateDir %1/state\n"
                                            "ServerKeychain %1/etc/ssl\n"
                                            "Printcap %1/state/printcap\n"
                                            "AccessLog %1/log/access_log\n"
                                            "ErrorLog %1/log/error_log\n"
                                            "PageLog %1/log/page_log\n"
                                            "ServerBin /usr/lib/cups\n"
                                            "DataDir /usr/share/cups\n"
                                            "FileDevice Yes\n")
                                 .arg(m_dir.path())))
        return fail(QStringLiteral("cannot write the configuration"));
    return inicia(conf, files, error);
}

bool CupsServer::inicia(const QString &conf, const QString &files, QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // The scheduler dies with this process, however it ends; a test that died before the
    // scheduler could ask for that leaves no scheduler either.
    const pid_t teste = getpid();
    // Runs in the child before cupsd is executed: if the test process had already died, the parent
    // pid differs and the child exits with 127 instead of starting.
    m_cupsd.setChildProcessModifier([teste] {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != teste)
            _exit(127);
    });
    // -f keeps cupsd in the foreground, so QProcess owns it; -c and -s name the two files written
    // by start.
    m_cupsd.start(QStringLiteral("/usr/sbin/cupsd"), {QStringLiteral("-f"), QStringLiteral("-c"), conf, QStringLiteral("-s"), files});
    if (!m_cupsd.waitForStarted(10000))
        return fail(QStringLiteral("cupsd did not start"));
    if (QString motivo; !Espera_Servidor(m_cupsd, m_port, &motivo))
        return fail(motivo);
    const QByteArray server = QStringLiteral("127.0.0.1:%1").arg(m_port).toLatin1();
    // The variable reaches the tools run as child processes, and cupsSetServer reaches the library
    // calls in this process, such as cupsGetJobs2.
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
    return true;
}

bool CupsServer::admin(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), QStringLiteral("127.0.0.1:%1").arg(m_port));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Sixty seconds at most; a timeout, a crash or a nonzero exit code all fail, with the merged
    // output in the error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

int CupsServer::requests() const
{
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("log/access_log")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // One access-log line a request; a log not yet written counts as zero.
    return int(log.readAll().count('\n'));
}

QString CupsServer::outputFile(const QString &queue) const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("saida/%1.pdf").arg(queue));
}

bool CupsServer::addQueue(const QString &name, QString *error)
{
    // -E enables the queue, -v sends its output to saida/<name>.pdf, and -m picks the generic PDF
    // driver.
    return admin(QStringLiteral("lpadmin"),
                 {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                  QStringLiteral("file://") + outputFile(name), QStringLiteral("-m"), QString::fromLatin1(kDriver)},
                 error);
}

QVector<CupsServer::Job> CupsServer::jobs() const
{
    cups_job_t *lista = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &lista, nullptr, 0, CUPS_WHICHJOBS_ALL);
    QVector<Job> out;
    for (int i = 0; i < n; ++i)
        out.append({lista[i].id, QString::fromUtf8(lista[i].dest), QString::fromUtf8(lista[i].title), int(lista[i].state)});
    cupsFreeJobs(n, lista);
    // Sorted by id, whatever order the library returns them in.
    std::sort(out.begin(), out.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    return out;
}

// Polls every 100 ms until the job is canceled, aborted or completed, the IPP states from
// IPP_JSTATE_CANCELED up, or the time runs out; the state returned is then the last seen, 0 if the
// job never appeared, and the loop runs at least once.
int CupsServer::waitFinished(int id, int ms) const
{
    QElapsedTimer t;
    t.start();
    int state = 0;
    do {
        for (const Job &j : jobs())
            if (j.id == id)
                state = j.state;
        if (state >= IPP_JSTATE_CANCELED)
            return state;
        QThread::msleep(100);
    } while (t.elapsed() < ms);
    return state;
}
