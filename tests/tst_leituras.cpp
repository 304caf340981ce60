// A read that was given up is no answer: with the file held by another program and the common
// dialog answered Não, the start-up, the windows that open on a read and the month box of a
// window say nothing of the data, print nothing and store nothing.
#include "Avisos.h"
#include "Departamentos.h"
#include "Descricoes.h"
#include "Funcoes.h"
#include "Igrejas.h"
#include "ImpDeptos.h"
#include "Movto_Deptos.h"
#include "Parametr.h"
#include "PeriodoJanela.h"
#include "Principal.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

#include <memory>

namespace {

const QString kOcupada = QStringLiteral("<<< Ocorrência de Erro 3187 >>>");

QByteArray impressaoDigital(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstLeituras : public QObject {
    Q_OBJECT
private slots:
    void leituraDesistida_data();
    void leituraDesistida();
};

void TstLeituras::leituraDesistida_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QStringList>("titulos"); // of what the treasurer is asked, in order
    QTest::newRow("início: a base de dados") << "base" << QStringList{kOcupada, QStringLiteral("Erro Interno")};
    QTest::newRow("início: os parâmetros") << "inicio" << QStringList{kOcupada, QStringLiteral("Erro Interno")};
    QTest::newRow("parâmetros do sistema") << "Parametr" << QStringList{kOcupada};
    QTest::newRow("igrejas do setor") << "Igrejas" << QStringList{kOcupada};
    QTest::newRow("departamentos") << "Departamentos" << QStringList{kOcupada};
    QTest::newRow("movimentos de departamento") << "Movto_Deptos" << QStringList{kOcupada};
    QTest::newRow("fechamento de departamentos") << "ImpDeptos" << QStringList{kOcupada};
    QTest::newRow("históricos") << "Descricoes" << QStringList{kOcupada};
    QTest::newRow("avisos para hoje") << "Avisos" << QStringList{kOcupada};
    QTest::newRow("mês de referência") << "mes" << QStringList{};
}

void TstLeituras::leituraDesistida()
{
    QFETCH(QString, caso);
    QFETCH(QStringList, titulos);
    ProgramaTeste t;
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), 3, 2026);
    Usuario = QStringLiteral("ANA");
    for (const char *sql : {"INSERT INTO TipoCalculo VALUES (1, 'Cálculo 1')", "INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 1)",
                            "INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')"})
        Executa_SQL(QString::fromLatin1(sql));
    if (caso != QLatin1String("inicio") && caso != QLatin1String("base"))
        QVERIFY(Carrega_Parametros());
    const QString banco = t.arquivo(QStringLiteral("OrvLumedra.orv"));
    const QByteArray antes = impressaoDigital(banco);

    auto outra = std::make_unique<BaseOcupada>(banco);
    QVERIFY(outra->ok());
    t.dialogos().answers = {Msg::AnsNo, Msg::AnsOk};
    if (caso == QLatin1String("base")) {
        // the start-up's look at the database, given up, ends the start with a word
        QVERIFY(!Passos_Iniciais());
        QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("Não foi possível abrir a base de dados")));
    } else if (caso == QLatin1String("inicio")) {
        // the program does not run on parameters it could not read
        PrincipalJanela principal;
        QVERIFY(!principal.MDIForm_Load());
        QVERIFY(Param(1).isEmpty());
        QVERIFY(t.dialogos().last().prompt.contains(QStringLiteral("Não foi possível ler os parâmetros")));
    } else if (caso == QLatin1String("mes")) {
        // the box is named from the period alone
        QComboBox caixa;
        Mostra_Periodo(&caixa, PeriodoJanela::Le());
        QCOMPARE(caixa.currentText(), QStringLiteral("MARÇO / 2026"));
    } else {
        // the window closes, asking nothing more: its empty boxes or lists would pass for a
        // program without parameters, a sector without congregations, no departments, no
        // descriptions, a day without appointments
        const QHash<QString, std::function<Janela *()>> janelas{
            {QStringLiteral("Parametr"), [] { return new Parametr; }},
            {QStringLiteral("Igrejas"), [] { return new Igrejas; }},
            {QStringLiteral("Departamentos"), [] { return new Departamentos; }},
            {QStringLiteral("Movto_Deptos"), [] { return new Movto_Deptos; }},
            {QStringLiteral("ImpDeptos"), [] { return new ImpDeptos; }},
            {QStringLiteral("Descricoes"), [] { return new Descricoes; }},
            {QStringLiteral("Avisos"), [] { return new Avisos; }},
        };
        std::unique_ptr<Janela> w(janelas.value(caso)());
        w->carrega();
        QVERIFY(w->fechada());
    }
    QStringList perguntados;
    for (const Msg::Request &r : t.dialogos().asked)
        perguntados << r.title;
    QCOMPARE(perguntados, titulos);
    outra.reset();
    QVERIFY(t.impressos().isEmpty());
    QCOMPARE(impressaoDigital(banco), antes); // nothing stored
}

QTEST_MAIN(TstLeituras)
#include "tst_leituras.moc"
