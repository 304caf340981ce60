/*
 * Supplies the tests with per-test temporary folders, held with flock and swept up after crashed
 * runs, and with ProgramaTeste, which points the program's global state (folder, dialogs, clock,
 * printer, database) at the test and resets it afterwards. It also starts, waits for and stops
 * external processes, and simulates failures: damaged or half-written SQLite files, a file layer
 * that snapshots a database as a save commits, a FIFO, a tmpfs that can be filled or made
 * read-only, and a held transaction. Printed output is read back from PDFs and images for checks.
 * The folder lock that PastaDeTeste takes is what removeAbandonadas uses to tell a live test's
 * folder from an abandoned one.
 */
#include "TestSupport.h"

#include <QTest>

#include "Clock.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// The file that says a test's folder is in use: written once the folder is held.
const char *const kEmUso = "em-uso";

// Lists through a duplicate descriptor: fdopendir takes over the descriptor it is given and
// closedir closes it, so the caller's own stays open. The result is empty when the folder cannot
// be read.
QList<QByteArray> nomesEm(int pasta)
{
    QList<QByteArray> nomes;
    const int listagem = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
    DIR *d = listagem >= 0 ? ::fdopendir(listagem) : nullptr;
    if (!d) {
        if (listagem >= 0)
            ::close(listagem);
        return nomes;
    }
    while (const dirent *e = ::readdir(d))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            nomes << QByteArray(e->d_name);
    ::closedir(d);
    return nomes;
}

// Removes the name in the folder pai: a folder with everything in it, entered without
// following a link; anything else (a link included) by its name alone.
bool removeEm(int pai, const QByteArray &nome)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW examines a link itself, never its target. A name that is already gone
    // counts as removed.
    if (::fstatat(pai, nome.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(pai, nome.constData(), 0) == 0 || errno == ENOENT;
    // O_NOFOLLOW makes the open fail rather than enter a link that took the folder's place after
    // the fstatat.
    const int pasta = ::openat(pai, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pasta < 0)
        return false;
    bool ok = true;
    // The call comes before && ok, so every child is tried even after one fails. The folder itself
    // is removed last, which works only once it is empty.
    for (const QByteArray &n : nomesEm(pasta))
        ok = removeEm(pasta, n) && ok;
    ::close(pasta);
    return ::unlinkat(pai, nome.constData(), AT_REMOVEDIR) == 0 && ok;
}

// Removes the test folders whose tests died without removing them: a folder whose hold can be
// taken has no test any more. A folder without its file is being made by a test that is
// starting, and stays; so do links, folders of another user and names of another pattern.
void removeAbandonadas()
{
    // Matches what PastaDeTeste makes: "orv-", a lowercase type, then mkdtemp's six characters,
    // such as orv-cups-a1B2c3.
    static const QRegularExpression nomeDePasta(QStringLiteral("^orv-[a-z]+-[A-Za-z0-9]{6}$"));
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    const int raiz = ::open(tmp.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (raiz < 0)
        return;
    for (const QByteArray &nome : nomesEm(raiz)) {
        if (!nomeDePasta.match(QString::fromLatin1(nome)).hasMatch())
            continue;
        const int pasta = ::openat(raiz, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (pasta < 0)
            continue;
        struct stat st, emUso;
        // The checks run in order: the folder is ours, em-uso is a regular file, and a nonblocking
        // exclusive lock can be taken. A live test holds LOCK_EX on its folder's descriptor, so
        // the lock fails and the folder stays. A dead test's lock went with its descriptors. The
        // lock taken here is released by the close below.
        if (::fstat(pasta, &st) == 0 && st.st_uid == ::geteuid()
            && ::fstatat(pasta, kEmUso, &emUso, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(emUso.st_mode)
            && ::flock(pasta, LOCK_EX | LOCK_NB) == 0)
            removeEm(raiz, nome);
        ::close(pasta);
    }
    ::close(raiz);
}

} // namespace

// Starts a server through inicia, prints "pid serverFolder testFolder" on one line, then sleeps in
// pause() until a signal ends the process. On failure it prints the error and returns 1.
int Orfao_Vivo(int argc, char **argv, const std::function<qint64(QString *, QString *)> &inicia)
{
    QCoreApplication app(argc, argv);
    // This fixture holds a test folder of its own, whose path is printed as the third field.
    ProgramaTeste t;
    QString pasta, erro;
    const qint64 pid = inicia(&pasta, &erro);
    if (pid <= 0) {
        fprintf(stderr, "%s\n", qPrintable(erro));
        return 1;
    }
    printf("%lld %s %s\n", pid, qPrintable(pasta), qPrintable(t.pasta()));
    // stdout to a pipe is fully buffered; without the flush the parent's waitForReadyRead would
    // not see the line.
    fflush(stdout);
    for (;;)
        pause();
}

// Reruns this test executable with variavel=1 in its environment, waits espera ms for the child's
// first line, and splits it on spaces. A failed start or no line in time gives an empty list.
QStringList Inicia_Orfao(QProcess &filho, const char *variavel, int espera)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variavel), QStringLiteral("1"));
    filho.setProcessEnvironment(env);
    filho.start(QCoreApplication::applicationFilePath(), {});
    if (!filho.waitForStarted() || !filho.waitForReadyRead(espera))
        return {};
    return QString::fromLocal8Bit(filho.readLine()).trimmed().split(QLatin1Char(' '));
}

