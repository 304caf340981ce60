// The backup: the folder of the moment, the copies, the steps and their percentages, the
// error dialog going on or stopping.
#include "Backup.h"
#include "Funcoes.h"
#include "Kit.h"
#include "LocalDatabase.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

// Each private slot is one QtTest case; init builds a fresh test program before each case and
// cleanup drops it afterwards, so no case sees another's files, dialogs or answers.
class TstBackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Define_Pausas(false); }
    void init();
    // Resetting here, rather than in the next init, keeps the test program from outliving the last
    // case.
    void cleanup() { m_p.reset(); }
    void fullBackup();
    void secondBackupInTheSameMinute();
    void missingReceiptPicture_data();
    void missingReceiptPicture();
    void saveCutShortIsRecoveredThenCopied();
    void folderThatIsNotAFolder_data();
    void folderThatIsNotAFolder();
    void failedCopiesSayWhy();
    void readOnlyDiskSaysWhy();
    void damagedDatabaseSaysSo();
    void namedPipeIsNotRead_data();
    void namedPipeIsNotRead();

private:
    // Holds the test program that the helpers use for file paths (arquivo, pasta) and for the
    // dialog recorder (dialogos).
    std::unique_ptr<ProgramaTeste> m_p;
    // The folder the backup is expected to create for the fixed minute that init sets up.
    QString m_destino;
    void escreve(const QString &nome, const QByteArray &dados)
    {
        QFile f(m_p->arquivo(nome));
        // A failed QVERIFY returns from this helper only, but QtTest still records the failure
        // against the running case.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dados);
    }
    // The first value of a statement run on the copied database, read through SQLite alone.
    QString daCopia(const char *sql)
    {
        sqlite3 *db = nullptr;
        QString v;
        // Opens the copy read-only, so reading it cannot change the file under test; an empty
        // string comes back if the open or the statement fails, or if there is no row.
        if (sqlite3_open_v2(QFile::encodeName(QDir(m_destino).filePath("OrvLumedra.orv")).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        // The handle is closed even when the open failed; with nullptr this call, and the finalize
        // above, do nothing.
        sqlite3_close(db);
        return v;
    }
    // The program's files copied onto fs, which becomes the program folder.
    bool naPasta(const TmpFs &fs)
    {
        // These are the four files that init writes, the database included; QFile::copy will not
        // overwrite an existing name, so fs must not hold them yet.
        for (const char *nome : {"OrvLumedra.orv", "OrvLumedra", "impresso.orv", "recibo.orv"})
            if (!QFile::copy(m_p->arquivo(QString::fromLatin1(nome)), fs.file(QString::fromLatin1(nome))))
                return false;
        // The path is switched only after every copy has succeeded; a failed copy leaves the
        // program folder where it was.
        ProgramFolder::setPath(fs.path());
        return true;
    }
    // A backup that answers Yes to each error: the title and the first two lines of each error
    // dialog.
    QStringList errosDoBackup()
    {
        // Five Yes answers cover the worst case the tests meet: one folder error followed by one
        // error for each of the four copies.
        m_p->dialogos().answers = {Msg::AnsYes, Msg::AnsYes, Msg::AnsYes, Msg::AnsYes, Msg::AnsYes};
        Backup w;
        w.carrega();
        // A backup that returns false yields this single line, so a comparison against the
        // expected error list fails and shows that the backup stopped.
        if (!w.Efetua_Backup())
            return {QStringLiteral("the backup stopped")};
        QStringList erros;
        for (const auto &d : m_p->dialogos().asked)
            if (d.title.startsWith(QLatin1String("<<<")))
                erros << d.title + QLatin1Char(' ') + d.prompt.section(QLatin1Char('\r'), 0, 1);
        return erros;
    }
    QByteArray le(const QString &caminho)
    {
        QFile f(caminho);
        // An unreadable or missing file reads as an empty array, so a missing copy compares
        // unequal to any non-empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

void TstBackup::init()
{
    // The clock is fixed at 13/12/2026 17:15:42; the backup folder's name takes the minute and
    // drops the seconds.
    m_p = std::make_unique<ProgramaTeste>(true, QDateTime(QDate(2026, 12, 13), QTime(17, 15, 42)));
    m_p->gravaParametros(12, QStringLiteral("S"), 12, 2026);
    Executa_SQL(QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                               "VALUES (1, 12, 2026, 12, 1, 'O', 'OFERTA', 12345)"));
    Usuario = QStringLiteral("ANA");
    // The explicit length of 13 keeps the array to the byte 0x7f plus the 12 characters that
    // follow it, without the terminating nul.
    escreve(QStringLiteral("OrvLumedra"), QByteArray("\x7f" "ELF programa", 13));
    escreve(QStringLiteral("impresso.orv"), "impresso");
    escreve(QStringLiteral("recibo.orv"), "recibo");
    // The name is the digits of 13/12/26 17:15 in that order, which fullBackup confirms against
    // Pasta_Backup.
    m_destino = m_p->arquivo(QStringLiteral("1312261715"));
}

void TstBackup::fullBackup()
{
    // Pasta_Backup is given only the minute here, yet it yields the same folder that init computed
    // from the seconds-bearing clock.
    QCOMPARE(Pasta_Backup(QDateTime(QDate(2026, 12, 13), QTime(17, 15))), m_destino);
    Backup w;
    w.carrega();
    QMap<int, QString> andamento;
    QMap<int, int> marcas;
    // The lambda runs on every step signal and records that step's percentage label and the length
    // of its progress marks.
    connect(&w, &Backup::passoConcluido, this, [&](int t) {
        andamento[t] = w.LblAndam->text();
        marcas[t] = w.LblProgresso->text().size();
        // The validate button must stay disabled for the whole run, and be enabled again only once
        // Efetua_Backup returns.
        QVERIFY(!w.CmdValida->isEnabled());
    });
    QVERIFY(w.Efetua_Backup());
    QVERIFY(w.CmdValida->isEnabled());
    // A full backup emits 72 distinct steps.
    QCOMPARE(andamento.size(), 72);
    // These values match step*100/72 rounded half to even: 2 gives 2.78, shown as 3; 9 gives 12.5,
    // shown as 12; 27 gives 37.5, shown as 38.
    const QMap<int, QString> esperado{{1, "1%"}, {2, "3%"}, {9, "12%"}, {27, "38%"}, {36, "50%"}, {72, "100%"}};
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
        QCOMPARE(andamento.value(it.key()), it.value());
    // The progress label gains one mark per step: 1 mark at step 1, 72 at the end.
    QCOMPARE(marcas.value(1), 1);
    QCOMPARE(marcas.value(72), 72);

    // The listing names the executable OrvLumedra.exe and capitalises Impresso and Recibo,
    // although the files are lowercase; no 7) line is expected in this run.
    QCOMPARE(w.LstBackup->linhas(),
             QStringList({"1) Definindo pastas Origem e Destino...", "2) Gerando a pasta destino " + m_destino + "...",
                          "3) Copiando arquivo OrvLumedra.exe para " + m_destino + "...",
                          "4) Copiando arquivo OrvLumedra.orv para " + m_destino + "...",
                          "5) Copiando arquivo Impresso.orv para " + m_destino + "...",
                          "6) Copiando arquivo Recibo.orv para " + m_destino + "...", "8) FIM."}));
    // A backup without errors asks exactly one thing: its Information closing message.
    QCOMPARE(m_p->dialogos().asked.size(), 1);
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Backup Concluido"));
    QCOMPARE(m_p->dialogos().last().icon, Msg::Information);

    // The executable is stored under OrvLumedra.xex; the other three files keep their names.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files, QDir::Name),
             QStringList({"OrvLumedra.orv", "OrvLumedra.xex", "impresso.orv", "recibo.orv"}));
    // The copy has to match the source byte for byte, the 0x7f byte included.
    QCOMPARE(le(QDir(m_destino).filePath("OrvLumedra.xex")), le(m_p->arquivo("OrvLumedra")));
    QCOMPARE(le(QDir(m_destino).filePath("recibo.orv")), QByteArray("recibo"));

    // the copied database opens, checks whole and holds the entry
    QCOMPARE(daCopia("PRAGMA quick_check"), QStringLiteral("ok"));
    QCOMPARE(daCopia("SELECT Historico || Valor FROM LivroCaixa"), QStringLiteral("OFERTA12345"));
}

void TstBackup::secondBackupInTheSameMinute()
{
    Backup w;
    w.carrega();
    QVERIFY(w.Efetua_Backup());
    escreve(QStringLiteral("recibo.orv"), "recibo novo");
    int passoDoErro = 0;
    // When the error dialog opens, the progress length plus one gives the number of the step that
    // failed.
    m_p->dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.title.startsWith(QLatin1String("<<<")))
            passoDoErro = w.LblProgresso->text().size() + 1;
    };
    // A single Yes answers the folder-exists error, so the backup carries on into the existing
    // folder.
    m_p->dialogos().answers = {Msg::AnsYes};
    QVERIFY(w.Efetua_Backup());
    // Seven marks had been made when the dialog opened, so the "folder exists" error came at the
    // eighth step.
    QCOMPARE(passoDoErro, 8);
    const auto &pedidos = m_p->dialogos().asked;
    // The error is second to last because the closing message always comes last.
    QCOMPARE(pedidos.at(pedidos.size() - 2).title, QStringLiteral("<<< Ocorrência de Erro 75 >>>"));
    QCOMPARE(pedidos.last().prompt, QStringLiteral("Backup Concluido"));
    // the copies of the minute's folder were replaced
    QCOMPARE(le(QDir(m_destino).filePath("recibo.orv")), QByteArray("recibo novo"));
    // Replacing the copies keeps the folder at four files and adds no second copy alongside them.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files).size(), 4);
}

