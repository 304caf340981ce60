// The common error dialog, the error tail, the file causes, and the application object's last resort.
#include "Aplicacao.h"
#include "Central.h"
#include "CentralDatabase.h"
#include "FileError.h"
#include "Funcoes.h"
#include "Sobre.h"
#include "TestSupport.h"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <QtTest>

#include <stdexcept>

// Qt Test case: QTest::qExec runs each private slot as a test function, and a slot ending in _data
// fills the rows for the slot of the same name without it.
class TstErros : public QObject {
    Q_OBJECT
private slots:
    void dialog_data();
    void dialog();
    void fileCauses_data();
    void fileCauses();
    void connectorFile();
    void zeroAndNumErro();
    void errorTail();
    void escapedError_data();
    void escapedError();
    void escapedErrorFreesWindow_data();
    void escapedErrorFreesWindow();
};

// Each row gives an error number, the error's own description and the full prompt expected.
// Several numbers share one text, so the rows named "as" check that aliasing.
void TstErros::dialog_data()
{
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("descricao");
    QTest::addColumn<QString>("texto");
    // The tail ends every retryable prompt, with "\r" as the line separator in prompts.
    const QString cauda = QStringLiteral("\rContacte área de Zuvururu.\rContinua Tentando ?");
    QTest::newRow("53") << 53 << "" << QStringLiteral("Arquivo / Caminho Inválidos ou Inexistentes.") + cauda;
    QTest::newRow("91") << 91 << "" << QStringLiteral("O objeto não é válido ou não está definido.") + cauda;
    QTest::newRow("3420 as 91") << 3420 << "" << QStringLiteral("O objeto não é válido ou não está definido.") + cauda;
    const QString branco = QStringLiteral("Podem existir campos em branco que a Tabela de Dados exige preenchidos.");
    QTest::newRow("3061") << 3061 << "" << branco + cauda;
    QTest::newRow("3315 as 3061") << 3315 << "" << branco + cauda;
    const QString bloqueado = QStringLiteral("Não é possível salvar; atualmente bloqueado por um outro usuário.");
    QTest::newRow("3202") << 3202 << "" << bloqueado + cauda;
    QTest::newRow("3260 as 3202") << 3260 << "" << bloqueado + cauda;
    QTest::newRow("3146 has three lines")
        << 3146 << ""
        << QStringLiteral("A conexão com a base de dados foi interrompida.\rPara solucionar, feche todo o sistema e reabra-o.\r"
                          "Erro definido pelo aplicativo ou pelo objeto")
            + cauda;
    // The table name is taken from between the apostrophes of the description: 'Dizimos' gives
    // "Dizimos" in the middle of the Portuguese sentence.
    QTest::newRow("3200 names the table")
        << 3200 << "The record cannot be deleted or changed because table 'Dizimos' includes related records."
        << QStringLiteral("Não é possível excluir ou alterar registros. Já que existem registros relacionados na tabela "
                          "Dizimos, a integridade referencial seria violada.")
            + cauda;
    // With no apostrophes the name is left empty, so the comma follows "tabela " directly.
    QTest::newRow("3200 without apostrophes")
        << 3200 << "no table here"
        << QStringLiteral("Não é possível excluir ou alterar registros. Já que existem registros relacionados na tabela "
                          ", a integridade referencial seria violada.")
            + cauda;
    // The blank before "\r" is part of the expected text and must not be trimmed.
    QTest::newRow("3201 keeps its blanks")
        << 3201 << ""
        << QStringLiteral("Não é possivel adicionar ou alterar registros. \rA integridade referencial requer um registro "
                          "relacionado em outras tabelas.")
            + cauda;
    // For a number outside the table the description is not shown; a fixed generic text is used
    // instead.
    QTest::newRow("5 outside the table") << 5 << "whatever the error says"
                                         << QStringLiteral("Chamada de procedimento ou argumento inválido") + cauda;
    QTest::newRow("engine number outside the table") << 3078 << "x"
                                                     << QStringLiteral("Erro definido pelo aplicativo ou pelo objeto") + cauda;
}

// The two scripted answers are used in order. Yes makes Trata_Erro return true (try again) and No
// makes it return false, so both calls must show the same prompt.
void TstErros::dialog()
{
    QFETCH(int, numero);
    QFETCH(QString, descricao);
    QFETCH(QString, texto);
    ProgramaTeste t(false);
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QVERIFY(Trata_Erro(OrvError(numero, descricao)));
    QVERIFY(!Trata_Erro(OrvError(numero, descricao)));
    const Msg::Request &r = t.dialogos().last();
    QCOMPARE(r.prompt, texto);
    QCOMPARE(r.title, QStringLiteral("<<< Ocorrência de Erro %1 >>>").arg(numero));
    QCOMPARE(r.icon, Msg::Critical);
    QCOMPARE(r.buttons, Msg::YesNo);
    QCOMPARE(r.defaultButton, Msg::AnsYes);
    // Num_Erro keeps the last handled number as a double.
    QCOMPARE(Num_Erro, double(numero));
}

