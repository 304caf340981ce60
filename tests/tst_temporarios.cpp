// The hidden temporary files of the writes: what a killed run left is removed when its step
// runs again (or at the start-up), and nothing else is: not a user's file of a like name, not
// the file of a run still writing.
#include "Backup.h"
#include "Funcoes.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "TempFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class TstTemporarios : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Define_Pausas(false); }
    void onlyLeftoversAreSwept();
    void stepsSweepTheirLeftovers_data();
    void stepsSweepTheirLeftovers();
    void writesLeaveOnlyHiddenNames();
};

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
        {".termo.xlsx.Ab12Cd", true},
        {".Impressao-20260310-100000.pdf.x9Y8z7", true},
        {".Impressao-20260310-100000-2.pdf.Qq1Ww2", true},
        {".OrvLumedra.orv.Zx81Zx", true},
        {".OrvLumedra.orv.Zx81Zx-journal", true},
        {".OrvLumedra.orv.Jo0000-journal", true}, // a journal whose file is gone
        // a user's files of like names
        {"termo.xlsx.Ab12Cd", false},
        {".termo.xlsx", false},
        {".termo.xlsx.Ab12C", false},
        {".termo.xlsx.Ab12Cde", false},
        {".termo.xlsx.Ab12Cd.bak", false},
        {".termo.xlsx.Ab-2Cd", false},
        {".termo.xlsx~", false},
        {".outro.xlsx.Ab12Cd", false},
        {"xtermo.xlsx.Ab12Cd", false},
        {".Termo.xlsx.Ab12Cd", false},
        {"Impressao-20260310-100000.pdf.part", false},
        {".Impressao-20260310-100000.txt.x9Y8z7", false},
        {".OrvLumedra.orv.Zx81Zx-wal", false},
    };
    for (const Caso &c : arquivos)
        QVERIFY(cria(em(QString::fromLatin1(c.nome))));
    // names of the pattern that are no file of ours: a link (to a user's file) and a folder
    QVERIFY(cria(em(QStringLiteral("planilha.xlsx"))));
    QVERIFY(QFile::link(em(QStringLiteral("planilha.xlsx")), em(QStringLiteral(".termo.xlsx.Lk12Cd"))));
    QVERIFY(QDir(pasta).mkdir(QStringLiteral(".termo.xlsx.Dr12Cd")));
    // the file of a run still writing: it holds its lock
    QVERIFY(cria(em(QStringLiteral(".termo.xlsx.Hd12Cd"))));
    QVERIFY(cria(em(QStringLiteral(".termo.xlsx.Hd12Cd-journal"))));
    const int vivo = ::open(QFile::encodeName(em(QStringLiteral(".termo.xlsx.Hd12Cd"))).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(vivo >= 0);
    QCOMPARE(::flock(vivo, LOCK_EX), 0);

    const int removidos = TempFile::sweep(pasta, {QStringLiteral("termo.xlsx"), QStringLiteral("Impressao-*.pdf"),
                                                  QStringLiteral("OrvLumedra.orv")});
    ::close(vivo);

    int saem = 0;
    for (const Caso &c : arquivos) {
        QVERIFY2(QFileInfo::exists(em(QString::fromLatin1(c.nome))) != c.sai, c.nome);
        saem += c.sai;
    }
    QCOMPARE(removidos, saem);
    for (const char *fica : {"planilha.xlsx", ".termo.xlsx.Lk12Cd", ".termo.xlsx.Dr12Cd", ".termo.xlsx.Hd12Cd",
                             ".termo.xlsx.Hd12Cd-journal"})
        QVERIFY2(QFileInfo(em(QString::fromLatin1(fica))).exists() || QFileInfo(em(QString::fromLatin1(fica))).isSymLink(), fica);

    // once its writer is gone, the file is a leftover like the others
    QCOMPARE(TempFile::sweep(pasta, {QStringLiteral("termo.xlsx")}), 2);
    QVERIFY(!QFileInfo::exists(em(QStringLiteral(".termo.xlsx.Hd12Cd"))));
}

void TstTemporarios::stepsSweepTheirLeftovers_data()
{
    QTest::addColumn<QString>("passo");
    QTest::addColumn<QString>("sobra");   // in the program folder
    QTest::addColumn<QString>("doUsuario"); // a user's file of a like name, kept
    QTest::newRow("partida: configurações") << "partida" << ".OrvLumedra.conf.Ab12Cd" << "OrvLumedra.conf.Ab12Cd";
    QTest::newRow("partida: atualização baixada") << "partida" << ".Atualiza.xxx.Ab12Cd" << ".Atualiza.xxx.Ab12Cd.bak";
    QTest::newRow("partida: impressão em PDF") << "partida" << ".Impressao-20260301-101500.pdf.Ab12Cd"
                                               << "Impressao-20260301-101500.pdf.Ab12Cd";
    QTest::newRow("partida: PDF incompleto de uma versão anterior")
        << "partida" << "Impressao-20260301-101500-2.pdf.part" << "Impressao-20260301-101500.pdf.part.txt";
    QTest::newRow("impressão em PDF") << "pdf" << ".Impressao-20260301-101500.pdf.Ab12Cd"
                                      << ".Impressao-20260301-101500.pdf";
    QTest::newRow("gravação do INI") << "ini" << ".OrvLumedra.ini.Ab12Cd" << ".OrvLumedra.ini.Ab12Cd.txt";
    QTest::newRow("backup") << "backup" << "0103261015/.OrvLumedra.orv.Ab12Cd" << "0103261015/OrvLumedra.orv.Ab12Cd";
    QTest::newRow("backup: jornal") << "backup" << "0103261015/.OrvLumedra.orv.Ab12Cd-journal"
                                    << "0103261015/.OrvLumedra.orv.Ab12Cd-wal";
    QTest::newRow("backup: cópia de arquivo") << "backup" << "0103261015/.recibo.orv.Ab12Cd"
                                              << "copia/.recibo.orv.Ab12Cd";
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

void TstTemporarios::writesLeaveOnlyHiddenNames()
{
    ProgramaTeste t(false);
    // a write that fails leaves nothing; the next one of the same file finds nothing left
    SafeFile::setOpener([](const QByteArray &) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); });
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
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.pagina\\.html\\.[A-Za-z0-9]{6}$")).match(durante.value(0)).hasMatch(),
             qPrintable(durante.value(0)));
    QCOMPARE(todos(t.pasta()), QStringList{QStringLiteral("pagina.html")});
}

QTEST_MAIN(TstTemporarios)
#include "tst_temporarios.moc"
