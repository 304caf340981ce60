// Parameters, caption, INI file, working period and the sector-level menu items.
#include "Funcoes.h"
#include "Parametr.h"
#include "PeriodoJanela.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QTextStream>
#include <QtTest>

namespace {

void escreve(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString versao()
{
    return QStringLiteral("Zazadava Zeradarere 1.0.") + QString::number(Revisao());
}

} // namespace

class TstParametros : public QObject {
    Q_OBJECT
private slots:
    void withoutRow();
    void withRow_data();
    void withRow();
    void missingIniAnsweredNo();
    void defaultIniBytes();
    void leIni_data();
    void leIni();
    void leIniFailures();
    void mostraPeriodo();
    void habilitaMenus();
    void duasInstanciasUmaLinha();
    void variasLinhasGravadasComoUma();
    void alteradosEmOutraInstancia_data();
    void alteradosEmOutraInstancia();
};

void TstParametros::withoutRow()
{
    ProgramaTeste t(true, QDateTime(QDate(2026, 7, 4), QTime(9, 0)));
    Carrega_Parametros();
    QCOMPARE(Param(1), QStringLiteral("0000"));
    QCOMPARE(Param(2), QStringLiteral("NADA CONSTA"));
    QCOMPARE(Param(8), QStringLiteral("C"));
    QCOMPARE(Param(9), QStringLiteral("7"));
    QCOMPARE(Param(10), QStringLiteral("2026"));
    QCOMPARE(Param(11), QStringLiteral("NADA CONSTA"));
    QCOMPARE(Param(99), versao() + QStringLiteral(" - NADA CONSTA / NADA CONSTA"));
    QVERIFY(t.dialogos().asked.isEmpty()); // the INI file is not read
}

void TstParametros::withRow_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<int>("mes");
    QTest::addColumn<QString>("p1");
    QTest::addColumn<QString>("fim");
    QTest::newRow("code 12, March") << 12 << 3 << "0012" << " / MARÇO-2026";
    QTest::newRow("code 7, month 0") << 7 << 0 << "0007" << " / -2026";
    QTest::newRow("code 12345, December") << 12345 << 12 << "12345" << " / DEZEMBRO-2026";
}

void TstParametros::withRow()
{
    QFETCH(int, codigo);
    QFETCH(int, mes);
    QFETCH(QString, p1);
    QFETCH(QString, fim);
    ProgramaTeste t;
    t.gravaParametros(codigo, QStringLiteral("S"), mes, 2026);
    Grava_Ini_Padrao(Caminho_Ini());
    Carrega_Parametros();
    QCOMPARE(Param(1), p1);
    QCOMPARE(Param(3), QStringLiteral("SETOR 1"));
    QCOMPARE(Param(8), QStringLiteral("S"));
    QCOMPARE(Param(9), QString::number(mes));
    QCOMPARE(Param(11), QStringLiteral("bd.tarvex.org.br"));
    QCOMPARE(Param(99), QStringLiteral(" ") + versao() + QStringLiteral(" - SETOR 1 / CENTRAL") + fim);
}

void TstParametros::missingIniAnsweredNo()
{
    // the INI file is missing: error 53; on No slots 1-10 keep their new values, 11 and the
    // caption keep the old ones
    ProgramaTeste t;
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Param(11) = QStringLiteral("old host");
    Param(99) = QStringLiteral("old caption");
    t.dialogos().answers = {Msg::AnsNo};
    Carrega_Parametros();
    QCOMPARE(Param(1), QStringLiteral("0012"));
    QCOMPARE(Param(11), QStringLiteral("old host"));
    QCOMPARE(Param(99), QStringLiteral("old caption"));
    QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 53 >>>"));
}

