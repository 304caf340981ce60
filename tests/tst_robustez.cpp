// The program against a crash in the middle of a save, files that are not its own, a full or
// read-only disk, and the password tool's failures.
#include "DialogService.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Login.h"
#include "Schema.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "Senha.h"
#include "Settings.h"
#include "Transmissao.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QCryptographicHash>
#include <QTextStream>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

void grava(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Every name in a folder but the filler.
QStringList arquivosEm(const QString &pasta)
{
    QStringList l = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System);
    l.removeAll(QStringLiteral("enchimento"));
    return l;
}

int contaLancamentos()
{
    return int(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM LivroCaixa")).integer(QStringLiteral("n")));
}

QString integridade(const QString &path)
{
    QString out;
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integridade"));
        h.setDatabaseName(path);
        h.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (h.open()) {
            QSqlQuery q(h);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                out = q.value(0).toString();
            else
                out = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integridade"));
    return out;
}

// Runs orv-senha on a folder with two typed lines; returns its exit code.
int senha(const QString &pasta, const QString &digitada, QString *erro = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(ORV_SENHA), {pasta});
    p.waitForStarted();
    p.write((digitada + QLatin1Char('\n') + digitada + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return -1;
    if (erro)
        *erro = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}


// The SHA-256 of every file in a folder, by name.
QMap<QString, QByteArray> somas(const QString &pasta)
{
    QMap<QString, QByteArray> out;
    for (const QString &nome : QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System))
        out.insert(nome, QCryptographicHash::hash(le(QDir(pasta).filePath(nome)), QCryptographicHash::Sha256).toHex());
    return out;
}

// Runs statements on a file through a connection of the test's own.
void sqlite(const QString &banco, const QStringList &instrucoes)
{
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direto"));
        h.setDatabaseName(banco);
        QVERIFY(h.open());
        for (const QString &s : instrucoes)
            QVERIFY2(QSqlQuery(h).exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direto"));
}

// Both openings refuse the file as not ours with this text, and the start-up shows it and ends.
void recusado(ProgramaTeste &t, const QString &banco, const QString &texto)
{
    for (const bool readOnly : {true, false}) {
        try {
            LocalDatabase::open(banco, readOnly);
            QFAIL("opened");
        } catch (const OrvError &e) {
            QCOMPARE(e.number(), LocalDatabase::NotOurs);
            QCOMPARE(e.description(), texto);
        }
    }
    QVERIFY(!Passos_Iniciais());
    QCOMPARE(t.dialogos().last().prompt, texto);
}

// The change counter in the header of a database file (offset 24).
quint32 contador(const QString &banco)
{
    const QByteArray h = le(banco);
    return h.size() < 100 ? 0 : qFromBigEndian<quint32>(h.constData() + 24);
}

// The pages of a journal's records, in their order (its first segment).
QVector<quint32> paginasDoDiario(const QString &diario)
{
    const QByteArray j = le(diario);
    QVector<quint32> out;
    if (j.size() < 28)
        return out;
    const quint32 setor = qFromBigEndian<quint32>(j.constData() + 20);
    const qint64 registro = qint64(qFromBigEndian<quint32>(j.constData() + 24)) + 8;
    quint32 n = qFromBigEndian<quint32>(j.constData() + 8);
    for (qint64 at = setor; n > 0 && at + registro <= j.size(); at += registro, --n)
        out << qFromBigEndian<quint32>(j.constData() + at);
    return out;
}

// A journal as SQLite writes one for a file of pages of `tamanho` bytes: its header (the records
// that follow, the checksum's start, the page count before the save, a sector of 512 bytes, the
// page size), then each page given back with its checksum (a wrong one when asked).
QByteArray diario(quint32 contagem, quint32 tamanho, const QList<QPair<quint32, QByteArray>> &paginas,
                  bool somaErrada = false)
{
    const auto be = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const quint32 inicio = 0x5eed1234;
    QByteArray j = QByteArray::fromHex("d9d505f920a163d7") + be(quint32(paginas.size())) + be(inicio) + be(contagem)
        + be(512) + be(tamanho);
    j.resize(512, '\0');
    for (const auto &[numero, pagina] : paginas) {
        quint32 soma = inicio + (somaErrada ? 1 : 0);
        for (qint64 i = qint64(tamanho) - 200; i > 0; i -= 200)
            soma += quint8(pagina[i]);
        j += be(numero) + pagina + be(soma);
    }
    return j;
}

// The journal of another file or of nothing of this one beside the database: refused naming it,
// every file byte for byte as it was.
QString textoDeOutroArquivo(const QString &banco)
{
    return QStringLiteral("O arquivo %1, ao lado da base de dados %2, guarda uma gravação interrompida de outro arquivo: "
                          "aplicado, ele danificaria a base de dados. Mova o arquivo %1 para outra pasta e abra o "
                          "sistema de novo.")
        .arg(banco + QStringLiteral("-journal"), banco);
}

// The program's own save of many entries cut short at its very end (every page of it in the file,
// page 1 included): the file and its journal left in place of the database.
void cortaNoFim(const QString &banco)
{
    QTemporaryDir fora;
    const QString copia = QDir(fora.path()).filePath(QStringLiteral("cortada.orv"));
    {
        const CorteNoFimDaGravacao corte(banco, copia);
        Na_Transacao([](LocalDatabase &db) {
            for (int i = 2; i <= 300; ++i)
                db.execute(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                          "VALUES (?, 12, 2026, 3, 6, 'S', ?, 1)"),
                           {i, QString(200, QLatin1Char('S'))});
        });
        QVERIFY(corte.copiou());
    }
    QVERIFY(QFile::remove(banco));
    QVERIFY(QFile::copy(copia, banco));
    QVERIFY(QFile::copy(copia + QStringLiteral("-journal"), banco + QStringLiteral("-journal")));
}

// Another program's save that changes rows in place, cut short once its cache spilled into the
// file: it never wrote page 1, and its journal does not hold it.
void cortaNoLugar(const QString &banco, const QString &alteracao)
{
    QTemporaryDir dir;
    const QString copia = QDir(dir.path()).filePath(QStringLiteral("copia"));
    QVERIFY(QFile::copy(banco, copia));
    {
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("nolugar"));
        h.setDatabaseName(copia);
        QVERIFY(h.open());
        QSqlQuery q(h);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 2")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY2(q.exec(alteracao), qPrintable(q.lastError().text()));
        QVERIFY(QFile::remove(banco));
        QVERIFY(QFile::copy(copia, banco));
        QVERIFY(QFile::copy(copia + QStringLiteral("-journal"), banco + QStringLiteral("-journal")));
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("nolugar"));
    QVERIFY(!paginasDoDiario(banco + QStringLiteral("-journal")).isEmpty());
    QVERIFY(!paginasDoDiario(banco + QStringLiteral("-journal")).contains(1));
}

// The page size in a database file's header.
quint32 tamanhoDePagina(const QString &banco)
{
    const QByteArray h = le(banco);
    const quint32 v = h.size() < 100 ? 0 : qFromBigEndian<quint16>(h.constData() + 16);
    return v == 1 ? 65536 : v;
}

// A number of entries with a history of their own, in one save.
void lancaComHistorico(int primeiro, int ultimo, const QString &historico)
{
    Na_Transacao([&](LocalDatabase &db) {
        for (int i = primeiro; i <= ultimo; ++i)
            db.execute(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                      "VALUES (?, 1, 2026, 3, 1, 'O', ?, 100)"),
                       {i, historico});
    });
}

} // namespace

