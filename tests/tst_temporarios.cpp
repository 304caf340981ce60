// The hidden temporary files of the writes: what a killed run left is removed when its step
// runs again (or at the start-up), and nothing else is: not a user's file of a like name, not
// the file of a run still writing.
#include "Backup.h"
#include "InstanceLock.h"
#include "Funcoes.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "QtPrinterBackend.h"
#include "SafeFile.h"
#include "TempFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <cstdarg>
#include <thread>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/file.h>
#include <unistd.h>

class TstTemporarios : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Define_Pausas(false); }
    void onlyLeftoversAreSwept();
    void stepsSweepTheirLeftovers_data();
    void stepsSweepTheirLeftovers();
    void aFolderIsListedOnceInARun();
    void writesLeaveOnlyHiddenNames();
    void startUpRemovesOnlyUpdaterCopies();
    void writesSurviveASweepElsewhere();
    void busyFolderIsWaitedFor();
    void instanceLockIsExclusive();
};

namespace {

// While set, every blocking exclusive lock taken in this process is preceded by a sweep of
// that folder's temporary files of OrvLumedra.ini, as another process's sweep could come.
QString varreAntesDoBloqueio;
int varreduras = 0;

} // namespace

extern "C" int flock(int fd, int operation)
{
    static bool varrendo = false;
    if (operation == LOCK_EX && !varreAntesDoBloqueio.isEmpty() && !varrendo) {
        varrendo = true;
        TempFile::sweep(varreAntesDoBloqueio, {QStringLiteral("OrvLumedra.ini")});
        ++varreduras;
        varrendo = false;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

// While set, a file cannot be made unnamed here (as on a USB stick or a network share).
bool semTmpfile = false;

// While set, every listing of a folder in this process is counted, by the folder's path.
std::atomic<bool> contaListagens{false};
QHash<QString, int> &listagens()
{
    static QHash<QString, int> porPasta;
    return porPasta;
}

extern "C" DIR *opendir(const char *name)
{
    static const auto real = reinterpret_cast<DIR *(*)(const char *)>(::dlsym(RTLD_NEXT, "opendir"));
    if (contaListagens)
        ++listagens()[QDir::cleanPath(QFile::decodeName(name))];
    return real(name);
}

extern "C" DIR *fdopendir(int fd)
{
    static const auto real = reinterpret_cast<DIR *(*)(int)>(::dlsym(RTLD_NEXT, "fdopendir"));
    if (contaListagens) {
        char caminho[4096];
        const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), caminho, sizeof caminho);
        if (n > 0)
            ++listagens()[QDir::cleanPath(QFile::decodeName(QByteArray(caminho, int(n))))];
    }
    return real(fd);
}

namespace {

int abre(const char *path, int flags, va_list ap)
{
    const mode_t modo = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
    if (semTmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, modo));
}

} // namespace

extern "C" int open(const char *path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const int fd = abre(path, flags, ap);
    va_end(ap);
    return fd;
}

// (the same function under the name large-file builds call)
extern "C" int open64(const char *path, int flags, ...) __attribute__((alias("open")));