void TstParametros::defaultIniBytes()
{
    ProgramaTeste t;
    Grava_Ini_Padrao(Caminho_Ini());
    QFile f(Caminho_Ini());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Arquivo ini de par\xe2metros OrvLumedra\xae\r\n"
                                     "\r\n"
                                     "[Server]\r\n"
                                     "local=bd.tarvex.org.br\r\n"
                                     "\r\n"
                                     "[ChavePix]\r\n"
                                     "chave=Falta Chave PIX no arquivo INI\r\n"));
}

void TstParametros::leIni_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<QString>("secao");
    QTest::addColumn<QString>("valor");
    const QByteArray padrao = "Arquivo ini\r\n\r\n[Server]\r\nlocal=bd.tarvex.org.br\r\n\r\n[ChavePix]\r\nchave=Falta Chave PIX no arquivo INI\r\n";
    QTest::newRow("default file") << padrao << "[Server]" << "bd.tarvex.org.br";
    QTest::newRow("PIX key") << padrao << "[ChavePix]" << "Falta Chave PIX no arquivo INI";
    QTest::newRow("blanks trimmed") << QByteArray("[Server]\r\nlocal=   host.a   \r\n") << "[Server]" << "host.a";
    QTest::newRow("two =") << QByteArray("[Server]\r\nlocal=a=b\r\n") << "[Server]" << "a=b";
    QTest::newRow("no =") << QByteArray("[Server]\r\n  hostname  \r\n") << "[Server]" << "hostname";
    QTest::newRow("comma ends the item") << QByteArray("[Server]\r\nlocal=host.a,porta=1\r\n") << "[Server]" << "host.a";
    QTest::newRow("missing section gives last item")
        << QByteArray("x\r\n[Outro]\r\nlocal=a\r\n[ChavePix]\r\nchave=Falta Chave PIX no arquivo INI\r\n") << "[Server]"
        << "Falta Chave PIX no arquivo INI";
    QTest::newRow("section compared with case") << QByteArray("[server]\r\nlocal=a\r\nfim=z\r\n") << "[Server]" << "z";
    QTest::newRow("empty file") << QByteArray() << "[Server]" << "";
    QTest::newRow("LF line ends") << QByteArray("[Server]\nlocal=lf.host\n") << "[Server]" << "lf.host";
}

void TstParametros::leIni()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(QString, secao);
    QFETCH(QString, valor);
    ProgramaTeste t(false);
    escreve(Caminho_Ini(), conteudo);
    QCOMPARE(Le_Ini(Caminho_Ini(), secao), valor);
}

void TstParametros::leIniFailures()
{
    ProgramaTeste t(false);
    auto erro = [](const std::function<void()> &f) {
        try {
            f();
        } catch (const OrvError &e) {
            return e.number();
        }
        return 0;
    };
    QCOMPARE(erro([] { Le_Ini(Caminho_Ini(), QStringLiteral("[Server]")); }), 53);
    escreve(Caminho_Ini(), "x\r\n[Server]\r\n");
    QCOMPARE(erro([] { Le_Ini(Caminho_Ini(), QStringLiteral("[Server]")); }), 62);
}

void TstParametros::mostraPeriodo()
{
    ProgramaTeste t;
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("antes"));
    QVERIFY(Carrega_Parametros()); // no row: today's month, which names no working month
    Mostra_Periodo(&combo, PeriodoJanela::Le()); // unchanged
    QCOMPARE(combo.currentText(), QStringLiteral("antes"));
    t.gravaParametros(12, QStringLiteral("C"), 3, 2026);
    Grava_Ini_Padrao(Caminho_Ini());
    QVERIFY(Carrega_Parametros()); // as the start-up read the row
    Mostra_Periodo(&combo, PeriodoJanela::Le());
    QCOMPARE(combo.currentText(), QStringLiteral("MARÇO / 2026"));
    // another instance moved the stored row on: this instance's windows list the month of its
    // own parameters, and name that one
    t.gravaParametros(12, QStringLiteral("C"), 5, 2026);
    QLineEdit edit;
    Mostra_Periodo(&edit, PeriodoJanela::Le());
    QCOMPARE(edit.text(), QStringLiteral("MARÇO / 2026"));
    // a window's own period, named from the period alone: nothing is read, even while another
    // program holds the file
    BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
    QVERIFY(outra.ok());
    Mostra_Periodo(&edit, PeriodoJanela{QStringLiteral("0012"), QStringLiteral("2025"), QStringLiteral("11"), QString(), QString()});
    QCOMPARE(edit.text(), QStringLiteral("NOVEMBRO / 2025"));
    QVERIFY(t.dialogos().asked.isEmpty());
}