bool Processo_Terminou(qint64 pid)
{
    // A process counts as ended when /proc has no status for it or it is a zombie (State: Z). A
    // killed child stays a zombie until it is reaped.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
}

bool Remove_Arvore(const QString &pasta)
{
    const QFileInfo info(pasta);
    // The name is removed through its parent's descriptor with removeEm, so a link at that path is
    // removed without being followed.
    const int pai = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pai < 0)
        return false;
    const bool ok = removeEm(pai, QFile::encodeName(info.fileName()));
    ::close(pai);
    return ok;
}

PastaDeTeste::PastaDeTeste(const QString &tipo)
{
    // Each new folder first sweeps away the abandoned ones of earlier runs.
    removeAbandonadas();
    QByteArray modelo = QFile::encodeName(QDir(QDir::tempPath()).filePath(QStringLiteral("orv-%1-XXXXXX").arg(tipo)));
    // mkdtemp fills in the XXXXXX of modelo in place and makes the folder with mode 0700.
    if (!::mkdtemp(modelo.data())) {
        m_erro = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    m_path = QFile::decodeName(modelo);
    const int fd = ::open(modelo.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QFile emUso(filePath(QString::fromLatin1(kEmUso)));
    // The lock is taken before em-uso is written. The sweep skips folders without em-uso, so a
    // folder is never taken for abandoned before its lock is held.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || !emUso.open(QIODevice::WriteOnly)
        || emUso.write(QByteArray::number(::getpid())) < 0) {
        m_erro = QStringLiteral("cannot hold the test's folder %1").arg(m_path);
        if (fd >= 0)
            ::close(fd);
        // The half-made folder is removed and m_fd stays unset.
        Remove_Arvore(m_path);
        return;
    }
    // m_fd holds the lock for the object's life.
    m_fd = fd;
}

PastaDeTeste::~PastaDeTeste()
{
    // The tree is removed while the lock is still held, so no other test's sweep works on it at
    // the same time.
    if (!m_path.isEmpty())
        Remove_Arvore(m_path);
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PastaDeTeste::filePath(const QString &nome) const
{
    return QDir(m_path).filePath(nome);
}

// Points the program's global services at the test: the program folder in a subfolder of the test
// folder, scripted dialogs, a fixed clock, cleared globals, a closed database, an optional blank
// local database, and a recording printer.
ProgramaTeste::ProgramaTeste(bool comBanco, const QDateTime &agora)
    : m_pasta(m_dir.filePath(QStringLiteral("programa"))), m_dialogos(std::make_shared<Msg::ScriptedService>())
{
    QDir().mkdir(m_pasta);
    ProgramFolder::setPath(m_pasta);
    Msg::setService(m_dialogos);
    // A retry question the test did not script fails the test there, never loops.
    m_dialogos->onUnansweredRetry = [](const Msg::Request &r) {
        QTest::qFail(qPrintable(QStringLiteral("pergunta de nova tentativa sem resposta no roteiro: ") + r.prompt),
                     __FILE__, __LINE__);
    };
    Clock::setFixed(agora);
    Param.clear();
    Usuario.clear();
    Num_Erro = 0;
    // Any database an earlier test left open is closed before the blank one is made.
    Fecha_Banco();
    if (comBanco)
        LocalDatabase::createBlank(arquivo(QStringLiteral("OrvLumedra.orv")));
    // This comes last, so the printer records from the start of the test.
    gravador();
}

ProgramaTeste::~ProgramaTeste()
{
    // Undoes the constructor: it closes the database, drops the current document, and resets the
    // printer's factory and settings to the values written here. It also clears the fixed clock,
    // the dialog service and the program folder.
    Fecha_Banco();
    Printer().killDoc();
    Printer().setFactory({});
    Printer().setOffsets(0, 0);
    Printer().setFontName(QStringLiteral("Courier New"));
    Printer().setFontSize(12);
    Printer().setBold(false);
    Clock::setFixed(QDateTime());
    Msg::setService(nullptr);
    ProgramFolder::setPath(QString());
}

QString ProgramaTeste::arquivo(const QString &nome) const
{
    return QDir(m_pasta).filePath(nome);
}

void ProgramaTeste::gravador()
{
    // Each call makes a fresh list, and every backend the factory makes shares it. Everything
    // printed after this call therefore lands in one list until gravador runs again. killDoc drops
    // any document begun with the old factory.
    m_impressos = std::make_shared<QVector<RecorderBackend::Item>>();
    auto items = m_impressos;
    Printer().killDoc();
    Printer().setFactory([items] {
        auto b = std::make_unique<RecorderBackend>();
        b->items = items;
        return b;
    });
}

void ProgramaTeste::gravaParametros(int codigo, const QString &tipo, int mes, int ano, const QString &setor,
                                    const QString &congrega)
{
    // The table keeps a single row, so the old one is deleted first.
    Executa_SQL(QStringLiteral("DELETE FROM Parametros"));
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, "
                               "Agencia, Conta, Situacao) VALUES (?, 'IGREJA', ?, ?, ?, ?, ?, 'BANCO', '0001', '123', 'A')"),
                {codigo, setor, congrega, tipo, mes, ano});
}