// The child of the crash test: a long save that never ends, on the program's own layer: entries
// added, or every entry's history rewritten in place (the same length), over and over.
int gravaLenta(const QString &path, bool noLugar)
{
    auto db = LocalDatabase::open(path, false);
    db->execute(QStringLiteral("PRAGMA cache_size = 8")); // pages spill into the file early
    Transaction t(*db, Transaction::Write);
    QTextStream out(stdout);
    const QString historico(200, QLatin1Char('H'));
    for (int i = 0;; ++i) {
        if (noLugar)
            db->execute(QStringLiteral("UPDATE LivroCaixa SET Historico = ? WHERE Codigo = ?"),
                        {QString(200, QLatin1Char(i % 2 ? 'X' : 'Y')), 1 + i % 400});
        else
            db->execute(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                       "VALUES (?, 1, 2026, 3, 1, 'S', ?, 100)"),
                        {1000 + i, historico});
        if (i == 2000)
            out << "gravando" << Qt::endl;
        if (i > 2000)
            QThread::msleep(5);
    }
}

// The child of the journal that would take the memory of the machine: the database opened with
// `limite` bytes of address space; says the error number and its text, or that it opened.
int abreComPoucaMemoria(const QString &path, rlim_t limite)
{
    const struct rlimit r{limite, limite};
    if (::setrlimit(RLIMIT_AS, &r) != 0)
        return 2;
    QTextStream out(stdout);
    try {
        LocalDatabase::open(path, true);
        out << "aberta" << Qt::endl;
    } catch (const OrvError &e) {
        out << e.number() << '\n' << e.description() << Qt::endl;
    }
    return 0;
}

class TstRobustez : public QObject {
    Q_OBJECT
private slots:
    void recuperaDepoisDeQueda_data();
    void recuperaDepoisDeQueda();
    void arquivosEstranhos_data();
    void arquivosEstranhos();
    void discoCheio();
    void somenteLeitura();
    void legadoSemNovoNome();
    void falhasDoSQLite_data();
    void falhasDoSQLite();
    void danoDitoComoDano();
    void estranhosComArquivosAoLado_data();
    void estranhosComArquivosAoLado();
    void deOutroArquivoAoLado_data();
    void deOutroArquivoAoLado();
    void diarioZerado();
    void diarioDeOutroUmAbaixo_data();
    void diarioDeOutroUmAbaixo();
    void cortadaDepoisDaPagina1_data();
    void cortadaDepoisDaPagina1();
    void contagemFalsa_data();
    void contagemFalsa();
    void diarioQueFariaCrescer();
    void diarioSemPagina1_data();
    void diarioSemPagina1();
    void diarioCortadoPorOutro_data();
    void diarioCortadoPorOutro();
    void orvSenha();
    void senhaAntigaRenovada();
    void pipesComNomesDoPrograma();
};

// The program killed in the middle of a long save whose pages already spilled into the file:
// entries added (the file grows), or entries changed in place (the file keeps its size, page 1
// would be written only at the commit). The save wrote page 1 first, so its journal holds it first
// of all; the start-up rolls it back, and every committed entry is there as it was.
void TstRobustez::recuperaDepoisDeQueda_data()
{
    QTest::addColumn<bool>("noLugar");
    QTest::newRow("lançamentos") << false;
    QTest::newRow("alterações no lugar") << true;
}

void TstRobustez::recuperaDepoisDeQueda()
{
    QFETCH(bool, noLugar);
    ProgramaTeste t;
    const int lancamentos = noLugar ? 400 : 5;
    lancaComHistorico(1, lancamentos, QString(200, QLatin1Char('H')));
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const qint64 antes = QFileInfo(banco).size();
    const QByteArray original = le(banco);

    QProcess filho;
    filho.start(QCoreApplication::applicationFilePath(),
                {noLugar ? QStringLiteral("--grava-no-lugar") : QStringLiteral("--grava-lenta"), banco});
    QVERIFY(filho.waitForStarted());
    QVERIFY(filho.waitForReadyRead(60000));
    QVERIFY(filho.readAll().contains("gravando"));
    ::kill(pid_t(filho.processId()), SIGKILL);
    QVERIFY(filho.waitForFinished(10000));

    // the half-done save reached the file itself, and its journal stayed behind, page 1 first
    QVERIFY(noLugar ? QFileInfo(banco).size() == antes : QFileInfo(banco).size() > antes);
    QVERIFY(le(banco) != original);
    QVERIFY(QFileInfo(banco + QStringLiteral("-journal")).size() > 0);
    QCOMPARE(paginasDoDiario(banco + QStringLiteral("-journal")).value(0), 1u);
    {
        // what every read-only opening met before: the engine refuses to read
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bruto"));
        h.setDatabaseName(banco);
        h.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(h.open());
        QSqlQuery q(h);
        QVERIFY(!q.exec(QStringLiteral("SELECT count(*) FROM LivroCaixa")));
        QVERIFY(q.lastError().text().contains(QStringLiteral("readonly")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bruto"));

    // the start-up steps and a read: every committed entry as it was, none of the cut save
    grava(t.arquivo(QStringLiteral("OrvLumedra.ini")), "[Server]\r\nlocal=x\r\n");
    QVERIFY(Passos_Iniciais());
    QVERIFY(t.dialogos().asked.isEmpty());
    QCOMPARE(contaLancamentos(), lancamentos);
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM LivroCaixa WHERE Historico = ?"),
                           {QString(200, QLatin1Char('H'))})
                 .integer(QStringLiteral("n")),
             lancamentos);
    QVERIFY(!QFileInfo::exists(banco + QStringLiteral("-journal")) || QFileInfo(banco + QStringLiteral("-journal")).size() == 0);
    QCOMPARE(integridade(banco), QStringLiteral("ok"));
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                               "VALUES (?, 1, 2026, 3, 2, 'O', 'OFERTA', 100)"),
                {lancamentos + 1});
    QCOMPARE(contaLancamentos(), lancamentos + 1);
}

void TstRobustez::arquivosEstranhos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("bytes ao acaso") << "acaso" << "não é uma base de dados deste sistema.";
    QTest::newRow("cortado") << "cortado" << "está danificado ou não é uma base de dados deste sistema.";
    QTest::newRow("outro esquema") << "outro" << "não é uma base de dados deste sistema.";
    QTest::newRow("mesmas tabelas, outras colunas") << "mesmosnomes" << "não é uma base de dados deste sistema.";
    QTest::newRow("vazio") << "vazio" << "está vazio: não é uma base de dados deste sistema.";
}

