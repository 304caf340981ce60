// The shell: start-up steps, main window and menu, login, parameters window, printers,
// QR code and donation, notices.
#include "Avisos.h"
#include "Central.h"
#include "Funcoes.h"
#include "Impressoras.h"
#include "PrintJob.h"
#include "QtPrinterBackend.h"
#include "SafeFile.h"
#include "Janela.h"
#include "Login.h"
#include "MariaDbServer.h"
#include "OrvError.h"
#include "Parametr.h"
#include "Principal.h"
#include "QRCode.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QtTest>

namespace {

void cria(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray le(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void registraTudo()
{
    Registra_Janelas_Core();
    Registra_Fabrica(QStringLiteral("Avisos"), [] { return new Avisos; });
}

} // namespace

class TstShell : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startupFiles();
    void loginChecks();
    void loginVersionQuestion();
    void mainWindowMenu();
    void activationAndNotices();
    void closing();
    void parametersWindow();
    void parametersBankLock();
    void printers();
    void pdfNaLinhaDeStatus();
    void pdfsNoMesmoSegundo();
    void greeting();

private:
    std::unique_ptr<MariaDbServer> m_server;
    int m_encerrado = 0;
};

void TstShell::initTestCase()
{
    registraTudo();
    // This computer's print system is no part of these tests: with no scheduler running, the
    // printer choice lists the PDF file alone.
    QtPrinterBackend::schedulerProgram() = QStringLiteral("/nao-instalado/cupsd");
}

void TstShell::init()
{
    m_encerrado = 0;
    Define_Encerramento([this] { ++m_encerrado; });
}

void TstShell::cleanup()
{
    Define_Tem_Internet({});
    Define_Encerramento({});
}

void TstShell::startupFiles()
{
    {
        ProgramaTeste t(false);
        cria(t.arquivo(QStringLiteral("Atualiza.exe")));
        // both database files missing: the message, the end, and no INI file
        QVERIFY(!Passos_Iniciais());
        QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("Atualiza.exe"))));
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Sistema com problemas na base de dados."));
        QCOMPARE(t.dialogos().last().title, QStringLiteral("Erro Interno"));
        QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
        QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("OrvLumedra.ini"))));
        // the legacy database takes the new name silently; the default INI is written
        LocalDatabase::createBlank(t.arquivo(QStringLiteral("Lumedra.orv")));
        const QByteArray legado = le(t.arquivo(QStringLiteral("Lumedra.orv")));
        QVERIFY(Passos_Iniciais());
        QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("Lumedra.orv"))));
        QCOMPARE(le(t.arquivo(QStringLiteral("OrvLumedra.orv"))), legado);
        QVERIFY(le(t.arquivo(QStringLiteral("OrvLumedra.ini"))).startsWith("Arquivo ini de par\xe2metros"));
        QCOMPARE(t.dialogos().asked.size(), 1);
    }
    {
        ProgramaTeste t;
        cria(t.arquivo(QStringLiteral("OrvLumedra.ini")), "[Server]\r\nmeu.host\r\n");
        QVERIFY(Passos_Iniciais());
        QCOMPARE(le(t.arquivo(QStringLiteral("OrvLumedra.ini"))), QByteArray("[Server]\r\nmeu.host\r\n"));
    }
}