void TstBackup::missingReceiptPicture_data()
{
    QTest::addColumn<bool>("segue");
    QTest::newRow("Sim continua") << true;
    QTest::newRow("Não para") << false;
}

void TstBackup::missingReceiptPicture()
{
    QFETCH(bool, segue);
    // With recibo.orv removed, the copy at step 6 fails with error 53.
    QFile::remove(m_p->arquivo(QStringLiteral("recibo.orv")));
    Backup w;
    w.carrega();
    QString ultimaLinha;
    m_p->dialogos().onAsk = [&](const Msg::Request &r) {
        // Records the listing's last line at the moment the error is asked, which places the error
        // during the Recibo copy.
        if (r.title.startsWith(QLatin1String("<<<")))
            ultimaLinha = w.LstBackup->linhas().constLast();
    };
    // Yes continues past the failed copy; No makes Efetua_Backup return false.
    m_p->dialogos().answers = {segue ? Msg::AnsYes : Msg::AnsNo};
    QCOMPARE(w.Efetua_Backup(), segue);
    QVERIFY(ultimaLinha.startsWith(QLatin1String("6) Copiando arquivo Recibo.orv")));
    QCOMPARE(m_p->dialogos().asked.first().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
    if (segue) {
        QCOMPARE(m_p->dialogos().asked.size(), 2);
        QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Backup Concluido\rArquivos não copiados: recibo.orv"));
        QCOMPARE(m_p->dialogos().last().icon, Msg::Exclamation);
        // Continuing runs through to 100% even with a file left uncopied.
        QCOMPARE(w.LblAndam->text(), QStringLiteral("100%"));
    } else {
        QCOMPARE(m_p->dialogos().asked.size(), 1); // no closing message
        // Stopping leaves 63 marks; 63*100/72 is 87.5, which the label shows as 88%.
        QCOMPARE(w.LblProgresso->text().size(), 63);
        QCOMPARE(w.LblAndam->text(), QStringLiteral("88%"));
    }
    // The validate button comes back whether the backup finished or stopped.
    QVERIFY(w.CmdValida->isEnabled());
    // In both cases the three files copied before the failure stay, and no recibo.orv is copied.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files, QDir::Name),
             QStringList({"OrvLumedra.orv", "OrvLumedra.xex", "impresso.orv"}));
}