void TstRobustez::arquivosEstranhos()
{
    QFETCH(QString, tipo);
    QFETCH(QString, texto);
    ProgramaTeste t(false);
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    if (tipo == QStringLiteral("acaso")) {
        QByteArray b(8192, Qt::Uninitialized);
        for (char &c : b)
            c = char(QRandomGenerator::global()->bounded(256));
        grava(banco, b);
    } else if (tipo == QStringLiteral("cortado")) {
        LocalDatabase::createBlank(banco);
        const QByteArray inteiro = le(banco);
        grava(banco, inteiro.left(inteiro.size() / 2 / 4096 * 4096));
    } else if (tipo == QStringLiteral("outro")) {
        sqlite(banco, {QStringLiteral("CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome TEXT)"),
                QStringLiteral("INSERT INTO clientes VALUES (1, 'ANA')"), QStringLiteral("PRAGMA user_version = 7")});
    } else if (tipo == QStringLiteral("mesmosnomes")) {
        sqlite(banco, {QStringLiteral("CREATE TABLE LivroCaixa (Numero TEXT, Quando TEXT)"),
                QStringLiteral("CREATE TABLE Parametros (Chave TEXT, Valor TEXT)"),
                QStringLiteral("INSERT INTO LivroCaixa VALUES ('1', 'ontem')")});
    } else {
        grava(banco, QByteArray());
    }
    const QByteArray original = le(banco);

    // the start-up names the file and ends the program; a read in a window says the same
    recusado(t, banco, QStringLiteral("O arquivo ") + banco + QLatin1Char(' ') + texto);
    t.dialogos().answers.append(Msg::AnsNo);
    QVERIFY(!Tenta([] { Abre_Consulta(QStringLiteral("SELECT 1")); }));
    QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("O arquivo ") + banco + QLatin1Char(' ') + texto));

    QCOMPARE(le(banco), original);
    QCOMPARE(arquivosEm(t.pasta()), QStringList{QStringLiteral("OrvLumedra.orv")});
}

void TstRobustez::discoCheio()
{
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=2m,mode=0755"));
    const QString pasta = fs.ok() ? fs.path() : t.pasta();
    ProgramFolder::setPath(pasta);
    LocalDatabase::createBlank(QDir(pasta).filePath(QStringLiteral("OrvLumedra.orv")));
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                               "VALUES (1, 1, 2026, 3, 1, 'O', 'OFERTA', 100)"));
    // Without a file system of its own to fill (no mount), the writes go to a device that
    // has no space left, and fail there for real.
    if (fs.ok())
        fs.fill();
    else
        SafeFile::setOpener([](int) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); });
    struct Volta {
        ~Volta() { SafeFile::setOpener({}); }
    } volta;

    // the settings file and the INI file: nothing under their names, and the start-up says why
    t.dialogos().answers.append(Msg::AnsNo);
    t.dialogos().answers.append(Msg::AnsNo);
    QVERIFY(Passos_Iniciais());
    QCOMPARE(t.dialogos().asked.size(), 2);
    for (const auto &d : t.dialogos().asked) {
        QCOMPARE(d.title, QStringLiteral("<<< Ocorrência de Erro 61 >>>"));
        QVERIFY2(d.prompt.startsWith(QStringLiteral("Disco cheio\r")), qPrintable(d.prompt));
    }
    QCOMPARE(arquivosEm(pasta), QStringList{QStringLiteral("OrvLumedra.orv")});
    try {
        Settings::setValue(QStringLiteral("central/hostA"), QStringLiteral("outro"));
        QFAIL("written");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 61);
    }
    QCOMPARE(arquivosEm(pasta), QStringList{QStringLiteral("OrvLumedra.orv")});

    if (fs.ok()) {
        // a save on the full disk: the disk-full text, and the file as it was
        try {
            Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                       "VALUES (2, 1, 2026, 3, 1, 'O', ?, 100)"),
                        {QString(100000, QLatin1Char('X'))});
            QFAIL("saved");
        } catch (const OrvError &e) {
            QCOMPARE(e.number(), 61);
        }
        QCOMPARE(contaLancamentos(), 1);
        QFile::remove(fs.file(QStringLiteral("enchimento")));
    } else {
        SafeFile::setOpener({});
    }

    // room again: an empty INI file left by an older run counts as missing and is written whole
    grava(QDir(pasta).filePath(QStringLiteral("OrvLumedra.ini")), QByteArray());
    t.dialogos().asked.clear();
    QVERIFY(Passos_Iniciais());
    QVERIFY(t.dialogos().asked.isEmpty());
    QVERIFY(le(QDir(pasta).filePath(QStringLiteral("OrvLumedra.ini"))).contains("[Server]\r\nlocal=bd.tarvex.org.br\r\n"));
    const QString conf = QDir(pasta).filePath(QStringLiteral("OrvLumedra.conf"));
    QCOMPARE(QFileInfo(conf).permissions() & 0x7777, SafeFile::OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser);
    QCOMPARE(Settings::text(QStringLiteral("central/hostA_password")), QString());
    // a value with the characters an INI file treats apart comes back as it was
    const QString dificil = QStringLiteral(" a;b,c\"d\\e}f=g #h @i ");
    Settings::setValue(QStringLiteral("central/hostB_password"), dificil);
    QCOMPARE(Settings::text(QStringLiteral("central/hostB_password")), dificil);
    QCOMPARE(Settings::integer(QStringLiteral("central/hostA_port")), 49010);
    // changes of the same size in quick succession are each read back, not the one before
    for (int i = 0; i < 40; ++i) {
        const QString host = i % 2 ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
        Settings::setValue(QStringLiteral("central/hostA"), host);
        QCOMPARE(Settings::text(QStringLiteral("central/hostA")), host);
    }
    ProgramFolder::setPath(t.pasta());
}

void TstRobustez::somenteLeitura()
{
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=2m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    ProgramFolder::setPath(fs.path());
    LocalDatabase::createBlank(fs.file(QStringLiteral("OrvLumedra.orv")));
    grava(fs.file(QStringLiteral("OrvLumedra.ini")), "[Server]\r\nlocal=x\r\n");
    Settings::ensureFile();
    QVERIFY(fs.remountReadOnly());
    QVERIFY(Passos_Iniciais());
    QCOMPARE(contaLancamentos(), 0);
    t.dialogos().answers.append(Msg::AnsNo);
    QVERIFY(!Tenta([] {
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (1, 1, 2026, 3, 1, 'O', 'OFERTA', 100)"));
    }));
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Não é possível gravar: a base de dados está somente para leitura.\rContacte área de Zuvururu.\r"
                            "Continua Tentando ?"));
    QCOMPARE(senha(fs.path(), QStringLiteral("NOVASENHA")), 1);
    ProgramFolder::setPath(t.pasta());
}

// The database of the old name that cannot take the new one: the start-up says why and ends,
// and the file stays as it was.
void TstRobustez::legadoSemNovoNome()
{
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=2m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    ProgramFolder::setPath(fs.path());
    LocalDatabase::createBlank(fs.file(QStringLiteral("Lumedra.orv")));
    const QByteArray antes = le(fs.file(QStringLiteral("Lumedra.orv")));
    QVERIFY(fs.remountReadOnly());
    QVERIFY(!Passos_Iniciais());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Sistema com problemas na base de dados.\rNão foi possível renomear a base de dados Lumedra.orv "
                            "para OrvLumedra.orv: somente leitura."));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Erro Interno"));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(arquivosEm(fs.path()), QStringList{QStringLiteral("Lumedra.orv")});
    QCOMPARE(le(fs.file(QStringLiteral("Lumedra.orv"))), antes);
    ProgramFolder::setPath(t.pasta());
}