int Porta_Livre()
{
    QTcpServer s;
    // Port 0 lets the system choose. The listener closes when s goes, so the port is free on
    // return but could be taken again before it is used.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool Espera_Servidor(QProcess &servidor, int porta, QString *motivo)
{
    // There are up to 300 tries. Each waits up to 200 ms to connect and 100 ms for the process to
    // end, about 90 s in all. A process that ends is reported with its merged output.
    for (int i = 0; i < 300; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(porta));
        if (s.waitForConnected(200))
            return true;
        if (servidor.waitForFinished(100) || servidor.state() == QProcess::NotRunning) {
            *motivo = servidor.program() + QStringLiteral(" ended: ") + QString::fromLocal8Bit(servidor.readAll());
            return false;
        }
    }
    *motivo = servidor.program() + QStringLiteral(" did not listen");
    return false;
}

void Para_Servidor(QProcess &servidor, int espera)
{
    if (servidor.state() == QProcess::NotRunning)
        return;
    // terminate sends SIGTERM. After espera ms without exit, kill sends SIGKILL and waits 5 s
    // more.
    servidor.terminate();
    if (!servidor.waitForFinished(espera)) {
        servidor.kill();
        servidor.waitForFinished(5000);
    }
}

QString executa(const QString &programa, const QStringList &argumentos, int *codigo)
{
    QProcess p;
    p.start(programa, argumentos);
    // A timeout gives code -1 and empty output, and a crash gives -1. Only stdout is returned,
    // decoded as UTF-8.
    if (!p.waitForFinished(60000)) {
        if (codigo)
            *codigo = -1;
        return QString();
    }
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool Danifica_Tabela(const QString &path, const QString &tabela)
{
    int pagina = 0, tamanho = 0;
    {
        // The table's root page and the page size are read in their own scope, so the handle is
        // closed before the raw write. Page numbers start at 1: root page 3 with 4096-byte pages
        // starts at offset 8192. A missing table gives rootpage 0 and false.
        auto db = LocalDatabase::open(path, true);
        pagina = int(db->snapshot(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {tabela})
                         .integer(QStringLiteral("rootpage")));
        tamanho = int(db->snapshot(QStringLiteral("PRAGMA page_size")).integer(QStringLiteral("page_size")));
    }
    QFile f(path);
    if (pagina < 1 || !f.open(QIODevice::ReadWrite) || !f.seek(qint64(pagina - 1) * tamanho))
        return false;
    // Overwrites the start of that page, where its b-tree page header lies, with 0xFF bytes.
    return f.write(QByteArray(16, '\xff')) == 16;
}

bool Gravacao_Interrompida(const QString &path, const QString &insert)
{
    // The save runs on a copy; the copy and its journal are taken while it runs, with the
    // cache so small that its pages spill into the file.
    QTemporaryDir dir;
    // The original is never written by SQLite. Only the copy is, and the copy is then laid over
    // the original while its transaction is still open.
    const QString copia = QDir(dir.path()).filePath(QStringLiteral("copia"));
    if (!QFile::copy(path, copia))
        return false;
    bool ok = false;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("interrompida"));
        h.setDatabaseName(copia);
        if (h.open()) {
            QSqlQuery q(h);
            // With a cache of two pages, 400 rows of over 300 characters force changed pages into
            // the file before commit, and the original pages go to the rollback journal.
            q.exec(QStringLiteral("PRAGMA cache_size = 2"));
            q.exec(QStringLiteral("BEGIN"));
            const QString texto(300, QLatin1Char('Z'));
            for (int i = 0; i < 400; ++i) {
                q.prepare(insert);
                q.addBindValue(texto + QString::number(i));
                q.exec();
            }
            q.finish();
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
            // Both files must copy: the result is a partly written database beside the journal
            // that undoes it. The rollback that follows touches only the copy.
            ok = QFile::copy(copia, path) && QFile::copy(copia + QStringLiteral("-journal"), path + QStringLiteral("-journal"));
            QSqlQuery(h).exec(QStringLiteral("ROLLBACK"));
        }
        h.close();
    }
    // Called after h's scope ends, so no QSqlDatabase handle of this connection remains.
    QSqlDatabase::removeDatabase(QStringLiteral("interrompida"));
    return ok;
}