namespace {

bool cria(const QString &caminho, const QByteArray &dados = "x")
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

QStringList todos(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

void TstTemporarios::onlyLeftoversAreSwept()
{
    QTemporaryDir dir;
    const QString pasta = dir.path();
    auto em = [&](const QString &nome) { return QDir(pasta).filePath(nome); };
    struct Caso {
        const char *nome;
        bool sai;
    };
    const Caso arquivos[] = {
        // the program's own leftovers
        {".termo.xlsx.orvtmp-Ab12Cd", true},
        {".Impressao-20260310-100000.pdf.orvtmp-x9Y8z7", true},
        {".Impressao-20260310-100000-2.pdf.orvtmp-Qq1Ww2", true},
        {".OrvLumedra.orv.orvtmp-Zx81Zx", true},
        {".OrvLumedra.orv.orvtmp-Zx81Zx-journal", true},
        {".OrvLumedra.orv.orvtmp-Jo0000-journal", true}, // a journal whose file is gone
        // a user's own hidden copies, and the hidden names of an earlier version's writes
        {".OrvLumedra.orv.antigo", false},
        {".OrvLumedra.orv.copia1", false},
        {".OrvLumedra.ini.backup", false},
        {".termo.xlsx.backup", false},
        {".termo.xlsx.Ab12Cd", false},
        {".OrvLumedra.orv.Zx81Zx-journal", false},
        // other names of like shape
        {"termo.xlsx.orvtmp-Ab12Cd", false},
        {".termo.xlsx", false},
        {".termo.xlsx.orvtmp-Ab12C", false},
        {".termo.xlsx.orvtmp-Ab12Cde", false},
        {".termo.xlsx.orvtmp-Ab12Cd.bak", false},
        {".termo.xlsx.orvtmp-Ab-2Cd", false},
        {".termo.xlsx.orvtmp.Ab12Cd", false},
        {".termo.xlsx~", false},
        {".outro.xlsx.orvtmp-Ab12Cd", false},
        {"xtermo.xlsx.orvtmp-Ab12Cd", false},
        {".Termo.xlsx.orvtmp-Ab12Cd", false},
        {"Impressao-20260310-100000.pdf.part", false},
        {".Impressao-20260310-100000.txt.orvtmp-x9Y8z7", false},
        {".OrvLumedra.orv.orvtmp-Zx81Zx-wal", false},
    };
    for (const Caso &c : arquivos)
        QVERIFY(cria(em(QString::fromLatin1(c.nome))));
    // names of the pattern that are no file of ours: a link (to a user's file) and a folder
    QVERIFY(cria(em(QStringLiteral("planilha.xlsx"))));
    QVERIFY(QFile::link(em(QStringLiteral("planilha.xlsx")), em(QStringLiteral(".termo.xlsx.orvtmp-Lk12Cd"))));
    QVERIFY(QDir(pasta).mkdir(QStringLiteral(".termo.xlsx.orvtmp-Dr12Cd")));
    // the file of a run still writing: it holds its lock
    QVERIFY(cria(em(QStringLiteral(".termo.xlsx.orvtmp-Hd12Cd"))));
    QVERIFY(cria(em(QStringLiteral(".termo.xlsx.orvtmp-Hd12Cd-journal"))));
    const int vivo = ::open(QFile::encodeName(em(QStringLiteral(".termo.xlsx.orvtmp-Hd12Cd"))).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(vivo >= 0);
    QCOMPARE(::flock(vivo, LOCK_EX), 0);

    const int removidos = TempFile::sweep(pasta, {QStringLiteral("termo.xlsx"), QStringLiteral("Impressao-*.pdf"),
                                                  QStringLiteral("OrvLumedra.orv"), QStringLiteral("OrvLumedra.ini")});
    ::close(vivo);

    int saem = 0;
    for (const Caso &c : arquivos) {
        QVERIFY2(QFileInfo::exists(em(QString::fromLatin1(c.nome))) != c.sai, c.nome);
        saem += c.sai;
    }
    QCOMPARE(removidos, saem);
    for (const char *fica : {"planilha.xlsx", ".termo.xlsx.orvtmp-Lk12Cd", ".termo.xlsx.orvtmp-Dr12Cd",
                             ".termo.xlsx.orvtmp-Hd12Cd", ".termo.xlsx.orvtmp-Hd12Cd-journal"})
        QVERIFY2(QFileInfo(em(QString::fromLatin1(fica))).exists() || QFileInfo(em(QString::fromLatin1(fica))).isSymLink(), fica);

    // once its writer is gone, the file is a leftover like the others
    QCOMPARE(TempFile::sweep(pasta, {QStringLiteral("termo.xlsx")}), 2);
    QVERIFY(!QFileInfo::exists(em(QStringLiteral(".termo.xlsx.orvtmp-Hd12Cd"))));
}

void TstTemporarios::stepsSweepTheirLeftovers_data()
{
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("sobra");   // in the program folder
    QTest::addColumn<QString>("doUsuario"); // a user's file of a like name, kept
    QTest::newRow("partida: configurações") << "partida" << ".OrvLumedra.conf.orvtmp-Ab12Cd" << "OrvLumedra.conf.orvtmp-Ab12Cd";
    QTest::newRow("partida: atualização baixada") << "partida" << ".Atualiza.xxx.orvtmp-Ab12Cd"
                                                  << ".Atualiza.xxx.orvtmp-Ab12Cd.bak";
    QTest::newRow("partida: impressão em PDF") << "partida" << ".Impressao-20260301-101500.pdf.orvtmp-Ab12Cd"
                                               << "Impressao-20260301-101500.pdf.orvtmp-Ab12Cd";
    QTest::newRow("partida: PDF incompleto de uma versão anterior")
        << "partida" << "Impressao-20260301-101500-2.pdf.part" << "Impressao-20260301-101500.pdf.part.txt";
    QTest::newRow("partida: cópia da base do usuário") << "partida" << ".OrvLumedra.orv.orvtmp-Ab12Cd" << ".OrvLumedra.orv.antigo";
    QTest::newRow("partida: outra cópia da base") << "partida" << ".OrvLumedra.orv.orvtmp-Ab12Cd" << ".OrvLumedra.orv.copia1";
    QTest::newRow("partida: cópia do INI") << "partida" << ".OrvLumedra.ini.orvtmp-Ab12Cd" << ".OrvLumedra.ini.backup";
    QTest::newRow("partida: nome oculto de uma versão anterior") << "partida" << ".OrvLumedra.ini.orvtmp-Ab12Cd"
                                                                 << ".OrvLumedra.ini.Ab12Cd";
    QTest::newRow("impressão em PDF") << "pdf" << ".Impressao-20260301-101500.pdf.orvtmp-Ab12Cd"
                                      << ".Impressao-20260301-101500.pdf";
    QTest::newRow("gravação do INI") << "ini" << ".OrvLumedra.ini.orvtmp-Ab12Cd" << ".OrvLumedra.ini.orvtmp-Ab12Cd.txt";
    QTest::newRow("gravação do INI: cópia do usuário") << "ini" << ".OrvLumedra.ini.orvtmp-Ab12Cd" << ".OrvLumedra.ini.backup";
    QTest::newRow("backup") << "backup" << "0103261015/.OrvLumedra.orv.orvtmp-Ab12Cd" << "0103261015/OrvLumedra.orv.orvtmp-Ab12Cd";
    QTest::newRow("backup: jornal") << "backup" << "0103261015/.OrvLumedra.orv.orvtmp-Ab12Cd-journal"
                                    << "0103261015/.OrvLumedra.orv.orvtmp-Ab12Cd-wal";
    QTest::newRow("backup: cópia de arquivo") << "backup" << "0103261015/.recibo.orv.orvtmp-Ab12Cd"
                                              << "copia/.recibo.orv.orvtmp-Ab12Cd";
    QTest::newRow("backup: cópia do usuário") << "backup" << "0103261015/.recibo.orv.orvtmp-Ab12Cd"
                                              << "0103261015/.recibo.orv.backup";
}

void TstTemporarios::stepsSweepTheirLeftovers()
{
    QFETCH(QString, passo);
    QFETCH(QString, sobra);
    QFETCH(QString, doUsuario);
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    for (const QString &nome : {sobra, doUsuario}) {
        QVERIFY(QDir(t.pasta()).mkpath(QFileInfo(t.arquivo(nome)).path()));
        QVERIFY(cria(t.arquivo(nome)));
    }

    if (passo == QLatin1String("partida")) {
        QVERIFY(Passos_Iniciais());
    } else if (passo == QLatin1String("pdf")) {
        Printer().setFactory([] { return QtPrinterBackend::forProgramFolderPdf(); });
        Imprime_Texto(20, 30, QStringLiteral("TESOURARIA LOCAL"), 12);
        Printer().endDoc();
        Printer().setFactory({});
    } else if (passo == QLatin1String("ini")) {
        Grava_Ini_Padrao(Caminho_Ini());
    } else {
        for (const char *nome : {"OrvLumedra", "impresso.orv", "recibo.orv"})
            QVERIFY(cria(t.arquivo(QString::fromLatin1(nome))));
        Backup w;
        w.carrega();
        QVERIFY(w.Efetua_Backup());
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Backup Concluido"));
    }
    QVERIFY2(!QFileInfo::exists(t.arquivo(sobra)), qPrintable(sobra));
    QVERIFY2(QFileInfo::exists(t.arquivo(doUsuario)), qPrintable(doUsuario));
}

// A run lists a folder for its leftovers once: the program folder at the start-up, so that a
// printout never reads the folder that every file printed before it fills; another folder at
// the first write there. What another instance leaves there meanwhile waits for the next run.
void TstTemporarios::aFolderIsListedOnceInARun()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    const QString pasta = QDir::cleanPath(t.pasta());
    const auto conta = qScopeGuard([] {
        contaListagens = false;
        listagens().clear();
    });
    auto imprime = [] {
        Printer().setFactory([] { return QtPrinterBackend::forProgramFolderPdf(); });
        Imprime_Texto(20, 30, QStringLiteral("TESOURARIA LOCAL"), 12);
        Printer().endDoc();
        Printer().setFactory({});
    };
    for (int i = 0; i < 50; ++i) // the printouts of earlier runs
        QVERIFY(cria(t.arquivo(QStringLiteral("Impressao-20250101-1000%1.pdf").arg(i, 2, 10, QLatin1Char('0')))));
    QVERIFY(cria(t.arquivo(QStringLiteral(".Impressao-20250101-100000.pdf.orvtmp-Ab12Cd"))));
    QVERIFY(Passos_Iniciais());
    QVERIFY(!QFileInfo::exists(t.arquivo(QStringLiteral(".Impressao-20250101-100000.pdf.orvtmp-Ab12Cd"))));

    // another instance killed in the middle of a printout, now
    QVERIFY(cria(t.arquivo(QStringLiteral(".Impressao-20260310-095959.pdf.orvtmp-Cd34Ef"))));
    contaListagens = true;
    for (int i = 0; i < 3; ++i)
        imprime();
    Grava_Ini_Padrao(Caminho_Ini());
    QCOMPARE(listagens().value(pasta), 0);
    QVERIFY(QFileInfo::exists(t.arquivo(QStringLiteral(".Impressao-20260310-095959.pdf.orvtmp-Cd34Ef"))));
    QCOMPARE(QDir(pasta).entryList({QStringLiteral("Impressao-20260310-*.pdf")}, QDir::Files).size(), 3);

    // a folder of the user's: listed at the first write of a file, not at the next ones
    QTemporaryDir dir;
    const QString pagina = QDir(dir.path()).filePath(QStringLiteral("pagina.html"));
    QVERIFY(cria(QDir(dir.path()).filePath(QStringLiteral(".pagina.html.orvtmp-Gh56Ij"))));
    for (int i = 0; i < 3; ++i)
        SafeFile::write(pagina, QByteArray::number(i), SafeFile::Shared);
    QCOMPARE(listagens().value(QDir::cleanPath(dir.path())), 1);
    QCOMPARE(todos(dir.path()), QStringList{QStringLiteral("pagina.html")});
}

void TstTemporarios::writesLeaveOnlyHiddenNames()
{
    ProgramaTeste t(false);
    // a write that fails leaves nothing; the next one of the same file finds nothing left
    SafeFile::setOpener([](int) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); });
    try {
        SafeFile::write(t.arquivo(QStringLiteral("pagina.html")), QByteArray(100, 'x'), SafeFile::Shared);
        SafeFile::setOpener({});
        QFAIL("written");
    } catch (const OrvError &e) {
        SafeFile::setOpener({});
        QCOMPARE(e.number(), 61);
    }
    QCOMPARE(todos(t.pasta()), QStringList());