void TstShell::loginChecks()
{
    ProgramaTeste t;
    Define_Tem_Internet([] { return false; });
    PrincipalJanela principal;
    Login login(&principal);
    login.txtUserName->setText(QStringLiteral(" ABC "));
    login.txtPassword->setText(QStringLiteral("CONGREGA"));
    login.CmdOk_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Usuário inválido! Tente novamente."));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção "));
    QVERIFY(Usuario.isEmpty());

    login.txtUserName->setText(QStringLiteral("  JOSE"));
    login.txtPassword->setText(QStringLiteral("ERRADA"));
    login.CmdOk_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Senha inválida! Tente novamente."));
    QCOMPARE(Usuario, QStringLiteral("  JOSE")); // kept as typed, blanks included
    QCOMPARE(principal.item(QStringLiteral("Usu"))->text(), QStringLiteral("USUÁRIO:   JOSE"));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção   JOSE"));

    // Esc and the close box before a valid password are refused
    login.show();
    const int antes = int(t.dialogos().asked.size());
    QTest::keyClick(&login, Qt::Key_Escape);
    QVERIFY(login.isVisible());
    QVERIFY(!login.close());
    QCOMPARE(t.dialogos().asked.size(), antes + 2);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Usuário ou Senha inválidos"));
    QCOMPARE(t.dialogos().last().icon, Msg::Information);

    // typed letters become capitals; Enter in the password box checks
    login.txtPassword->clear();
    QTest::keyClicks(login.txtPassword, QStringLiteral("congrega"));
    QCOMPARE(login.txtPassword->text(), QStringLiteral("CONGREGA"));
    QTest::keyClick(login.txtPassword, Qt::Key_Return);
    QVERIFY(login.validado());
    QVERIFY(!login.isVisible());
    QCOMPARE(t.dialogos().asked.size(), antes + 2); // no version question while offline
    QCOMPARE(m_encerrado, 0);

    // "&Sair" ends the program
    Login outro(&principal);
    outro.CmdCancel_Click();
    QCOMPARE(m_encerrado, 1);
}

void TstShell::loginVersionQuestion()
{
    if (!m_server) {
        m_server = std::make_unique<MariaDbServer>();
        QString erro;
        QVERIFY2(m_server->start(&erro), qPrintable(erro));
    }
    ProgramaTeste t;
    m_server->useAsHostA();
    Define_Tem_Internet([] { return true; });
    Param(11) = QStringLiteral("127.0.0.1");
    PrincipalJanela principal;
    auto entra = [&](QList<Msg::Answer> respostas, bool *abriuSobre) {
        t.dialogos().asked.clear();
        t.dialogos().answers = respostas;
        Login login(&principal);
        login.abreSobre = [abriuSobre] { *abriuSobre = true; };
        login.txtUserName->setText(QStringLiteral("MARIA"));
        login.txtPassword->setText(QStringLiteral("CONGREGA"));
        login.CmdOk_Click();
        QVERIFY(login.validado());
    };
    bool sobre = false;
    QVERIFY(m_server->root(QStringLiteral("INSERT INTO tblversao (versao) VALUES ('%1');").arg(Versao_Programa())));
    entra({}, &sobre);
    QVERIFY(t.dialogos().asked.isEmpty()); // same version: no question

    QVERIFY(m_server->root(QStringLiteral("UPDATE tblversao SET versao = '0.9.1';")));
    entra({Msg::AnsYes, Msg::AnsOk}, &sobre); // also an older published version differs
    QCOMPARE(t.dialogos().asked.size(), 2);
    QCOMPARE(t.dialogos().asked[0].prompt, QStringLiteral("Este Sistema está desatualizado.\r\nDeseja baixar a nova Versão 0.9.1?"));
    QCOMPARE(t.dialogos().asked[0].icon, Msg::Question);
    QCOMPARE(t.dialogos().asked[1].buttons, Msg::OkCancel);
    QCOMPARE(t.dialogos().asked[1].icon, Msg::NoIcon);
    QVERIFY(sobre);

    sobre = false;
    entra({Msg::AnsNo}, &sobre);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY(!sobre);
}