namespace {

// The file layer of CorteNoFimDaGravacao: SQLite's default one, but for the removal of files.
struct Corte {
    // A copy of the default file layer with only xDelete replaced. base is the real layer; copiou
    // becomes true once the snapshot is made.
    sqlite3_vfs vfs{};
    sqlite3_vfs *base = nullptr;
    QByteArray banco; // the file's name as SQLite has it
    QString copia;
    bool copiou = false;
};
// One instance at a time: the constructor overwrites it and the callback reaches its state only
// through it.
Corte *g_corte = nullptr;

// The file as it lies now, read through SQLite's own layer (a descriptor of the test's own, closed,
// would drop the locks that the save holds on it).
bool copiaPeloSqlite(sqlite3_vfs *vfs, const QByteArray &nome, const QString &destino)
{
    // Builds a filename object that xOpen accepts, with empty journal and WAL names and no URI
    // parameters; it is freed below.
    sqlite3_filename arquivo = sqlite3_create_filename(nome.constData(), "", "", 0, nullptr);
    // The file object is allocated at the layer's szOsFile size and zeroed, because the layer's
    // own file struct can be larger than sqlite3_file.
    auto *f = static_cast<sqlite3_file *>(std::calloc(1, size_t(vfs->szOsFile)));
    int flags = 0;
    bool ok = false;
    if (vfs->xOpen(vfs, arquivo, f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &flags) == SQLITE_OK) {
        sqlite3_int64 tamanho = 0;
        QByteArray bytes;
        if (f->pMethods->xFileSize(f, &tamanho) == SQLITE_OK) {
            bytes.resize(qsizetype(tamanho));
            QFile saida(destino);
            ok = f->pMethods->xRead(f, bytes.data(), int(tamanho), 0) == SQLITE_OK
                && saida.open(QIODevice::WriteOnly | QIODevice::Truncate) && saida.write(bytes) == bytes.size();
        }
        // Closed only after a successful xOpen.
        f->pMethods->xClose(f);
    }
    std::free(f);
    sqlite3_free_filename(arquivo);
    return ok;
}

// SQLite deletes the rollback journal when a transaction commits in its default journal mode. At
// that moment the database file holds the committed pages and the journal is still there. The
// first such delete of this database's journal copies both; every delete is then passed to the
// real layer.
int removeNoCorte(sqlite3_vfs *, const char *nome, int syncDir)
{
    Corte &c = *g_corte;
    // banco is the full path from xFullPathname, the form in which SQLite names the journal.
    if (!c.copiou && QByteArray(nome) == c.banco + "-journal") {
        // An earlier journal copy is removed first, because QFile::copy does not overwrite.
        QFile::remove(c.copia + QStringLiteral("-journal"));
        c.copiou = copiaPeloSqlite(c.base, c.banco, c.copia)
            && QFile::copy(QFile::decodeName(nome), c.copia + QStringLiteral("-journal"));
    }
    return c.base->xDelete(c.base, nome, syncDir);
}

} // namespace