    // while a file is written, the only new name in its folder is a hidden one
    QStringList durante;
    SafeFile::write(t.arquivo(QStringLiteral("pagina.html")), "<html/>", SafeFile::Shared, [&](const QString &temp) {
        durante = todos(t.pasta());
        return QFileInfo(temp).fileName().startsWith(QLatin1Char('.'));
    });
    QCOMPARE(durante.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.pagina\\.html\\.orvtmp-[A-Za-z0-9]{6}$")).match(durante.value(0)).hasMatch(),
             qPrintable(durante.value(0)));
    QCOMPARE(todos(t.pasta()), QStringList{QStringLiteral("pagina.html")});
}

// The start-up removes the private copies updaters ran from, and nothing else: never what a
// link of that name points to, never a folder that holds anything but the copy.
void TstTemporarios::startUpRemovesOnlyUpdaterCopies()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    QTemporaryDir fora;
    const QDir outra(fora.path());
    QVERIFY(outra.mkpath(QStringLiteral("outra/sub")));
    QVERIFY(cria(outra.filePath(QStringLiteral("outra/planilha.txt")), "dados"));
    QVERIFY(cria(outra.filePath(QStringLiteral("outra/sub/b.txt"))));
    const QDir pasta(t.pasta());
    auto copia = [&](const QString &nome, const QStringList &arquivos) {
        QVERIFY(pasta.mkdir(nome));
        for (const QString &a : arquivos)
            QVERIFY(cria(pasta.filePath(nome + QLatin1Char('/') + a)));
    };
    // links to a folder of the user's
    for (const char *nome : {".Atualiza.exe.orvtmp-zz", ".Atualiza.exe.orvtmp-zzzzzz"})
        QVERIFY(QFile::link(outra.filePath(QStringLiteral("outra")), pasta.filePath(QString::fromLatin1(nome))));
    copia(QStringLiteral(".Atualiza.exe.orvtmp-Ab12Cd"), {QStringLiteral("Atualiza.exe")}); // an updater's copy: goes
    copia(QStringLiteral(".Atualiza.exe.orvtmp-Ef34Gh"), {}); // a copy that was never written: goes
    copia(QStringLiteral(".Atualiza.exe.orvtmp-Ij56Kl"), {QStringLiteral("Atualiza.exe"), QStringLiteral("notas.txt")});
    copia(QStringLiteral(".Atualiza.exe.orvtmp-Mn78Op"), {});
    QVERIFY(QFile::link(outra.filePath(QStringLiteral("outra/planilha.txt")),
                        pasta.filePath(QStringLiteral(".Atualiza.exe.orvtmp-Mn78Op/Atualiza.exe"))));
    copia(QStringLiteral(".Atualiza.exe.orvtmp-Qr90St"), {QStringLiteral("Atualiza.exe")});
    QVERIFY(QFile::link(outra.filePath(QStringLiteral("outra/sub")), pasta.filePath(QStringLiteral(".Atualiza.exe.orvtmp-Qr90St/sub"))));
    // a user's own hidden folders, and the names of earlier versions, without the marker
    copia(QStringLiteral(".Atualiza.exe-backup"), {QStringLiteral("Atualiza.exe")});
    copia(QStringLiteral(".Atualiza.exe-Uv12Wx"), {QStringLiteral("Atualiza.exe")});

    QVERIFY(Passos_Iniciais());

    const QStringList ficam{QStringLiteral(".Atualiza.exe-Uv12Wx"), QStringLiteral(".Atualiza.exe-backup"),
                            QStringLiteral(".Atualiza.exe.orvtmp-Ij56Kl"), QStringLiteral(".Atualiza.exe.orvtmp-Mn78Op"),
                            QStringLiteral(".Atualiza.exe.orvtmp-Qr90St"), QStringLiteral(".Atualiza.exe.orvtmp-zz"),
                            QStringLiteral(".Atualiza.exe.orvtmp-zzzzzz")};
    QCOMPARE(pasta.entryList({QStringLiteral(".Atualiza.exe*")}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), ficam);
    QCOMPARE(todos(outra.filePath(QStringLiteral("outra"))), (QStringList{QStringLiteral("planilha.txt"), QStringLiteral("sub")}));
    QCOMPARE(todos(outra.filePath(QStringLiteral("outra/sub"))), QStringList{QStringLiteral("b.txt")});
    QCOMPARE(todos(pasta.filePath(QStringLiteral(".Atualiza.exe.orvtmp-Ij56Kl"))),
             (QStringList{QStringLiteral("Atualiza.exe"), QStringLiteral("notas.txt")}));
    QCOMPARE(todos(pasta.filePath(QStringLiteral(".Atualiza.exe-backup"))), QStringList{QStringLiteral("Atualiza.exe")});
    QCOMPARE(SafeFile::read(outra.filePath(QStringLiteral("outra/planilha.txt"))), QByteArray("dados"));
}