void TstParametros::habilitaMenus()
{
    ProgramaTeste t;
    QMainWindow principal;
    QStringList nomes = {"Igr_Setor", "Rem_Mat", "Set_Igr", "Exp_Termo", "Outro"};
    for (const QString &n : nomes) {
        auto *a = new QAction(n, &principal);
        a->setObjectName(n);
    }
    Define_Principal(&principal);
    auto enabled = [&](const QString &n) { return principal.findChild<QAction *>(n)->isEnabled(); };
    const QList<QPair<QString, bool>> casos = {{"C", false}, {"S", true}, {"R", true}, {"", true}, {"c", true}};
    for (const auto &[tipo, esperado] : casos) {
        Param(8) = tipo;
        Habilita_Menus();
        for (int i = 0; i < 4; ++i)
            QVERIFY2(enabled(nomes[i]) == esperado, qPrintable(tipo + QLatin1Char(' ') + nomes[i]));
    }
    Param(8) = QStringLiteral("C");
    Habilita_Menus();
    QVERIFY(enabled(QStringLiteral("Outro"))); // no other item is touched
    // an item whose window this build does not have stays disabled
    principal.findChild<QAction *>(QStringLiteral("Exp_Termo"))->setProperty("orvIndisponivel", true);
    Param(8) = QStringLiteral("S");
    Habilita_Menus();
    QVERIFY(!enabled(QStringLiteral("Exp_Termo")));
    QVERIFY(enabled(QStringLiteral("Igr_Setor")));
    Define_Principal(nullptr);
}