// A failed file operation: the number's own text, then the file and the cause in Portuguese.
void TstErros::fileCauses_data()
{
    // Named with a trailing underscore because errno itself is a macro from <cerrno>.
    QTest::addColumn<int>("errno_");
    QTest::addColumn<bool>("lendo"); // reading a file (else writing a new one into a folder)
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("texto");
    const QString grava = QStringLiteral("Não foi possível gravar o arquivo /pasta/x.ini: ");
    const QString le = QStringLiteral("Não foi possível ler o arquivo /pasta/x.ini: ");
    // ENOSPC and EDQUOT both become 61 with the same cause.
    QTest::newRow("disco cheio") << ENOSPC << false << 61 << "Disco cheio\r" + grava + "disco cheio.";
    QTest::newRow("cota") << EDQUOT << false << 61 << "Disco cheio\r" + grava + "disco cheio.";
    QTest::newRow("somente leitura") << EROFS << false << 70 << "Permissão negada\r" + grava + "somente leitura.";
    QTest::newRow("sem permissão") << EACCES << false << 70 << "Permissão negada\r" + grava + "sem permissão.";
    QTest::newRow("imutável") << EPERM << true << 70 << "Permissão negada\r" + le + "sem permissão.";
    // ENOENT depends on the operation: writing means the folder is missing (76), while reading
    // means the file is missing (53).
    QTest::newRow("pasta ausente") << ENOENT << false << 76 << "Caminho não encontrado\r" + grava + "a pasta não existe.";
    QTest::newRow("arquivo ausente") << ENOENT << true << 53
                                     << "Arquivo / Caminho Inválidos ou Inexistentes.\r" + le + "o arquivo não existe.";
    QTest::newRow("arquivo no lugar da pasta")
        << ENOTDIR << false << 76 << "Caminho não encontrado\r" + grava + "um arquivo ocupa o lugar de uma pasta do caminho.";
    QTest::newRow("disco com defeito") << EIO << true << 57
                                       << "Erro de E/S do dispositivo\r" + le + "erro de leitura ou gravação no disco.";
    // An errno outside the listed ones becomes 75, and the cause shows the raw code in
    // parentheses.
    QTest::newRow("outra") << EPIPE << false << 75 << "Erro de acesso ao caminho/arquivo\r" + grava + "falha do sistema (código 32).";
}

void TstErros::fileCauses()
{
    QFETCH(int, errno_);
    QFETCH(bool, lendo);
    QFETCH(int, numero);
    QFETCH(QString, texto);
    ProgramaTeste t(false);
    t.dialogos().answers = {Msg::AnsNo};
    // The last argument tells which missing thing ENOENT stands for, matching the reading or
    // writing row.
    const FileFailure f(errno_, lendo ? QStringLiteral("Não foi possível ler o arquivo") : QStringLiteral("Não foi possível gravar o arquivo"),
                        QStringLiteral("/pasta/x.ini"), lendo ? FileError::MissingFile : FileError::MissingFolder);
    // The number is derived from errno and the kind before any dialog is shown.
    QCOMPARE(f.number(), numero);
    QVERIFY(!Trata_Erro(f));
    QCOMPARE(t.dialogos().last().prompt, texto + QStringLiteral("\rContacte área de Zuvururu.\rContinua Tentando ?"));
}