// A sweep that runs at the worst moment, between the making of a temporary file and its lock
// (another instance of the program starting up), never takes the file from under its write.
void TstTemporarios::writesSurviveASweepElsewhere()
{
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("OrvLumedra.ini"));
    varreAntesDoBloqueio = dir.path();
    int falhas = 0;
    QString primeira;
    for (int i = 0; i < 20; ++i) {
        try {
            SafeFile::write(ini, QByteArray::number(i), SafeFile::OwnerOnly);
        } catch (const OrvError &e) {
            if (falhas++ == 0)
                primeira = e.detail();
        }
    }
    varreAntesDoBloqueio.clear();
    QVERIFY(varreduras >= 20);
    QVERIFY2(falhas == 0, qPrintable(QStringLiteral("%1 falhas; a primeira: %2").arg(falhas).arg(primeira)));
    QCOMPARE(SafeFile::read(ini), QByteArray("19"));
    QCOMPARE(todos(dir.path()), QStringList{QStringLiteral("OrvLumedra.ini")});
}

// Where a file cannot be made unnamed, it is named only while its folder is held shared: a
// folder that a sweep holds (another instance with a long sweep) is waited for, however long,
// and no temporary name appears in it meanwhile.
void TstTemporarios::busyFolderIsWaitedFor()
{
    QTemporaryDir dir;
    const QString ini = QDir(dir.path()).filePath(QStringLiteral("OrvLumedra.ini"));
    semTmpfile = true;
    const auto volta = qScopeGuard([] { semTmpfile = false; });
    QStringList vistos;
    std::atomic<bool> segura{false};
    std::thread varredura([&] {
        const int pasta = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::syscall(SYS_flock, pasta, LOCK_EX);
        segura = true;
        ::usleep(3000 * 1000); // longer than any wait with a limit
        vistos = todos(dir.path());
        ::close(pasta);
    });
    while (!segura)
        ::usleep(1000);
    QElapsedTimer relogio;
    relogio.start();
    SafeFile::write(ini, "gravado", SafeFile::OwnerOnly);
    const qint64 ms = relogio.elapsed();
    varredura.join();
    QCOMPARE(vistos, QStringList());
    QVERIFY2(ms >= 2900, qPrintable(QString::number(ms)));
    QCOMPARE(SafeFile::read(ini), QByteArray("gravado"));
    QCOMPARE(todos(dir.path()), QStringList{QStringLiteral("OrvLumedra.ini")});
}