void TstShell::mainWindowMenu()
{
    ProgramaTeste t;
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Grava_Ini_Padrao(Caminho_Ini());
    Usuario = QStringLiteral("MARIA");
    PrincipalJanela principal;
    principal.MDIForm_Load();
    QVERIFY(principal.windowTitle().startsWith(QStringLiteral(" Zazadava Zeradarere 1.0.")));
    QVERIFY(principal.windowTitle().endsWith(QStringLiteral(" / MARÇO-2026")));
    // items of windows this program has are enabled; the others stay disabled
    QVERIFY(principal.item(QStringLiteral("Par_Sis"))->isEnabled());
    QVERIFY(principal.item(QStringLiteral("SelImp"))->isEnabled());
    QVERIFY(principal.item(QStringLiteral("Avi_Hoje"))->isEnabled());
    QVERIFY(!principal.item(QStringLiteral("Exp_BKP"))->isEnabled());
    principal.Ativacao();
    // "C" disables the sector-level items; for "S" only those with a window come back
    QVERIFY(!principal.item(QStringLiteral("Igr_Setor"))->isEnabled());
    Param(8) = QStringLiteral("S");
    Habilita_Menus();
    QVERIFY(!principal.item(QStringLiteral("Igr_Setor"))->isEnabled()); // no such window yet

    // one instance per window
    principal.show();
    Janela *a = principal.Abre(QStringLiteral("Parametr"));
    QVERIFY(a);
    QCOMPARE(principal.Abre(QStringLiteral("Parametr")), a);
    int parametros = 0;
    for (QMdiSubWindow *s : principal.area()->subWindowList())
        parametros += s->widget() && s->widget()->objectName() == QStringLiteral("Parametr");
    QCOMPARE(parametros, 1);

    // the QR window keeps its distance to the lower right corner
    principal.resize(1000, 700);
    principal.Posiciona_QRCode();
    Janela *qr = principal.Janela_Aberta(QStringLiteral("QRCode"));
    QVERIFY(qr);
    QCOMPARE(qr->parentWidget()->pos(), QPoint(1000 - 3100 / 15, 700 - 3700 / 15));
    principal.resize(1200, 800);
    QCoreApplication::processEvents();
    QCOMPARE(qr->parentWidget()->pos(), QPoint(1200 - 3100 / 15, 800 - 3700 / 15));
    // the login closes it; the next placement opens a new one, even before the old is gone
    { Login login(&principal); }
    principal.Posiciona_QRCode();
    Janela *novo = principal.Janela_Aberta(QStringLiteral("QRCode"));
    QVERIFY(novo && novo != qr && novo->isVisible());
}

void TstShell::activationAndNotices()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    t.gravaParametros(12, QStringLiteral("C"), 11, 2026);
    Grava_Ini_Padrao(Caminho_Ini());
    Carrega_Parametros();
    Usuario = QStringLiteral("MARIA");
    // entered for day 13 of November: not today's
    Executa_SQL(QStringLiteral("INSERT INTO Agenda VALUES (12, 2026, 11, 13, 'REUNIAO DE NOVEMBRO')"));
    PrincipalJanela principal;
    principal.show();
    principal.Ativacao();
    QVERIFY(!principal.Janela_Aberta(QStringLiteral("Avisos")) || !principal.Janela_Aberta(QStringLiteral("Avisos"))->isVisible());
    QCoreApplication::processEvents();
    QVERIFY(!principal.Janela_Aberta(QStringLiteral("Avisos")));
    // the menu item opens it empty
    QVERIFY(principal.Abre(QStringLiteral("Avisos")));
    principal.Janela_Aberta(QStringLiteral("Avisos"))->parentWidget()->close();
    QCoreApplication::processEvents();

    Executa_SQL(QStringLiteral("INSERT INTO Agenda VALUES (12, 2026, 12, 13, 'CULTO DE SANTA CEIA'), "
                               "(12, 2026, 12, 13, 'CULTO DE SANTA CEIA'), (13, 2026, 12, 13, 'OUTRA IGREJA')"));
    principal.Ativacao();
    Janela *avisos = principal.Janela_Aberta(QStringLiteral("Avisos"));
    QVERIFY(avisos);
    auto *lista = avisos->findChild<QListWidget *>(QStringLiteral("LstAvisos"));
    QCOMPARE(lista->count(), 2); // two identical lines
    QCOMPARE(lista->item(0)->text(), QStringLiteral("CULTO DE SANTA CEIA"));
}