// Error 3151 changes behaviour when the connector package exists in the program's folder, which
// t.arquivo resolves.
void TstErros::connectorFile()
{
    ProgramaTeste t(false);
    Usuario = QStringLiteral("JOAO");
    // without the file, Yes retries
    t.dialogos().answers = {Msg::AnsYes};
    // Without the package, Yes retries through one dialog.
    QVERIFY(Trata_Erro(OrvError(3151)));
    QCOMPARE(t.dialogos().asked.size(), 1);
    // with the file, Yes names the package that brings the connector and gives up
    QFile f(t.arquivo(QStringLiteral("Orv-Connector-532.msi")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    t.dialogos().answers = {Msg::AnsYes};
    QVERIFY(!Trata_Erro(OrvError(3151)));
    // The count goes from 1 to 3: the error dialog plus a message naming the package, and then
    // Trata_Erro gives up.
    QCOMPARE(t.dialogos().asked.size(), 3);
    QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("odbc-mariadb")));
    // The title carries the user set above.
    QCOMPARE(t.dialogos().last().title, QStringLiteral("Atenção JOAO"));
    // No gives up for 3151 too
    t.dialogos().answers = {Msg::AnsNo};
    // No adds only the error dialog itself.
    QVERIFY(!Trata_Erro(OrvError(3151)));
    QCOMPARE(t.dialogos().asked.size(), 4);

    // A failed connection says what the server or the driver answered; the connector's lines
    // come only where it may be what is missing (then Yes offers it), else the cause comes
    // right under the first line with what to check, and Yes tries again.
    const QString primeira = QStringLiteral("A conexão com a base de dados não foi estabelecida.\r");
    const QString conector = QStringLiteral("Para solucionar, instale o Orv-Connector-532.\r"
                                            "O Arquivo deve estar na pasta do sistema.\r");
    // One case per connection cause. The oferece field marks the cause where the connector lines
    // are shown and Yes leads to the extra offer instead of a retry.
    const struct {
        CentralConnectError::Cause causa;
        const char *linhas;
        bool oferece;
    } casos[] = {
        {CentralConnectError::LoginRefused,
         "O servidor central recusou o usuário ou a senha da conta (acesso recusado).\r"
         "Confira o usuário e a senha da conta do servidor central no arquivo OrvLumedra.conf.",
         false},
        {CentralConnectError::Unreachable,
         "O servidor central não respondeu (servidor inacessível).\r"
         "Confira o endereço e a porta do servidor central no arquivo OrvLumedra.conf, se o servidor está ligado e a "
         "rede deste computador.",
         false},
        {CentralConnectError::DriverMissing, "O conector ODBC da base central não está instalado (conector ausente).", true},
    };
    for (const auto &c : casos) {
        // Clearing the list makes first() this case's error dialog.
        t.dialogos().asked.clear();
        t.dialogos().answers = {Msg::AnsYes};
        // Yes retries (true) unless the connector is offered, in which case the call gives up
        // (false).
        QCOMPARE(Trata_Erro(CentralConnectError(c.causa, QStringLiteral("ODBC--connection failed"))), !c.oferece);
        QCOMPARE(t.dialogos().asked.first().prompt, primeira + (c.oferece ? conector : QString()) + QString::fromUtf8(c.linhas)
                                                        + QStringLiteral("\rContacte área de Zuvururu.\rContinua Tentando ?"));
        QCOMPARE(t.dialogos().asked.size(), c.oferece ? 2 : 1);
    }
}

// Number 0 means no error: Trata_Erro returns true, asks nothing and resets Num_Erro from 7 to 0.
void TstErros::zeroAndNumErro()
{
    ProgramaTeste t(false);
    Num_Erro = 7;
    QVERIFY(Trata_Erro(OrvError(0)));
    QCOMPARE(Num_Erro, 0.0);
    QVERIFY(t.dialogos().asked.isEmpty());
}

// Tenta runs the function and asks the common dialog when it throws. Each Yes runs the function
// again.
void TstErros::errorTail()
{
    ProgramaTeste t(false);
    int tentativas = 0;
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsYes};
    // Trace: the first two calls throw and each Yes retries, so the third call succeeds and Tenta
    // returns true after 3 runs.
    QVERIFY(Tenta([&] {
        if (++tentativas < 3)
            throw OrvError(3260);
    }));
    QCOMPARE(tentativas, 3);
    tentativas = 0;
    // Yes, then No: one retry, so 2 runs and false.
    t.dialogos().answers = {Msg::AnsYes, Msg::AnsNo};
    QVERIFY(!Tenta([&] {
        ++tentativas;
        throw OrvError(3022);
    }));
    QCOMPARE(tentativas, 2);

    // A script that ran out never retries for ever: the unanswered retry question is told and
    // answered No.
    int semResposta = 0;
    // The hook counts retry questions asked after the scripted answers have run out.
    t.dialogos().onUnansweredRetry = [&](const Msg::Request &) { ++semResposta; };
    tentativas = 0;
    t.dialogos().answers = {Msg::AnsYes};
    // The single Yes gives a second run. Its dialog has no answer, counts once in semResposta and
    // is taken as No, so there are 2 runs.
    QVERIFY(!Tenta([&] {
        ++tentativas;
        throw OrvError(3260);
    }));
    QCOMPARE(tentativas, 2);
    QCOMPARE(semResposta, 1);
}