// SQLite's failures by their result codes: the number and the text the common dialog shows for a
// save (and, for the damaged page, for the read that met it first).
void TstRobustez::falhasDoSQLite_data()
{
    QTest::addColumn<QString>("falha");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("texto"); // %1: the database file
    QTest::newRow("página danificada")
        << "danificada" << 3049
        << "O arquivo %1 está danificado. Restaure o arquivo da pasta de backup mais recente e abra o sistema de novo.\r";
    QTest::newRow("disco cheio") << "cheio" << 61 << "Disco cheio\r";
    QTest::newRow("somente leitura") << "leitura" << 3027
                                     << "Não é possível gravar: a base de dados está somente para leitura.\r";
    QTest::newRow("ocupada") << "ocupada" << 3260
                             << "Não é possível salvar; atualmente bloqueado por um outro usuário.\r"
                                "A base de dados %1 está ocupada com outra gravação. Tente de novo em instantes.\r";
}

void TstRobustez::falhasDoSQLite()
{
    QFETCH(QString, falha);
    QFETCH(int, numero);
    QFETCH(QString, texto);
    ProgramaTeste t(false);
    TmpFs fs(QStringLiteral("size=2m,mode=0755"));
    const bool noTmpfs = falha == QStringLiteral("cheio") || falha == QStringLiteral("leitura");
    if (noTmpfs && !fs.ok())
        QSKIP("no tmpfs can be mounted here");
    const QString pasta = noTmpfs ? fs.path() : t.pasta();
    ProgramFolder::setPath(pasta);
    const QString banco = QDir(pasta).filePath(QStringLiteral("OrvLumedra.orv"));
    LocalDatabase::createBlank(banco);
    if (texto.contains(QStringLiteral("%1")))
        texto = texto.arg(banco);
    auto grava = [](int codigo) {
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (?, 1, 2026, 3, 1, 'O', ?, 100)"),
                    {codigo, QString(codigo == 1 ? 10 : 100000, QLatin1Char('X'))});
    };
    grava(1);
    auto dialogo = [&](const std::function<void()> &passo) {
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(!Tenta(passo));
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro %1 >>>").arg(numero));
        QVERIFY2(t.dialogos().last().prompt.startsWith(texto), qPrintable(t.dialogos().last().prompt));
    };

    QSqlDatabase outra;
    if (falha == QStringLiteral("danificada")) {
        // the register of sent months loses its first page
        Registra_Transmissao();
        QVERIFY(Danifica_Tabela(banco, QStringLiteral("Transmissao")));
        // the read that meets it: no longer taken for a missing table
        dialogo([] { Elimina_Transmissao(); });
    } else if (falha == QStringLiteral("cheio")) {
        fs.fill();
    } else if (falha == QStringLiteral("leitura")) {
        QVERIFY(fs.remountReadOnly());
    } else {
        // another program holds the file for its own save
        outra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outra"));
        outra.setDatabaseName(banco);
        QVERIFY(outra.open());
        QVERIFY(QSqlQuery(outra).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const QMap<QString, QByteArray> antes = somas(pasta);
    dialogo([&] { grava(2); });
    QCOMPARE(somas(pasta), antes);
    if (falha == QStringLiteral("danificada"))
        dialogo([] { Executa_SQL(QStringLiteral("DELETE FROM Descricoes")); }); // no save goes on in it
    if (outra.isValid()) {
        QSqlQuery(outra).exec(QStringLiteral("ROLLBACK"));
        outra.close();
        outra = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outra"));
        grava(2); // once the other save ended
    }
    ProgramFolder::setPath(t.pasta());
}

// A read that meets a damaged page says the damage; so does a read after it whose parameters that
// read was to give (the working period), never "Podem existir campos em branco". In a load step
// the treasurer is asked once.
void TstRobustez::danoDitoComoDano()
{
    ProgramaTeste t;
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    QVERIFY(Danifica_Tabela(banco, QStringLiteral("Parametros")));
    const QString dano = QStringLiteral("O arquivo %1 está danificado. Restaure o arquivo da pasta de backup mais recente "
                                        "e abra o sistema de novo.")
                             .arg(banco);
    t.dialogos().answers = {Msg::AnsNo};
    Carrega_Parametros();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3049 >>>"));
    QCOMPARE(Param(10), QString());
    const auto mes = [] { Abre_Proc(QStringLiteral("ProcPesqLivroCaixa"), {Param(1), Param(10), Param(9)}); };
    try {
        mes();
        QFAIL("read");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 3049);
        QCOMPARE(e.description(), dano);
    }
    // a window's load: the period, the month's entries, a combo box
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsNo, Msg::AnsNo};
    {
        const LeituraUnica leitura;
        QVERIFY(!Tenta([] { Abre_Consulta(QStringLiteral("ProcPesqParametros")); }));
        QVERIFY(!Tenta(mes));
        QVERIFY(!Tenta([] { Abre_Consulta(QStringLiteral("SELECT Descricao FROM Ofertas WHERE CodIg = ?"), {12}); }));
    }
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, dano + QStringLiteral("\rContacte área de Zuvururu.\rContinua Tentando ?"));
}

// A file of another program left with a save cut short (a journal) or in WAL mode with its
// "-wal": refused by every opening and by the start-up, and it and the files beside it stay
// byte for byte as they were, with no "-shm" made. Under the old name it keeps that name.
void TstRobustez::estranhosComArquivosAoLado_data()
{
    QTest::addColumn<QString>("lado");
    QTest::addColumn<QString>("nome");
    QTest::newRow("diário") << "-journal" << "OrvLumedra.orv";
    QTest::newRow("wal") << "-wal" << "OrvLumedra.orv";
    QTest::newRow("diário, nome antigo") << "-journal" << "Lumedra.orv";
}

void TstRobustez::estranhosComArquivosAoLado()
{
    QFETCH(QString, lado);
    QFETCH(QString, nome);
    ProgramaTeste t(false);
    const QString banco = t.arquivo(nome);
    QTemporaryDir origem;
    const QString outro = QDir(origem.path()).filePath(QStringLiteral("outro.db"));
    sqlite(outro, {QStringLiteral("PRAGMA user_version = 7"), QStringLiteral("CREATE TABLE notas (texto TEXT)"),
                   QStringLiteral("INSERT INTO notas VALUES ('um')")});
    if (lado == QStringLiteral("-journal")) {
        QFile::copy(outro, banco);
        QVERIFY(Gravacao_Interrompida(banco, QStringLiteral("INSERT INTO notas VALUES (?)")));
    } else {
        // the WAL file is taken while the other program still has it open
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        h.setDatabaseName(outro);
        QVERIFY(h.open());
        QSqlQuery q(h);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO notas VALUES ('dois')")));
        QVERIFY(QFile::copy(outro, banco));
        QVERIFY(QFile::copy(outro + QStringLiteral("-wal"), banco + QStringLiteral("-wal")));
        q.finish();
        h.close();
        h = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    }
    QVERIFY(QFileInfo(banco + lado).size() > 0);
    const QMap<QString, QByteArray> antes = somas(t.pasta());
    QCOMPARE(antes.keys(), (QStringList{nome, nome + lado}));

    const QString texto = QStringLiteral("O arquivo %1 não é uma base de dados deste sistema.").arg(banco);
    recusado(t, banco, texto);
    QCOMPARE(somas(t.pasta()), antes);
}