void TstShell::closing()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("MARIA");
    PrincipalJanela principal;
    principal.show();
    auto *param = qobject_cast<Parametr *>(principal.Abre(QStringLiteral("Parametr")));
    param->TxtRazao->setText(QStringLiteral("IGREJA"));
    param->Salvo = false;
    // the children's closing steps first, then the question; No keeps the main window
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsNo};
    QVERIFY(!principal.close());
    QCOMPARE(t.dialogos().asked.size(), 2);
    QCOMPARE(t.dialogos().asked[0].prompt, QStringLiteral("Deseja Salvar Parâmetros ?"));
    QCOMPARE(t.dialogos().asked[1].prompt, QStringLiteral("Deseja realmente sair do sistema ?"));
    QCOMPARE(t.dialogos().asked[1].defaultButton, Msg::AnsYes);
    QCoreApplication::processEvents();
    QVERIFY(!principal.Janela_Aberta(QStringLiteral("Parametr")));
    QCOMPARE(m_encerrado, 0);
    // "&Fechar" ends at once, without the windows' closing steps
    principal.Abre(QStringLiteral("Parametr"));
    qobject_cast<Parametr *>(principal.Janela_Aberta(QStringLiteral("Parametr")))->Salvo = false;
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    principal.Saida_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja realmente fechar o sistema ?"));
    QCOMPARE(m_encerrado, 1);
}

void TstShell::parametersWindow()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 5, 2), QTime(8, 0)));
    Usuario = QStringLiteral("MARIA");
    Grava_Ini_Padrao(Caminho_Ini());
    {
        Parametr p;
        p.carrega();
        QVERIFY(p.Salvo);
        QCOMPARE(p.CboTipo->currentIndex(), -1);
        QCOMPARE(p.CboMes->currentIndex(), -1);
        QCOMPARE(p.TxtAno->text(), QStringLiteral("2026"));
        QVERIFY(!p.TxtBanco->isReadOnly());
        // a save stopped by the check stores nothing, keeps what was typed, and counts as the
        // use of the save button: the close asks nothing more
        QTest::keyClicks(p.TxtRazao, QStringLiteral("igreja x"));
        QVERIFY(!p.Salvo);
        QCOMPARE(p.TxtRazao->text(), QStringLiteral("IGREJA X"));
        p.CmdGrava_Click();
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Preencha todos os campos corretamente."));
        QVERIFY(p.Salvo);
        QCOMPARE(p.TxtRazao->text(), QStringLiteral("IGREJA X"));
        p.TxtCodigo->setText(QStringLiteral("12"));
        p.CboTipo->setCurrentIndex(1);
        p.TxtSetor->setText(QStringLiteral("SETOR 5"));
        p.TxtCongregacao->setText(QStringLiteral("VILA NOVA"));
        p.CboMes->setCurrentIndex(2);
        p.TxtBanco->setText(QStringLiteral("BANCO X"));
        p.TxtAgencia->setText(QStringLiteral("0001"));
        p.TxtConta->setText(QStringLiteral("12345-6"));
        // a code or a year that the key filter lets through but that is no number is named
        const struct {
            QLineEdit *caixa;
            const char *texto, *mensagem;
        } naoNumeros[] = {{p.TxtCodigo, "20-6", "Preencha Código da Igreja Corretamente."},
                          {p.TxtAno, "20-6", "Preencha Mes/Ano Operação Corretamente."},
                          {p.TxtAno, "-", "Preencha todos os campos corretamente."}};
        for (const auto &n : naoNumeros) {
            const QString antes = n.caixa->text();
            n.caixa->setText(QString::fromLatin1(n.texto));
            p.CmdGrava_Click();
            QCOMPARE(t.dialogos().last().prompt, QString::fromUtf8(n.mensagem));
            QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção MARIA"));
            QVERIFY(Abre_Consulta(QStringLiteral("SELECT * FROM Parametros")).eof());
            n.caixa->setText(antes);
        }
        QCOMPARE(p.Parametros_Salvar(), (QStringList{"12", "IGREJA X", "S", "SETOR 5", "VILA NOVA", "2026", "3", "A",
                                                     "BANCO X", "0001", "12345-6"}));
        p.CmdGrava_Click();
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Operação realizada com Sucesso."));
        QVERIFY(p.Salvo);
        QCOMPARE(Param(1), QStringLiteral("0012"));
        QCOMPARE(Param(8), QStringLiteral("S"));
        QCOMPARE(Param(9), QStringLiteral("3"));
    }
    // reopening loads the row; a second save updates the single row
    {
        Parametr p;
        p.carrega();
        QCOMPARE(p.TxtCodigo->text(), QStringLiteral("0012"));
        QCOMPARE(p.CboTipo->currentText(), QStringLiteral("SETOR"));
        QCOMPARE(p.CboMes->currentText(), QStringLiteral("Março"));
        QVERIFY(p.Salvo);
        p.CboMes->setCurrentIndex(3);
        QVERIFY(!p.Salvo);
        p.CmdGrava_Click();
        const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Mes, Situacao FROM Parametros"));
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.integer(QStringLiteral("Codigo")), 12);
        QCOMPARE(rs.integer(QStringLiteral("Mes")), 4);
        QCOMPARE(rs.text(QStringLiteral("Situacao")), QStringLiteral("A"));
        // a letter typed in the year inserts nothing but marks the window unsaved
        QTest::keyClicks(p.TxtAno, QStringLiteral("x"));
        QCOMPARE(p.TxtAno->text(), QStringLiteral("2026"));
        QVERIFY(!p.Salvo);
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(p.close());
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja Salvar Parâmetros ?"));
    }
    // a pasted change goes through the box's filter and is asked about at the close too
    {
        Parametr p;
        p.carrega();
        QVERIFY(p.Salvo);
        QGuiApplication::clipboard()->setText(QStringLiteral("vila são joão"));
        p.TxtCongregacao->selectAll();
        QTest::keyClick(p.TxtCongregacao, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(p.TxtCongregacao->text(), QStringLiteral("VILA SÃO JOÃO"));
        QVERIFY(!p.Salvo);
        const int perguntas = t.dialogos().asked.size();
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(p.close());
        QCOMPARE(t.dialogos().asked.size(), perguntas + 1);
        QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Deseja Salvar Parâmetros ?"));
    }
}