void TstErros::escapedError_data()
{
    // Types 1 and 2 both expect number 51 with "Erro interno". Only an OrvError keeps its own
    // number and text.
    QTest::addColumn<int>("tipo"); // 0 OrvError, 1 a standard exception, 2 anything else thrown
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("texto");
    QTest::newRow("OrvError") << 0 << "<<< Ocorrência de Erro 3022 >>>"
                              << "Valor duplicado no índice, chave primária ou relacionamento.";
    QTest::newRow("another exception") << 1 << "<<< Ocorrência de Erro 51 >>>" << "Erro interno";
    QTest::newRow("no exception class") << 2 << "<<< Ocorrência de Erro 51 >>>" << "Erro interno";
}

// An error that a handler lets escape reaches the common dialog through the application object,
// and the program goes on with its next events.
void TstErros::escapedError()
{
    QFETCH(int, tipo);
    QFETCH(QString, titulo);
    QFETCH(QString, texto);
    ProgramaTeste t;
    t.dialogos().answers = {Msg::AnsYes};
    // main builds an Aplicacao, so exceptions escaping an event handler reach that object's last
    // resort.
    QVERIFY(qobject_cast<Aplicacao *>(QCoreApplication::instance()));
    bool depois = false;
    // A zero-delay timer throws from inside the event loop, outside any test code that could catch
    // it.
    QTimer::singleShot(0, [tipo] {
        if (tipo == 0)
            throw OrvError(3022, QStringLiteral("duplicate key"));
        if (tipo == 1)
            throw std::runtime_error("falhou");
        throw 42;
    });
    // Queued after the throwing timer, this one runs only if the loop goes on after the error.
    QTimer::singleShot(0, [&] { depois = true; });
    // QTRY_VERIFY spins the event loop until the condition holds or it times out.
    QTRY_VERIFY(depois);
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().title, titulo);
    // Only the start is compared because the tail follows the error's text.
    QVERIFY2(t.dialogos().last().prompt.startsWith(texto), qPrintable(t.dialogos().last().prompt));
    QCOMPARE(t.dialogos().last().icon, Msg::Critical);
    // nothing is left to run again: the dialog only tells
    QCOMPARE(t.dialogos().last().buttons, Msg::Ok);
    // The tail here has no retry question, matching the Ok-only button.
    QVERIFY(t.dialogos().last().prompt.endsWith(QStringLiteral("\rContacte área de Zuvururu.")));
}

void TstErros::escapedErrorFreesWindow_data()
{
    QTest::addColumn<bool>("fechaDurante");
    QTest::newRow("closed afterwards") << false;
    QTest::newRow("close asked during the run") << true;
}

// An error that escapes a window's run (here from the message at its end) is told in the last
// resort's dialog, and the window is free again: its button works, and it closes, a close
// asked during the run included.
void TstErros::escapedErrorFreesWindow()
{
    QFETCH(bool, fechaDurante);
    ProgramaTeste t;
    // The connectivity check is replaced by a stub and reset to an empty function at the end.
    Define_Tem_Internet([] { return true; });
    // The QPointer becomes null once the window is deleted, which the close-during-run case waits
    // for.
    QPointer<Sobre> w = new Sobre;
    w->carrega();
    w->show();
    auto *botao = w->findChild<QPushButton *>(QStringLiteral("CmdAtualize"));
    QVERIFY(botao);
    bool rodou = false;
    // The hook fires on every dialog request. Only the "already up to date" message, which comes
    // at the end of the run, throws; any other prompt is left alone.
    t.dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.prompt != QStringLiteral("Sua versão já está atualizada."))
            return;
        rodou = true;
        // While the run is going the window reports itself busy and the update button is disabled.
        QVERIFY(w->ocupada() && !botao->isEnabled());
        if (fechaDurante)
            QVERIFY(!w->close()); // waits for the run's end
        throw OrvError(3022, QStringLiteral("duplicate key"));
    };
    // With the window as the timer's context the click is dropped if the window is already gone.
    // Clicking from the event loop lets the throw escape to the application object.
    QTimer::singleShot(0, w, [w] { w->CmdAtualize_Click(); });
    QTRY_VERIFY(rodou);
    // Two dialogs are expected: the message that threw and the last resort's report of error 3022.
    QTRY_COMPARE(t.dialogos().asked.size(), 2);
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3022 >>>"));
    QCOMPARE(t.dialogos().last().buttons, Msg::Ok);
    if (fechaDurante) {
        QTRY_VERIFY(!w);
    } else {
        QVERIFY(!w->ocupada());
        QVERIFY(botao->isEnabled());
        QVERIFY(w->close());
        delete w;
    }
    Define_Tem_Internet({});
}

// The program's own application object, so that the last resort is the one under test.
int main(int argc, char **argv)
{
    Aplicacao app(argc, argv);
    // Qt assumes 96 DPI, so widget sizes do not depend on the test machine's screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstErros tc;
    // Records the source path so QTest can find test data relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_erros.moc"