// A file of ours beside what is not its own: the journal of a save cut short in another file (a
// backup copied over the file whose last save was cut short, as the damage message invites) or
// the "-wal" of a copy in WAL mode. Neither is applied: every opening and the start-up refuse,
// naming it and what to do, and every file stays byte for byte as it was, with no "-shm" made.
// Once it is moved away, the file opens as it is.
void TstRobustez::deOutroArquivoAoLado_data()
{
    QTest::addColumn<QString>("lado");
    QTest::addColumn<QString>("texto"); // %1 the file beside, %2 the database
    QTest::newRow("diário, backup copiado por cima")
        << "-journal"
        << "O arquivo %1, ao lado da base de dados %2, guarda uma gravação interrompida de outro arquivo: aplicado, ele "
           "danificaria a base de dados. Mova o arquivo %1 para outra pasta e abra o sistema de novo.";
    QTest::newRow("wal de uma cópia")
        << "-wal"
        << "O arquivo %1, ao lado da base de dados %2, não é deste sistema, que não usa esse tipo de arquivo: aplicado, ele "
           "mudaria a base de dados. Mova o arquivo %1 para outra pasta e abra o sistema de novo.";
}

void TstRobustez::deOutroArquivoAoLado()
{
    QFETCH(QString, lado);
    QFETCH(QString, texto);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const auto lanca = [](int codigo, const QString &historico) {
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (?, 1, 2026, 3, 1, 'O', ?, 100)"),
                    {codigo, historico});
    };
    for (int i = 1; i <= 5; ++i)
        lanca(i, QStringLiteral("DO BACKUP"));
    QTemporaryDir fora;
    const QString backup = QDir(fora.path()).filePath(QStringLiteral("OrvLumedra.orv"));
    QVERIFY(QFile::copy(banco, backup));
    if (lado == QStringLiteral("-journal")) {
        // the file goes on after the backup, its last save is cut short, and the backup is
        // copied over it
        for (int i = 6; i <= 8; ++i)
            lanca(i, QStringLiteral("DEPOIS DO BACKUP"));
        QVERIFY(Gravacao_Interrompida(banco, QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                                           "VALUES ((SELECT max(Codigo) + 1 FROM LivroCaixa), 1, 2026, 3, 1, 'S', ?, 1)")));
        QVERIFY(QFile::remove(banco));
        QVERIFY(QFile::copy(backup, banco));
    } else {
        // a copy in WAL mode, changed, its "-wal" taken while it is open
        const QString copia = QDir(fora.path()).filePath(QStringLiteral("copia.orv"));
        QVERIFY(QFile::copy(banco, copia));
        QSqlDatabase h = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("wal"));
        h.setDatabaseName(copia);
        QVERIFY(h.open());
        QSqlQuery q(h);
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM LivroCaixa WHERE Codigo > 2")));
        QVERIFY(q.exec(QStringLiteral("UPDATE LivroCaixa SET Historico = 'DA COPIA'")));
        QVERIFY(QFile::copy(copia + lado, banco + lado));
        q.finish();
        h.close();
        h = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("wal"));
    }
    QVERIFY(QFileInfo(banco + lado).size() > 0);
    const QMap<QString, QByteArray> antes = somas(t.pasta());

    recusado(t, banco, texto.arg(banco + lado, banco));
    QCOMPARE(somas(t.pasta()), antes);

    QVERIFY(QFile::rename(banco + lado, QDir(fora.path()).filePath(QStringLiteral("movido"))));
    QCOMPARE(integridade(banco), QStringLiteral("ok"));
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT group_concat(Historico, ',') AS h FROM LivroCaixa")).text(QStringLiteral("h")),
             QStringList(5, QStringLiteral("DO BACKUP")).join(QLatin1Char(',')));
    QCOMPARE(Abre_Consulta(QStringLiteral("PRAGMA journal_mode")).text(QStringLiteral("journal_mode")), QStringLiteral("delete"));
}

// A journal whose header was never written (a process killed before it synced it) holds no
// save to roll back: the file opens and reads, and the journal is left as it is.
void TstRobustez::diarioZerado()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    QVERIFY(!LocalDatabase::unfinishedSave(banco));
    grava(banco + QStringLiteral("-journal"), QByteArray(4096, '\0'));
    QVERIFY(!LocalDatabase::unfinishedSave(banco));
    QCOMPARE(contaLancamentos(), 0);
    QCOMPARE(le(banco + QStringLiteral("-journal")), QByteArray(4096, '\0'));
    // a journal with its header written is a save cut short
    QVERIFY(Gravacao_Interrompida(banco, QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                                       "VALUES ((SELECT coalesce(max(Codigo), 0) + 1 FROM LivroCaixa), 1, 2026, 3, 1, 'S', ?, 1)")));
    QVERIFY(LocalDatabase::unfinishedSave(banco));
    QCOMPARE(contaLancamentos(), 0);
    QVERIFY(!LocalDatabase::unfinishedSave(banco));
}

// The journal of a save cut short in another program's file, beside a file of ours whose change
// counter is one more than that file's was (as if the save had written page 1 here). The page
// size and the fixed part of the header are those of every SQLite file of that page size; what
// no save changes tells the other file: its application id, its text encoding, its schema format,
// or, under the same schema cookie, the start of its schema's table on page 1. It is refused
// naming it, and every file stays as it was.
void TstRobustez::diarioDeOutroUmAbaixo_data()
{
    QTest::addColumn<QStringList>("preparo"); // run on the other file, before its tables
    QTest::addColumn<int>("formato");         // its schema format, when not SQLite's own
    QTest::addColumn<bool>("mesmoCookie");    // its schema cookie made ours
    const QString nossa = QStringLiteral("PRAGMA application_id = %1").arg(Schema::applicationId);
    QTest::newRow("outro programa") << QStringList() << 0 << false;
    QTest::newRow("nossa identificação, UTF-16") << QStringList{nossa, QStringLiteral("PRAGMA encoding = 'UTF-16le'")} << 0 << false;
    QTest::newRow("nossa identificação, formato 1") << QStringList{nossa} << 1 << false;
    QTest::newRow("nossa identificação, mesmo cookie") << QStringList{nossa} << 0 << true;
}