// A database left with the journal of a save cut short is rolled back first, as every read
// does, and then copied: the copy checks whole and holds what was committed.
void TstBackup::saveCutShortIsRecoveredThenCopied()
{
    const QString banco = m_p->arquivo(QStringLiteral("OrvLumedra.orv"));
    // Leaves the journal of an interrupted insert beside the database; the check below confirms
    // the save is pending.
    QVERIFY(Gravacao_Interrompida(banco, QStringLiteral("INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
                                                       "VALUES ((SELECT max(Codigo) + 1 FROM LivroCaixa), 12, 2026, 12, 2, 'S', ?, 1)")));
    QVERIFY(LocalDatabase::unfinishedSave(banco));
    Backup w;
    w.carrega();
    QVERIFY(w.Efetua_Backup());
    // The recovered database is copied like any other file, so nothing is reported as uncopied.
    QVERIFY(w.naoCopiados().isEmpty());
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Backup Concluido"));
    QCOMPARE(daCopia("PRAGMA quick_check"), QStringLiteral("ok"));
    // The interrupted insert is rolled back, leaving only init's entry, so the count is 1 next to
    // OFERTA.
    QCOMPARE(daCopia("SELECT count(*) || Historico FROM LivroCaixa"), QStringLiteral("1OFERTA"));
}