// The hold between instances: one at a time; a killed holder's file is taken over; the file goes
// with its hold; a name that is not a file of ours is never followed nor taken.
void TstTemporarios::instanceLockIsExclusive()
{
    QTemporaryDir dir;
    const QString nome = QStringLiteral(".Trabalho.orvtmp-trava");
    const QString arquivo = QDir(dir.path()).filePath(nome);
    {
        const InstanceLock primeira(dir.path(), nome);
        QCOMPARE(primeira.state(), InstanceLock::Held);
        QCOMPARE(QFileInfo(arquivo).permissions() & 0x0077, QFileDevice::Permissions()); // this user's alone
        const InstanceLock segunda(dir.path(), nome);
        QCOMPARE(segunda.state(), InstanceLock::Busy);
    }
    QVERIFY(!QFileInfo::exists(arquivo));

    // what a killed holder left: an unheld file of that name
    QVERIFY(QFile(arquivo).open(QIODevice::WriteOnly));
    {
        const InstanceLock depois(dir.path(), nome);
        QCOMPARE(depois.state(), InstanceLock::Held);
    }
    QVERIFY(!QFileInfo::exists(arquivo));

    // a link under the name (to a file that must stay as it is), or a folder
    const QString alvo = QDir(dir.path()).filePath(QStringLiteral("alvo.txt"));
    QVERIFY(QFile(alvo).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(alvo, arquivo));
    {
        const InstanceLock link(dir.path(), nome);
        QCOMPARE(link.state(), InstanceLock::Unavailable);
        QCOMPARE(link.error(), EEXIST);
    }
    QVERIFY(QFileInfo(arquivo).isSymLink());
    QVERIFY(QFile::remove(arquivo));
    QVERIFY(QDir(dir.path()).mkdir(nome));
    {
        const InstanceLock pasta(dir.path(), nome);
        QCOMPARE(pasta.state(), InstanceLock::Unavailable);
    }
    QVERIFY(QFileInfo(arquivo).isDir());
    QCOMPARE(todos(dir.path()), (QStringList{nome, QStringLiteral("alvo.txt")}));
}

QTEST_MAIN(TstTemporarios)
#include "tst_temporarios.moc"