void TstRobustez::diarioDeOutroUmAbaixo()
{
    QFETCH(QStringList, preparo);
    QFETCH(int, formato);
    QFETCH(bool, mesmoCookie);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    for (int i = 1; i <= 5; ++i)
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (?, 1, 2026, 3, 1, 'O', 'OFERTA', 100)"),
                    {i});
    QTemporaryDir fora;
    const QString outro = QDir(fora.path()).filePath(QStringLiteral("outro.db"));
    sqlite(outro, preparo + QStringList{QStringLiteral("CREATE TABLE notas (texto TEXT)"),
                                        QStringLiteral("INSERT INTO notas VALUES ('um')")});
    if (formato != 0) {
        QFile f(outro);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(44));
        QCOMPARE(f.write(QByteArray(3, '\0') + char(formato)), 4);
    }
    if (mesmoCookie) {
        const QByteArray nosso = le(banco).mid(40, 4);
        sqlite(outro, {QStringLiteral("PRAGMA schema_version = %1").arg(qFromBigEndian<quint32>(nosso.constData()))});
        QCOMPARE(le(outro).mid(40, 4), nosso);
    }
    // the other file's counter one below ours, then a save cut short in it
    while (contador(outro) + 1 < contador(banco))
        sqlite(outro, {QStringLiteral("INSERT INTO notas VALUES ('mais')")});
    while (contador(outro) + 1 > contador(banco))
        Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = Valor + 1"));
    QCOMPARE(contador(outro) + 1, contador(banco));
    QVERIFY(Gravacao_Interrompida(outro, QStringLiteral("INSERT INTO notas VALUES (?)")));
    QCOMPARE(le(outro).left(24), le(banco).left(24));
    QVERIFY(QFile::copy(outro + QStringLiteral("-journal"), banco + QStringLiteral("-journal")));
    const QMap<QString, QByteArray> antes = somas(t.pasta());

    const QString diario = banco + QStringLiteral("-journal");
    recusado(t, banco,
             QStringLiteral("O arquivo %1, ao lado da base de dados %2, guarda uma gravação interrompida de outro arquivo: "
                            "aplicado, ele danificaria a base de dados. Mova o arquivo %1 para outra pasta e abra o sistema "
                            "de novo.")
                 .arg(diario, banco));
    QCOMPARE(somas(t.pasta()), antes);
    QVERIFY(QFile::remove(diario));
    QCOMPARE(integridade(banco), QStringLiteral("ok"));
    QCOMPARE(contaLancamentos(), 5);
}

// The program's own saves cut short once every page of them, page 1 and its change counter
// included, reached the file (only the journal's removal left): a save of entries (in one
// transaction, a statement outside any, a deferred transaction), the upgrade of a file of version
// 1, the upgrade of a file of a build before the application id (which gives it the program's),
// and the catalog written anew (page 1 past its header as it was). Each wrote page 1 first, so it
// is the journal's first record. The journal is this file's: the start-up rolls it back, and the
// file is whole, as before the save (an older file then upgraded again).
void TstRobustez::cortadaDepoisDaPagina1_data()
{
    QTest::addColumn<QString>("gravacao");
    QTest::newRow("lançamentos") << "lancamentos";
    QTest::newRow("instrução fora de transação") << "avulsa";
    QTest::newRow("transação adiada") << "adiada";
    QTest::newRow("atualização da versão 1") << "versao1";
    QTest::newRow("atualização de um arquivo sem identificação") << "semIdentificacao";
    QTest::newRow("catálogo renovado") << "catalogo";
}

void TstRobustez::cortadaDepoisDaPagina1()
{
    QFETCH(QString, gravacao);
    const bool antigo = gravacao == QLatin1String("versao1") || gravacao == QLatin1String("semIdentificacao");
    ProgramaTeste t(!antigo);
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    if (antigo) {
        QFile f(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/orvlumedra-v1.sql"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(banco).constData(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, f.readAll().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
        sqlite(banco, {QStringLiteral("INSERT INTO LivroCaixa (CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                      "VALUES (12, 2026, 3, 5, 'O', 'OFERTA', 100)")});
        if (gravacao == QLatin1String("semIdentificacao")) {
            sqlite(banco, {QStringLiteral("PRAGMA application_id = 0")});
            QCOMPARE(le(banco).mid(68, 4), QByteArray(4, '\0'));
        }
    } else {
        Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                   "VALUES (1, 12, 2026, 3, 5, 'O', 'OFERTA', 100)"));
        if (gravacao == QLatin1String("catalogo"))
            sqlite(banco, {QStringLiteral("UPDATE Catalogo SET Assinatura = 'anterior'")});
    }
    const quint32 antes = contador(banco);
    QTemporaryDir fora;
    const QString copia = QDir(fora.path()).filePath(QStringLiteral("cortada.orv"));
    {
        const CorteNoFimDaGravacao corte(banco, copia);
        const auto lanca = [](LocalDatabase &db) {
            for (int i = 2; i <= 300; ++i)
                db.execute(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                          "VALUES (?, 12, 2026, 3, 6, 'S', ?, 1)"),
                           {i, QString(200, QLatin1Char('S'))});
        };
        if (gravacao == QLatin1String("lancamentos")) {
            Na_Transacao(lanca);
        } else if (gravacao == QLatin1String("avulsa")) {
            LocalDatabase::open(banco, false)->execute(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                               "INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                               "SELECT i, 12, 2026, 3, 6, 'S', ?, 1 FROM n"),
                {QString(200, QLatin1Char('S'))});
        } else if (gravacao == QLatin1String("adiada")) {
            const auto db = LocalDatabase::open(banco, false);
            Transaction adiada(*db);
            QCOMPARE(db->snapshot(QStringLiteral("SELECT count(*) AS n FROM LivroCaixa")).integer(QStringLiteral("n")), 1);
            lanca(*db);
            adiada.commit();
        } else {
            LocalDatabase::open(banco, false); // upgrades
        }
        QVERIFY(corte.copiou());
    }
    // the save reached page 1: the copy counts it, the journal holds page 1 as it was, first
    QCOMPARE(contador(copia), antes + 1);
    QCOMPARE(paginasDoDiario(copia + QStringLiteral("-journal")).value(0), 1u);
    QVERIFY(QFile::remove(banco));
    QVERIFY(QFile::copy(copia, banco));
    QVERIFY(QFile::copy(copia + QStringLiteral("-journal"), banco + QStringLiteral("-journal")));
    QVERIFY(LocalDatabase::unfinishedSave(banco));

    grava(t.arquivo(QStringLiteral("OrvLumedra.ini")), "[Server]\r\nlocal=x\r\n");
    QVERIFY(Passos_Iniciais());
    QVERIFY(t.dialogos().asked.isEmpty());
    QVERIFY(!LocalDatabase::unfinishedSave(banco));
    QCOMPARE(integridade(banco), QStringLiteral("ok"));
    QCOMPARE(contaLancamentos(), 1);
    QCOMPARE(Abre_Consulta(QStringLiteral("SELECT count(*) AS n FROM Consultas")).integer(QStringLiteral("n")),
             Schema::queries().size());
    Abre_Banco(true);
    QCOMPARE(DbLocal->schemaVersion(), Schema::currentVersion());
    Fecha_Banco();
    QCOMPARE(le(banco).mid(68, 4), QByteArray("ORVL"));
}

// A journal whose page count is not the count of the header that its rollback leaves: the
// program's own journal of a save cut short with its count raised (one page, a thousand), or a
// header alone whose count lies far past the file (2^31-1, 2^32-1) with no record a rollback takes.
// Refused naming it; every file stays byte for byte as it was, none lengthened.
void TstRobustez::contagemFalsa_data()
{
    QTest::addColumn<bool>("doPrograma"); // the program's own journal, its count raised by `contagem`
    QTest::addColumn<quint32>("contagem");
    QTest::newRow("uma página além do cabeçalho restaurado") << true << 1u;
    QTest::newRow("mil páginas além") << true << 1000u;
    QTest::newRow("2^31-1, sem registro válido") << false << 0x7fffffffu;
    QTest::newRow("2^32-1, sem registro válido") << false << 0xffffffffu;
}

void TstRobustez::contagemFalsa()
{
    QFETCH(bool, doPrograma);
    QFETCH(quint32, contagem);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QString diarioAoLado = banco + QStringLiteral("-journal");
    lancaComHistorico(1, 1, QStringLiteral("OFERTA"));
    const quint32 tamanho = tamanhoDePagina(banco);
    if (doPrograma) {
        cortaNoFim(banco);
        QByteArray j = le(diarioAoLado);
        qToBigEndian(qFromBigEndian<quint32>(j.constData() + 16) + contagem, j.data() + 16);
        grava(diarioAoLado, j);
    } else {
        grava(diarioAoLado, diario(contagem, tamanho, {{2, le(banco).mid(tamanho, tamanho)}}, true));
    }
    const qint64 tamanhoAntes = QFileInfo(banco).size();
    const QMap<QString, QByteArray> antes = somas(t.pasta());
    recusado(t, banco, textoDeOutroArquivo(banco));
    QCOMPARE(QFileInfo(banco).size(), tamanhoAntes);
    QCOMPARE(somas(t.pasta()), antes);
}

// A journal of 4.6 KB beside a blank database: page 1 is the file's with its change counter one
// below and no application id (as an older file of ours being upgraded has it), and its page
// count is 524,287 (2 GiB of pages, none of the others given back). Opened with 1.5 GB of
// address space, the program answers with its refusal (the rollback would lengthen the file with
// pages that neither the file nor the journal holds) and goes on; the files stay as they were.
void TstRobustez::diarioQueFariaCrescer()
{
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const quint32 tamanho = tamanhoDePagina(banco);
    QByteArray pagina1 = le(banco).left(tamanho);
    qToBigEndian(contador(banco) - 1, pagina1.data() + 24);
    qToBigEndian(quint32(0), pagina1.data() + 68);
    grava(banco + QStringLiteral("-journal"), diario(524287, tamanho, {{1, pagina1}}));
    QCOMPARE(QFileInfo(banco + QStringLiteral("-journal")).size(), 512 + tamanho + 8);
    const QMap<QString, QByteArray> antes = somas(t.pasta());

    QProcess filho;
    filho.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--abre-com-pouca-memoria"), banco});
    QVERIFY(filho.waitForFinished(120000));
    QCOMPARE(filho.exitStatus(), QProcess::NormalExit);
    QCOMPARE(filho.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(filho.readAllStandardOutput()),
             QStringLiteral("3049\n") + textoDeOutroArquivo(banco) + QLatin1Char('\n'));
    QCOMPARE(somas(t.pasta()), antes);
}

// A journal that would write pages and holds no page 1, which no save of the program leaves (each
// writes page 1 first): one made of a copy of the file a few saves older, three of its pages
// under the file's own page count; the journal of another program's larger file, from a save
// that changed its rows in place; the live file's, from such a save, beside the program's backup
// copied over the file. Refused naming it, every file byte for byte as it was; once it is moved
// away, the file opens with its rows as they are.
void TstRobustez::diarioSemPagina1_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("cópia mais antiga") << "copia";
    QTest::newRow("outro programa") << "outro";
    QTest::newRow("backup copiado por cima") << "backup";
}