// The minute's folder name taken by a link to another place, or by a file: refused with a
// message naming it, and nothing is written through it.
void TstBackup::folderThatIsNotAFolder_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("link") << true;
    QTest::newRow("arquivo") << false;
}

void TstBackup::folderThatIsNotAFolder()
{
    QFETCH(bool, link);
    QTemporaryDir outroLugar;
    // Either a link to an empty temporary folder or a plain file now occupies the minute's folder
    // name.
    if (link)
        QVERIFY(QFile::link(outroLugar.path(), m_destino));
    else
        escreve(QStringLiteral("1312261715"), "meu arquivo");
    Backup w;
    w.carrega();
    // The backup refuses with a single message and stops before any copy.
    QVERIFY(!w.Efetua_Backup());
    QCOMPARE(m_p->dialogos().asked.size(), 1);
    QCOMPARE(m_p->dialogos().last().prompt,
             link ? QStringLiteral("A pasta de backup %1 é um link para outro lugar: nada foi copiado para ela.").arg(m_destino)
                  : QStringLiteral("%1 já existe e não é uma pasta: nada foi copiado para ela.").arg(m_destino));
    QVERIFY(w.CmdValida->isEnabled());
    // Hidden entries are counted as well, so not even a temporary file may have been written
    // through the link.
    QVERIFY(QDir(outroLugar.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    if (!link)
        QCOMPARE(le(m_destino), QByteArray("meu arquivo"));
}

// Copies that fail on a full disk: each dialog names the file, the folder and the cause.
void TstBackup::failedCopiesSayWhy()
{
    // A 1 MiB tmpfs gives a disk that can be filled; where none can be mounted, the case is
    // skipped.
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    QVERIFY(naPasta(fs));
    const QString destino = fs.file(QStringLiteral("1312261715"));
    // Creating the folder in advance makes the first error the folder-exists 75, before any copy
    // is tried.
    QVERIFY(QDir().mkdir(destino));
    // Fills fs so that every copy that follows runs out of space.
    fs.fill();
    const QStringList erros = errosDoBackup();
    const QString pasta = QStringLiteral(" para ") + destino + QStringLiteral(": disco cheio.");
    // The order of the errors follows the copy steps: the executable, then the database, impresso
    // and recibo.
    QCOMPARE(erros, (QStringList{"<<< Ocorrência de Erro 75 >>> Erro de acesso ao caminho/arquivo\rA pasta " + destino + " já existe.",
                                 "<<< Ocorrência de Erro 61 >>> Disco cheio\rNão foi possível copiar OrvLumedra" + pasta,
                                 "<<< Ocorrência de Erro 61 >>> Disco cheio\rNão foi possível copiar OrvLumedra.orv" + pasta,
                                 "<<< Ocorrência de Erro 61 >>> Disco cheio\rNão foi possível copiar impresso.orv" + pasta,
                                 "<<< Ocorrência de Erro 61 >>> Disco cheio\rNão foi possível copiar recibo.orv" + pasta}));
    // Every failed copy is removed, hidden files included, so no partial file is left behind.
    QCOMPARE(QDir(destino).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Points the program folder back at the test program's own folder, away from fs.
    ProgramFolder::setPath(m_p->pasta());
}

// A program folder on a read-only disk: the folder step says why it failed, and each copy
// then says that the folder is not there.
void TstBackup::readOnlyDiskSaysWhy()
{
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    QVERIFY(naPasta(fs));
    // Remounting read-only after the files are in place lets the folder creation fail with error
    // 70.
    QVERIFY(fs.remountReadOnly());
    const QString destino = fs.file(QStringLiteral("1312261715"));
    const QStringList erros = errosDoBackup();
    const QString semPasta = QStringLiteral("<<< Ocorrência de Erro 76 >>> Caminho não encontrado\rNão foi possível copiar ");
    const QString pasta = QStringLiteral(" para ") + destino + QStringLiteral(": a pasta não existe.");
    // The folder is never created, so each of the four copies afterwards reports error 76 for the
    // missing folder.
    QCOMPARE(erros, (QStringList{"<<< Ocorrência de Erro 70 >>> Permissão negada\rNão foi possível criar a pasta " + destino
                                     + ": somente leitura.",
                                 semPasta + "OrvLumedra" + pasta, semPasta + "OrvLumedra.orv" + pasta,
                                 semPasta + "impresso.orv" + pasta, semPasta + "recibo.orv" + pasta}));
    ProgramFolder::setPath(m_p->pasta());
}

// A database with a damaged page: the backup says that the database itself is damaged, as
// every reader of it does, and goes on without its copy.
void TstBackup::damagedDatabaseSaysSo()
{
    const QString banco = m_p->arquivo(QStringLiteral("OrvLumedra.orv"));
    QVERIFY(Danifica_Tabela(banco, QStringLiteral("LivroCaixa")));
    // One Yes goes on past the damaged database to the remaining copies.
    m_p->dialogos().answers = {Msg::AnsYes};
    Backup w;
    w.carrega();
    QVERIFY(w.Efetua_Backup());
    // naoCopiados lists by file name only the database that was skipped.
    QCOMPARE(w.naoCopiados(), QStringList{QStringLiteral("OrvLumedra.orv")});
    const auto &erro = m_p->dialogos().asked.at(0);
    QCOMPARE(erro.title, QStringLiteral("<<< Ocorrência de Erro 3049 >>>"));
    QVERIFY2(erro.prompt.startsWith(QStringLiteral("O arquivo ") + banco
                                    + QStringLiteral(" está danificado. Restaure o arquivo da pasta de backup mais recente e "
                                                     "abra o sistema de novo.\r")),
             qPrintable(erro.prompt));
    // No copy of the damaged database appears in the backup folder, not even a partial one.
    QVERIFY(!QFile::exists(QDir(m_destino).filePath(QStringLiteral("OrvLumedra.orv"))));
    QCOMPARE(le(QDir(m_destino).filePath(QStringLiteral("recibo.orv"))), QByteArray("recibo"));
}

// A named pipe under the name of a file of the program folder: its copy is refused at once,
// naming the file and the cause, without opening the pipe (which would hold the backup until
// something wrote into it), and the backup goes on with the other files.
void TstBackup::namedPipeIsNotRead_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("picture of the closing") << "impresso.orv";
    QTest::newRow("database") << "OrvLumedra.orv";
}

void TstBackup::namedPipeIsNotRead()
{
    QFETCH(QString, nome);
    // The regular file has to go first, so the pipe can be created under its name.
    QVERIFY(QFile::remove(m_p->arquivo(nome)));
    const PipeNomeado pipe(m_p->arquivo(nome));
    QVERIFY(pipe.ok());
    const QStringList erros = errosDoBackup();
    // The pipe was never opened; opening it would block until something wrote into it.
    QCOMPARE(pipe.aberturas(), 0);
    QCOMPARE(erros, QStringList{QStringLiteral("<<< Ocorrência de Erro 75 >>> Erro de acesso ao caminho/arquivo\rNão foi possível "
                                               "copiar %1 para %2: não é um arquivo comum.")
                                    .arg(nome, m_destino)});
    QCOMPARE(m_p->dialogos().last().prompt, QStringLiteral("Backup Concluido\rArquivos não copiados: ") + nome);
    // The three regular files are still copied alongside the refused one.
    QCOMPARE(QDir(m_destino).entryList(QDir::Files).size(), 3);
    QVERIFY(!QFile::exists(QDir(m_destino).filePath(nome)));
}

// Supplies main() for this test class and runs every private slot as a test case.
QTEST_MAIN(TstBackup)
#include "tst_backup.moc"