void TstShell::parametersBankLock()
{
    ProgramaTeste t;
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Executa_SQL(QStringLiteral("UPDATE Parametros SET Agencia = NULL"));
    Usuario = QStringLiteral("MARIA");
    {
        Parametr p;
        p.carrega();
        QVERIFY(p.TxtBanco->isReadOnly());
        QVERIFY(!p.TxtAgencia->isReadOnly()); // an empty stored field may be filled
        QVERIFY(p.TxtConta->isReadOnly());
    }
    Usuario = Settings::text(QStringLiteral("parameters/special_user"));
    Parametr p;
    p.carrega();
    QVERIFY(!p.TxtBanco->isReadOnly());
    QVERIFY(!p.TxtConta->isReadOnly());
}

void TstShell::printers()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    Impressoras w;
    w.carrega();
    QVERIFY(w.CboPrinters->count() >= 1);
    QCOMPARE(w.CboPrinters->currentIndex(), -1);
    w.CmdOk_Click(); // nothing chosen: nothing happens
    QVERIFY(t.dialogos().asked.isEmpty());
    w.CboPrinters->setCurrentIndex(w.CboPrinters->findText(Nome_Impressora_Pdf()));
    w.CmdOk_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Impressora ") + Nome_Impressora_Pdf()
                                             + QStringLiteral(" Selecionada com sucesso"));
    // the next printout goes to a PDF file in the program folder
    Imprime_Texto(10, 10, QStringLiteral("TESTE"));
    Printer().endDoc();
    QDir pasta(t.pasta());
    QCOMPARE(pasta.entryList({QStringLiteral("Impressao-*.pdf")}).size(), 1);
    try {
        Define_Impressora(QStringLiteral("nao existe"));
        QFAIL("a printer that is not installed was chosen");
    } catch (const OrvError &e) {
        QCOMPARE(e.number(), 482);
    }
}