void TstRobustez::diarioSemPagina1()
{
    QFETCH(QString, caso);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QString diarioAoLado = banco + QStringLiteral("-journal");
    lancaComHistorico(1, 260, QString(200, QLatin1Char('A')));
    const quint32 tamanho = tamanhoDePagina(banco);
    QTemporaryDir fora;
    if (caso == QLatin1String("copia")) {
        const QByteArray antiga = le(banco);
        // three saves later, the file of the same size: histories rewritten in place
        for (int k = 0; k < 3; ++k)
            Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Historico = ? WHERE Codigo % 3 = ?"),
                        {QString(200, QLatin1Char('B' + k)), k});
        const QByteArray atual = le(banco);
        QCOMPARE(atual.size(), antiga.size());
        QList<QPair<quint32, QByteArray>> paginas;
        for (quint32 p = 2; paginas.size() < 3 && qint64(p) * tamanho <= atual.size(); ++p) {
            const QByteArray pagina = antiga.mid(qint64(p - 1) * tamanho, tamanho);
            if (pagina != atual.mid(qint64(p - 1) * tamanho, tamanho))
                paginas.append({p, pagina});
        }
        QCOMPARE(paginas.size(), 3);
        grava(diarioAoLado, diario(quint32(atual.size() / tamanho), tamanho, paginas));
    } else if (caso == QLatin1String("outro")) {
        const QString outro = QDir(fora.path()).filePath(QStringLiteral("outro.db"));
        sqlite(outro, {QStringLiteral("CREATE TABLE notas (texto TEXT)"),
                       QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                      "INSERT INTO notas SELECT printf('%200d', i) FROM n")});
        QVERIFY(QFileInfo(outro).size() > QFileInfo(banco).size());
        cortaNoLugar(outro, QStringLiteral("UPDATE notas SET texto = replace(texto, ' ', '-')"));
        QVERIFY(QFile::copy(outro + QStringLiteral("-journal"), diarioAoLado));
    } else {
        const QString backup = QDir(fora.path()).filePath(QStringLiteral("OrvLumedra.orv"));
        QVERIFY(QFile::copy(banco, backup));
        lancaComHistorico(261, 280, QString(200, QLatin1Char('A')));
        cortaNoLugar(banco, QStringLiteral("UPDATE LivroCaixa SET Historico = replace(Historico, 'A', 'C')"));
        QVERIFY(QFile::remove(banco));
        QVERIFY(QFile::copy(backup, banco));
    }
    QVERIFY(!paginasDoDiario(diarioAoLado).contains(1));
    const QMap<QString, QByteArray> antes = somas(t.pasta());
    recusado(t, banco, textoDeOutroArquivo(banco));
    QCOMPARE(somas(t.pasta()), antes);

    QVERIFY(QFile::rename(diarioAoLado, QDir(fora.path()).filePath(QStringLiteral("movido"))));
    QCOMPARE(integridade(banco), QStringLiteral("ok"));
    QCOMPARE(contaLancamentos(), 260);
}

// The program's own journal of a save of one entry cut short at its end (page 1, the table's
// page, the index's page: 12,824 bytes), cut short itself by another tool (a copy that stopped):
// the rollback gives back the records left whole and not the rest, and the file it leaves is
// checked: the damage is said, as at any other opening.
void TstRobustez::diarioCortadoPorOutro_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("9.216") << 9216;
    QTest::newRow("10.000") << 10000;
    QTest::newRow("12.800") << 12800;
}