namespace {

QStringList parametrosDe(const QString &razao)
{
    return {QStringLiteral("12"), razao, QStringLiteral("C"), QStringLiteral("SETOR 1"), QStringLiteral("CENTRAL"),
            QStringLiteral("2026"), QStringLiteral("3"), QStringLiteral("A"), QStringLiteral("BANCO"),
            QStringLiteral("0001"), QStringLiteral("123-4")};
}

// The other instance of duasInstanciasUmaLinha: with the program folder given, once it has read
// the parameters (none), as the window does, it says so and saves the first parameters under its
// own corporate name when a line comes on its input, or says that its save was refused.
int salvaParametros(const QString &pasta, const QString &razao)
{
    ProgramFolder::setPath(pasta);
    const ParametrosGravados lidos = Parametros_Do_Registro(Abre_Consulta(QStringLiteral("ProcPesqParametros")));
    QTextStream(stdout) << "pronta" << Qt::endl;
    QTextStream(stdin).readLine();
    try {
        gravaParametros(parametrosDe(razao), &lidos);
    } catch (const ParametrosAlterados &) {
        QTextStream(stdout) << "recusada" << Qt::endl;
    } catch (const OrvError &e) {
        QTextStream(stderr) << e.number() << ' ' << e.description() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

// Two instances save the first parameters at the same moment, ten times over, each having read
// none: each time one row is stored, holding the save of one of them whole, and the other's save
// is refused, as the row is no longer the one it read.
void TstParametros::duasInstanciasUmaLinha()
{
    ProgramaTeste t;
    for (int rodada = 0; rodada < 10; ++rodada) {
        Executa_SQL(QStringLiteral("DELETE FROM Parametros"));
        QProcess instancias[2];
        for (int i = 0; i < 2; ++i) {
            instancias[i].start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--salva-parametros"), t.pasta(), QStringLiteral("IGREJA %1").arg(i)});
            QVERIFY(instancias[i].waitForStarted());
        }
        for (QProcess &p : instancias) {
            while (!p.canReadLine())
                QVERIFY(p.waitForReadyRead(60000));
            QCOMPARE(p.readLine().trimmed(), QByteArray("pronta"));
        }
        for (QProcess &p : instancias) {
            p.write("\n");
            QVERIFY(p.waitForBytesWritten(60000));
        }
        int recusadas = 0;
        QString gravou;
        for (int i = 0; i < 2; ++i) {
            QProcess &p = instancias[i];
            QVERIFY(p.waitForFinished(60000));
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
            if (p.readAll().trimmed() == "recusada")
                ++recusadas;
            else
                gravou = QStringLiteral("IGREJA %1").arg(i);
        }
        QCOMPARE(recusadas, 1);
        const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Razao, Banco FROM Parametros"));
        QVERIFY2(rs.recordCount() == 1, qPrintable(QStringLiteral("round %1: %2 rows").arg(rodada).arg(rs.recordCount())));
        QCOMPARE(rs.text(QStringLiteral("Razao")), gravou);
        QCOMPARE(rs.text(QStringLiteral("Banco")), QStringLiteral("BANCO"));
    }
}

// A file that holds several parameters rows (two saves that met in an earlier version, another
// tool): the first one is the row read, by the start-up and by the window, and the window's save
// leaves that one row alone, holding every field of the save.
void TstParametros::variasLinhasGravadasComoUma()
{
    ProgramaTeste t;
    Grava_Ini_Padrao(Caminho_Ini());
    Usuario = QStringLiteral("MARIA");
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, Conta, "
                               "Situacao) VALUES (12, 'PRIMEIRA', 'SETOR 1', 'CENTRAL', 'S', 3, 2026, 'BANCO 1', '0001', '111', 'A'), "
                               "(7, 'SEGUNDA', 'SETOR 2', 'BAIRRO', 'C', 5, 2025, 'BANCO 2', '0002', '222', 'A'), "
                               "(9, 'TERCEIRA', 'SETOR 3', 'VILA', 'R', 8, 2024, NULL, NULL, NULL, NULL)"));
    Carrega_Parametros();
    QCOMPARE(Param(1), QStringLiteral("0012"));
    QCOMPARE(Param(2), QStringLiteral("PRIMEIRA"));
    Parametr p;
    p.carrega();
    QCOMPARE(p.TxtRazao->text(), QStringLiteral("PRIMEIRA"));
    QCOMPARE(p.TxtBanco->text(), QStringLiteral("BANCO 1"));
    p.CboMes->setCurrentIndex(3);
    p.CmdGrava_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Operação realizada com Sucesso."));
    const RecordSet rs = Abre_Consulta(QStringLiteral("SELECT Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, "
                                                      "Conta, Situacao FROM Parametros"));
    QCOMPARE(rs.recordCount(), 1);
    QStringList campos;
    for (const QVariant &v : rs.rows().first())
        campos << v.toString();
    QCOMPARE(campos, (QStringList{"12", "PRIMEIRA", "SETOR 1", "CENTRAL", "S", "4", "2026", "BANCO 1", "0001", "111", "A"}));
    QCOMPARE(Param(9), QStringLiteral("4"));
}

// The parameters window open while another instance stores another working month and bank: a
// Salvar, or a close answered Sim, stores nothing, says so, and shows the row as stored; the
// next Salvar stores what the boxes then hold. With the file held by another program, Salvar
// asks one question.
void TstParametros::alteradosEmOutraInstancia_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("salvar") << "salvar";
    QTest::newRow("fechar") << "fechar";
    QTest::newRow("base ocupada") << "ocupada";
}