// A printout to the PDF printer says on the main window's status line which file it went to;
// one given up writes no file and says nothing.
void TstShell::pdfNaLinhaDeStatus()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    PrincipalJanela principal;
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    t.dialogos().answers = {Msg::AnsNo};
    QVERIFY(!Imprime_Documento(QStringLiteral("Recibo 000012"), [] {
        Imprime_Texto(10, 10, QStringLiteral("TESTE"));
        throw OrvError(53, QStringLiteral("File not found"));
    }));
    QDir pasta(t.pasta());
    QVERIFY(pasta.entryList({QStringLiteral("Impressao-*")}).isEmpty());
    QVERIFY(principal.statusBar()->currentMessage().isEmpty());

    QVERIFY(Imprime_Documento(QStringLiteral("Recibo 000012"), [] { Imprime_Texto(10, 10, QStringLiteral("TESTE")); }));
    const QStringList arquivos = pasta.entryList({QStringLiteral("Impressao-*")});
    QCOMPARE(arquivos, QStringList{QStringLiteral("Impressao-20260310-100000.pdf")});
    QCOMPARE(principal.statusBar()->currentMessage(),
             QStringLiteral("Impressão gravada no arquivo ") + QDir::toNativeSeparators(pasta.filePath(arquivos[0])));
}

// Two printouts to the PDF printer in the same second (another instance of the program printing
// too) never share a file: the later one takes the next number, and says the file it wrote.
void TstShell::pdfsNoMesmoSegundo()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("ANA");
    PrincipalJanela principal;
    QVERIFY(Define_Impressora(Nome_Impressora_Pdf()));
    const QString primeiro = t.arquivo(QStringLiteral("Impressao-20260310-100000.pdf"));
    // the other instance's file takes the name while this printout is drawn
    QVERIFY(Imprime_Documento(QStringLiteral("Recibo 000012"), [&] {
        Imprime_Texto(10, 10, QStringLiteral("TESTE"));
        QFile outra(primeiro);
        QVERIFY(outra.open(QIODevice::WriteOnly));
        outra.write("da outra instância");
    }));
    const QString segundo = t.arquivo(QStringLiteral("Impressao-20260310-100000-2.pdf"));
    QCOMPARE(Printer().lastFile(), segundo);
    QCOMPARE(SafeFile::read(primeiro), QByteArray("da outra instância"));
    QVERIFY(SafeFile::read(segundo).startsWith("%PDF"));
    QCOMPARE(principal.statusBar()->currentMessage(),
             QStringLiteral("Impressão gravada no arquivo ") + QDir::toNativeSeparators(segundo));
}

void TstShell::greeting()
{
    QCOMPARE(Saudacao(11), QStringLiteral("Bom dia"));
    QCOMPARE(Saudacao(12), QStringLiteral("Boa tarde"));
    QCOMPARE(Saudacao(17), QStringLiteral("Boa tarde"));
    QCOMPARE(Saudacao(18), QStringLiteral("Boa noite"));
    QCOMPARE(Saudacao(0), QStringLiteral("Bom dia"));
    ProgramaTeste t(false, QDateTime(QDate(2026, 1, 1), QTime(11, 59)));
    Usuario = QStringLiteral("ANA");
    Donativo d;
    d.carrega();
    QCOMPARE(d.LblMsg[0]->text(), QStringLiteral("Olá  ANA !  Bom dia na paz do Senhor !  Tudo bem ?  "));
    // the QR code carries the author's key in a PIX payload with its checksum
    const QString payload = Payload_Pix(QStringLiteral("a@b.c"), QStringLiteral("X"), QStringLiteral("Y"));
    QVERIFY(payload.startsWith(QStringLiteral("000201")));
    QVERIFY(payload.contains(QStringLiteral("0014BR.GOV.BCB.PIX0105a@b.c")));
    QVERIFY(!Imagem_QRCode(payload).isNull());
}

QTEST_MAIN(TstShell)
#include "tst_shell.moc"