void TstRobustez::diarioCortadoPorOutro()
{
    QFETCH(int, bytes);
    ProgramaTeste t;
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QString diarioAoLado = banco + QStringLiteral("-journal");
    lancaComHistorico(1, 20, QStringLiteral("OFERTA"));
    QTemporaryDir fora;
    const QString copia = QDir(fora.path()).filePath(QStringLiteral("cortada.orv"));
    {
        const CorteNoFimDaGravacao corte(banco, copia);
        lancaComHistorico(21, 21, QStringLiteral("OFERTA"));
        QVERIFY(corte.copiou());
    }
    QVERIFY(QFile::remove(banco));
    QVERIFY(QFile::copy(copia, banco));
    const QByteArray inteiro = le(copia + QStringLiteral("-journal"));
    QCOMPARE(inteiro.size(), 12824);
    grava(diarioAoLado, inteiro.left(bytes));

    const QString dano = QStringLiteral("O arquivo %1 está danificado. Restaure o arquivo da pasta de backup mais recente "
                                        "e abra o sistema de novo.")
                             .arg(banco);
    QVERIFY(!Passos_Iniciais());
    QCOMPARE(t.dialogos().last().prompt, dano);
    try {
        LocalDatabase::open(banco, false);
        QFAIL("opened");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), LocalDatabase::NotOurs);
        QCOMPARE(e.description(), dano);
    }
}

void TstRobustez::orvSenha()
{
    QTemporaryDir dir;
    const QString pasta = dir.path();
    const QString conf = QDir(pasta).filePath(QStringLiteral("OrvLumedra.conf"));
    QString erro;

    // a folder that does not exist is not created; a path that is a file is no folder
    QCOMPARE(senha(QDir(pasta).filePath(QStringLiteral("falta")), QStringLiteral("NOVASENHA"), &erro), 1);
    QVERIFY(erro.contains(QStringLiteral("não existe")));
    QVERIFY(!QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("falta"))));
    grava(QDir(pasta).filePath(QStringLiteral("arquivo")), "x");
    QCOMPARE(senha(QDir(pasta).filePath(QStringLiteral("arquivo")), QStringLiteral("NOVASENHA"), &erro), 1);
    QVERIFY(erro.contains(QStringLiteral("não é uma pasta")));

    // what the login's box could never take
    QCOMPARE(senha(pasta, QString(21, QLatin1Char('A')), &erro), 1);
    QVERIFY(erro.contains(QStringLiteral("no máximo 20 caracteres")));
    QCOMPARE(senha(pasta, QStringLiteral("ABC\x01" "DEF"), &erro), 1);
    QVERIFY(!QFileInfo::exists(conf));

    // a good one: exit 0, the file readable by its owner only, the login takes it in capitals
    QCOMPARE(senha(pasta, QString(20, QLatin1Char('b')), &erro), 0);
    QCOMPARE(QFileInfo(conf).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    ProgramFolder::setPath(pasta);
    const QString guardada = Settings::text(QStringLiteral("login/password"));
    QVERIFY(guardada.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(Senha::confere(QString(20, QLatin1Char('B')), guardada));
    QVERIFY(!Senha::confere(QString(20, QLatin1Char('b')), guardada));

    // a settings file of another user is left alone (only root can hand a file to another user)
    if (::geteuid() == 0) {
        QCOMPARE(::chown(QFile::encodeName(conf).constData(), 65534, 65534), 0);
        const QByteArray antes = le(conf);
        QCOMPARE(senha(pasta, QStringLiteral("OUTRASENHA"), &erro), 1);
        QVERIFY(erro.contains(QStringLiteral("Senha não alterada")));
        QCOMPARE(le(conf), antes);
        QFile::remove(conf);
    }
    // a settings "file" that is a folder
    QVERIFY(QDir(pasta).mkdir(QStringLiteral("OrvLumedra.conf")) || QFileInfo(conf).isDir());
    QCOMPARE(senha(pasta, QStringLiteral("OUTRASENHA"), &erro), 1);
    QVERIFY(erro.contains(QStringLiteral("Senha não alterada")));
    ProgramFolder::setPath(QString());
}

void TstRobustez::senhaAntigaRenovada()
{
    ProgramaTeste t;
    // the digest of CONGREGA that older builds wrote
    const QString antiga = QStringLiteral("pbkdf2-sha256$120000$T3J2THVtZWRyYS1wYWRyYW8=$sSTsHjKVav9cyKJstF7Ol3PjZzGaUdWcj2fodWXlA00=");
    Settings::setValue(QStringLiteral("login/password"), antiga);
    QVERIFY(!Senha_Valida(QStringLiteral("CONGREGO")));
    QCOMPARE(Settings::text(QStringLiteral("login/password")), antiga);
    QVERIFY(Senha_Valida(QStringLiteral("CONGREGA")));
    const QString nova = Settings::text(QStringLiteral("login/password"));
    QVERIFY(nova.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!Senha::precisaRenovar(nova));
    QVERIFY(Senha_Valida(QStringLiteral("CONGREGA")));
    QCOMPARE(Settings::text(QStringLiteral("login/password")), nova);
    // the default digest is the README's CONGREGA
    QTemporaryDir outra;
    ProgramFolder::setPath(outra.path());
    QVERIFY(Senha_Valida(QStringLiteral("CONGREGA")));
    ProgramFolder::setPath(t.pasta());
}

// Named pipes under the names of the settings file and the INI file: neither is opened (the
// program would wait for a writer for ever). The start-up names the settings file and its
// cause and goes on with the default settings; a read of the INI file names it.
void TstRobustez::pipesComNomesDoPrograma()
{
    ProgramaTeste t;
    const QString conf = Settings::filePath();
    QFile::remove(conf);
    QFile::remove(Caminho_Ini());
    const PipeNomeado pipeConf(conf), pipeIni(Caminho_Ini());
    QVERIFY(pipeConf.ok() && pipeIni.ok());
    const QString causa = QStringLiteral("Não foi possível ler o arquivo %1: não é um arquivo comum.");
    t.dialogos().answers.append(Msg::AnsNo);
    QVERIFY(Passos_Iniciais());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 75 >>>"));
    QVERIFY2(t.dialogos().last().prompt.split(QLatin1Char('\r')).contains(causa.arg(conf)), qPrintable(t.dialogos().last().prompt));
    QCOMPARE(Settings::text(QStringLiteral("central/hostA")), QStringLiteral("bd.tarvex.org.br"));
    const QList<std::pair<QString, std::function<void()>>> leituras{
        {conf, [] { Settings::setValue(QStringLiteral("central/hostA"), QStringLiteral("outro")); }},
        {Caminho_Ini(), [] { Le_Ini(Caminho_Ini(), QStringLiteral("[Server]")); }}};
    for (const auto &[arquivo, le] : leituras) {
        try {
            le();
            QFAIL("read");
        } catch (const OrvError &e) {
            QCOMPARE(e.number(), 75);
            QCOMPARE(e.detail(), causa.arg(arquivo));
        }
    }
    QCOMPARE(pipeConf.aberturas(), 0);
    QCOMPARE(pipeIni.aberturas(), 0);
}

int main(int argc, char **argv)
{
    if (argc == 3 && (qstrcmp(argv[1], "--grava-lenta") == 0 || qstrcmp(argv[1], "--grava-no-lugar") == 0)) {
        QCoreApplication app(argc, argv);
        return gravaLenta(QString::fromLocal8Bit(argv[2]), qstrcmp(argv[1], "--grava-no-lugar") == 0);
    }
    if (argc == 3 && qstrcmp(argv[1], "--abre-com-pouca-memoria") == 0) {
        QCoreApplication app(argc, argv);
        return abreComPoucaMemoria(QString::fromLocal8Bit(argv[2]), rlim_t(1536) << 20);
    }
    QApplication app(argc, argv);
    TstRobustez t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_robustez.moc"