void TstParametros::alteradosEmOutraInstancia()
{
    QFETCH(QString, como);
    ProgramaTeste t;
    Grava_Ini_Padrao(Caminho_Ini());
    Usuario = QStringLiteral("MARIA");
    gravaParametros(parametrosDe(QStringLiteral("IGREJA")));
    Carrega_Parametros();
    const QString linha = QStringLiteral("SELECT Codigo, Razao, Tipo, Mes, Ano, Banco, Agencia, Conta FROM Parametros");
    const auto guardada = [&] {
        QStringList l;
        for (RecordSet rs = Abre_Consulta(linha); !rs.eof(); rs.moveNext()) {
            QStringList c;
            for (int i = 0; i < rs.fields().size(); ++i)
                c << rs.value(i).toString();
            l << c.join(QLatin1Char('|'));
        }
        return l;
    };
    Parametr p;
    p.carrega();
    QCOMPARE(p.CboMes->currentText(), QStringLiteral("Março"));
    QTest::keyClicks(p.TxtRazao, QStringLiteral(" nova"));
    QVERIFY(!p.Salvo);
    t.dialogos().asked.clear();
    if (como == QLatin1String("ocupada")) {
        BaseOcupada outra(t.arquivo(QStringLiteral("OrvLumedra.orv")));
        QVERIFY(outra.ok());
        t.dialogos().answers = {Msg::AnsNo};
        p.CmdGrava_Click();
        // the save's question alone: nothing read again while the file is held
        QCOMPARE(t.dialogos().asked.size(), 1);
        QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
        outra.solta();
        QCOMPARE(guardada(), QStringList{QStringLiteral("12|IGREJA|C|3|2026|BANCO|0001|123-4")});
        QCOMPARE(p.TxtRazao->text(), QStringLiteral("IGREJA NOVA"));
        return;
    }
    // another instance moves the working month on to May and changes the bank
    Executa_SQL(QStringLiteral("UPDATE Parametros SET Mes = 5, Banco = 'BANCO 2'"));
    const QStringList daOutra{QStringLiteral("12|IGREJA|C|5|2026|BANCO 2|0001|123-4")};
    if (como == QLatin1String("fechar")) {
        t.dialogos().answers = {Msg::AnsYes};
        QVERIFY(!p.close());
        QCOMPARE(t.dialogos().asked.size(), 2);
        QCOMPARE(t.dialogos().asked.first().prompt, QStringLiteral("Deseja Salvar Parâmetros ?"));
    } else {
        p.CmdGrava_Click();
        QCOMPARE(t.dialogos().asked.size(), 1);
    }
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Os parâmetros do sistema foram alterados em outra janela ou em outro "
                                                        "programa.\rNada foi gravado. A janela mostra agora os parâmetros "
                                                        "como estão gravados."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    QCOMPARE(guardada(), daOutra);
    // the window shows the row as stored, and the program works on it
    QCOMPARE(p.TxtRazao->text(), QStringLiteral("IGREJA"));
    QCOMPARE(p.CboMes->currentText(), QStringLiteral("Maio"));
    QCOMPARE(p.TxtBanco->text(), QStringLiteral("BANCO 2"));
    QVERIFY(p.TxtBanco->isReadOnly());
    QCOMPARE(Param(9), QStringLiteral("5"));
    QVERIFY(p.Salvo);
    // the next Salvar stores what the boxes then hold
    QTest::keyClicks(p.TxtRazao, QStringLiteral(" nova"));
    t.dialogos().asked.clear();
    p.CmdGrava_Click();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Operação realizada com Sucesso."));
    QCOMPARE(guardada(), QStringList{QStringLiteral("12|IGREJA NOVA|C|5|2026|BANCO 2|0001|123-4")});
    // and the one after it too: the window's row is the one it stored
    p.TxtSetor->setText(QStringLiteral("SETOR 2"));
    p.CmdGrava_Click();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Operação realizada com Sucesso."));
    if (como == QLatin1String("fechar")) {
        t.dialogos().asked.clear();
        QVERIFY(p.close());
        QVERIFY(t.dialogos().asked.isEmpty());
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--salva-parametros") == 0) {
        QCoreApplication app(argc, argv);
        return salvaParametros(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TstParametros t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_parametros.moc"