CorteNoFimDaGravacao::CorteNoFimDaGravacao(const QString &banco, const QString &copia)
{
    auto *c = new Corte;
    c->base = sqlite3_vfs_find(nullptr);
    c->vfs = *c->base;
    // The copied struct carried the base's list link; registration sets its own.
    c->vfs.pNext = nullptr;
    c->vfs.zName = "orv-corte";
    c->vfs.xDelete = removeNoCorte;
    // mxPathname + 1 zeroed bytes hold the full path with its terminator.
    QByteArray cheio(c->base->mxPathname + 1, '\0');
    c->base->xFullPathname(c->base, QFile::encodeName(banco).constData(), int(cheio.size()), cheio.data());
    c->banco = QByteArray(cheio.constData());
    c->copia = copia;
    g_corte = c;
    // Registered as the default, so every connection opened afterwards without a named layer goes
    // through it.
    sqlite3_vfs_register(&c->vfs, 1);
}

CorteNoFimDaGravacao::~CorteNoFimDaGravacao()
{
    // The real layer becomes the default again. Connections opened through this layer must be
    // closed first, since g_corte is freed here.
    sqlite3_vfs_unregister(&g_corte->vfs);
    sqlite3_vfs_register(g_corte->base, 1);
    delete g_corte;
    g_corte = nullptr;
}

bool CorteNoFimDaGravacao::copiou() const
{
    return g_corte->copiou;
}

PipeNomeado::PipeNomeado(const QString &caminho) : m_caminho(QFile::encodeName(caminho))
{
    // The FIFO is made with mode 0600. If it cannot be made, no thread starts and the destructor
    // returns at once.
    m_ok = ::mkfifo(m_caminho.constData(), 0600) == 0;
    if (!m_ok)
        return;
    // Each open for writing blocks until a reader opens, and is closed at once, so every reader
    // sees an empty file. m_aberturas counts the readers served.
    m_escritor = std::thread([this] {
        // the opening for writing waits for a reader; the writing end closes at once, so the
        // reader reads the end of the file
        while (!m_fim) {
            const int fd = ::open(m_caminho.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0 && errno == EINTR)
                continue;
            if (fd < 0)
                return;
            // Checked after the open, so the destructor's own opening is not counted.
            if (!m_fim)
                ++m_aberturas;
            ::close(fd);
        }
    });
}

PipeNomeado::~PipeNomeado()
{
    if (!m_escritor.joinable())
        return;
    // Set before the opening below, so the writer, unblocked by it, counts nothing and leaves its
    // loop.
    m_fim = true;
    // a reading end of the test's own lets the writer's opening return, and stays open until
    // the writer has ended
    const int fd = ::open(m_caminho.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_escritor.join();
    if (fd >= 0)
        ::close(fd);
}

TmpFs::TmpFs(const QString &options, unsigned long flags)
{
    // mount(2) needs privilege (CAP_SYS_ADMIN), and m_ok is false when it fails. options is
    // tmpfs's option string, such as size limits.
    m_ok = m_dir.isValid()
        && ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", flags, options.toLatin1().constData()) == 0;
}

TmpFs::~TmpFs()
{
    if (m_ok)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString TmpFs::file(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

bool TmpFs::remountReadOnly()
{
    // MS_REMOUNT changes the flags of the existing mount: the files stay, and new writes fail.
    return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void TmpFs::fill()
{
    QFile f(file(QStringLiteral("enchimento")));
    // Unbuffered, so each write reaches the system and a short one shows at once.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray bloco(4096, 'x');
    // Writes 4 KB blocks until one falls short, then single bytes until none fits, leaving the
    // filesystem with no byte free.
    while (f.write(bloco) == bloco.size()) {
    }
    while (f.write("x", 1) == 1) {
    }
}

QVector<PalavraPdf> Palavras_Pdf(const QString &pdf, int pagina)
{
    // pdftotext -bbox lists each word of one page with its box in points.
    const QString html = executa(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(pagina),
                                  QStringLiteral("-l"), QString::number(pagina), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    // 1 pt = 25.4/72 mm, so an xMin of 72 becomes 25.4 mm.
    const double mm = 25.4 / 72;
    QVector<PalavraPdf> out;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QPointF a(m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm);
        const QPointF b(m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm);
        out.append({m.captured(5), QRectF(a, b)});
    }
    return out;
}

ValoresNaFolha Valores_Na_Folha(const QString &pdf, int paginas, const QImage &figura)
{
    // Matches amounts with dots for thousands and a comma for cents, such as "1.234,56" or
    // "-0,50".
    static const QRegularExpression valor(QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{3})*,[0-9]{2}$"));
    ValoresNaFolha out;
    for (int pagina = 1; pagina <= paginas; ++pagina) {
        for (const PalavraPdf &p : Palavras_Pdf(pdf, pagina)) {
            if (!valor.match(p.texto).hasMatch())
                continue;
            // Every matched value is recorded as "page text", whether or not it passes.
            out.valores << QStringLiteral("%1 %2").arg(pagina).arg(p.texto);
            QString falha;
            // Ink under the word's box means the value overlaps a line of the form. Words lower
            // than 219 mm from the top must also have a border on each side.
            if (const auto tinta = Tinta_Na_Figura(figura, p.caixa)) {
                falha = QStringLiteral("a line of the form at %1, %2").arg(tinta->x()).arg(tinta->y());
            } else if (p.caixa.top() > 219) {
                // The first line of the form left and right of it, along its middle, must be a
                // border that runs past its top and its bottom.
                const double meio = p.caixa.center().y();
                auto borda = [&](double passo) {
                    // Steps 0.1 mm outward from the word's edge, up to 60 mm from its centre, to
                    // the first inked point on its middle. That ink must also lie in a 0.6 mm wide
                    // strip at the word's top and bottom, which makes it a vertical line at least
                    // as tall as the word.
                    for (double x = passo < 0 ? p.caixa.left() : p.caixa.right(); qAbs(x - p.caixa.center().x()) < 60; x += passo) {
                        if (!Tinta_Na_Figura(figura, QRectF(x, meio, 0.01, 0.01)))
                            continue;
                        const QRectF linha(x - 0.3, 0, 0.6, 0.01);
                        return Tinta_Na_Figura(figura, linha.translated(0, p.caixa.top())).has_value()
                            && Tinta_Na_Figura(figura, linha.translated(0, p.caixa.bottom())).has_value();
                    }
                    return false;
                };
                if (!borda(-0.1) || !borda(0.1))
                    falha = QStringLiteral("no box around it");
            }
            if (!falha.isEmpty())
                out.falhas << QStringLiteral("page %1, %2 at %3, %4: %5")
                                  .arg(pagina).arg(p.texto).arg(p.caixa.left()).arg(p.caixa.top()).arg(falha);
        }
    }
    return out;
}

std::optional<QPointF> Tinta_Na_Figura(const QImage &figura, const QRectF &mm)
{
    const QImage cinza = figura.convertToFormat(QImage::Format_Grayscale8);
    // The figure spans 200 × 280 mm, starting 5 mm in from the page's top left. A 2000-pixel-wide
    // figure gives 10 px/mm, so x = 25 mm is pixel 200. The pixel range is clamped to the image.
    const double porX = cinza.width() / 200.0, porY = cinza.height() / 280.0;
    const int x1 = qMax(0, int((mm.left() - 5) * porX)), x2 = qMin(cinza.width() - 1, int((mm.right() - 5) * porX));
    const int y1 = qMax(0, int((mm.top() - 5) * porY)), y2 = qMin(cinza.height() - 1, int((mm.bottom() - 5) * porY));
    for (int y = y1; y <= y2; ++y) {
        const uchar *linha = cinza.constScanLine(y);
        for (int x = x1; x <= x2; ++x)
            if (linha[x] < 0xF0)
                return QPointF(5 + x / porX, 5 + y / porY);
    }
    return std::nullopt;
}

BaseOcupada::BaseOcupada(const QString &path, const QString &modo)
{
    static int n = 0;
    // A counter makes each connection name unique, so several instances can exist at once.
    m_conexao = QStringLiteral("orv-base-ocupada-%1").arg(++n);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conexao);
    db.setDatabaseName(path);
    // modo is appended to BEGIN (DEFERRED, IMMEDIATE or EXCLUSIVE in SQLite). The transaction
    // stays open until solta.
    m_ok = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN ") + modo);
}

BaseOcupada::~BaseOcupada()
{
    solta();
}

void BaseOcupada::solta()
{
    // An empty name means it was already released, so a second call does nothing.
    if (m_conexao.isEmpty())
        return;
    {
        // Fetched without opening. The scope ends before removeDatabase so that no handle of the
        // connection remains.
        QSqlDatabase db = QSqlDatabase::database(m_conexao, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_conexao);
    m_conexao.clear();
    m_ok = false;
}

QStringList Campos_Da_Janela(const QWidget &janela)
{
    QStringList out;
    // Searches recursively. Read-only or unnamed line edits are skipped, while every combo box and
    // radio button is listed, a radio button as 1 or 0.
    for (const QLineEdit *e : janela.findChildren<QLineEdit *>())
        if (!e->isReadOnly() && !e->objectName().isEmpty())
            out << e->objectName() + QLatin1Char('=') + e->text();
    for (const QComboBox *c : janela.findChildren<QComboBox *>())
        out << c->objectName() + QLatin1Char('=') + c->currentText();
    for (const QRadioButton *o : janela.findChildren<QRadioButton *>())
        out << o->objectName() + QLatin1Char('=') + QString::number(o->isChecked());
    return out;
}
