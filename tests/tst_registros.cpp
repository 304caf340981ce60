// Every record window after a save that did not complete: refused because the row in edition
// was changed elsewhere (by Gravar or by the closing's Sim), the file busy with another
// instance's save (answered Não), a database error (answered Não). What was typed is what the
// fields still show, and what the next Gravar stores, once: where one row holds one thing and
// the fields name the thing of a row listed as stored now, after a question naming that row.
#include "Agenda.h"
#include "Departamentos.h"
#include "Descricoes.h"
#include "Funcoes.h"
#include "Igrejas.h"
#include "JanelasLedger.h"
#include "JanelasSector.h"
#include "LivroCaixa.h"
#include "Movto_Deptos.h"
#include "Principal.h"
#include "Remessas.h"
#include "TestSupport.h"
#include "TotaisIgrejas.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace {

template <typename T> T *filho(QWidget &w, const char *nome)
{
    T *c = w.findChild<T *>(QString::fromLatin1(nome));
    if (!c)
        qFatal("control %s missing", nome);
    return c;
}

void texto(QWidget &w, const char *nome, const QString &t)
{
    if (auto *c = w.findChild<QComboBox *>(QString::fromLatin1(nome))) {
        c->setCurrentIndex(-1);
        c->setEditText(t);
        return;
    }
    filho<QLineEdit>(w, nome)->setText(t);
}

void item(QWidget &w, const char *nome, const QVariant &dado)
{
    QComboBox *c = filho<QComboBox>(w, nome);
    c->setCurrentIndex(c->findData(dado));
    if (c->currentIndex() < 0)
        qFatal("no item %s in %s", qPrintable(dado.toString()), nome);
}

// An option chosen as a click chooses it (its click step runs).
void opcao(QWidget &w, const char *nome)
{
    QRadioButton *o = filho<QRadioButton>(w, nome);
    o->setChecked(true);
    Q_EMIT o->clicked(true);
}

int conta(const QString &sql)
{
    return Abre_Consulta(sql).value(0).toInt();
}

// Congregation 0012, a sector, March 2026, with one row in every table of a record window.
void semeia(ProgramaTeste &t)
{
    Grava_Ini_Padrao(Caminho_Ini());
    t.gravaParametros(12, QStringLiteral("S"), 3, 2026);
    Carrega_Parametros();
    Usuario = QStringLiteral("ANA");
    for (int i = 1; i <= 6; ++i)
        Executa_SQL(QStringLiteral("INSERT INTO TipoCalculo VALUES (?, ?)"), {i, QStringLiteral("Cálculo %1").arg(i)});
    for (const char *sql : {
             "INSERT INTO Cargos VALUES (1, 'CONGREGADO(A)', 'CG'), (2, 'MEMBRO(A)', 'MB')",
             "INSERT INTO Dizimos VALUES (1, 12, '12345678', 'MARIA DA SILVA', 2)",
             "INSERT INTO Ofertas VALUES (1, 12, 'DOMINGO')",
             "INSERT INTO LivroCaixa (Codigo, CodIg, Ano, Mes, Dia, Tipo, Historico, Valor) "
             "VALUES (1, 12, 2026, 3, 3, 'D', 'MARIA DA SILVA RI:12345678 MB', 10000)",
             "INSERT INTO Departamentos VALUES (4, 12, 'JOVENS')",
             "INSERT INTO Igrejas VALUES (12, 7, 'CENTRO', 6), (12, 9, 'VILA', 3)",
             "INSERT INTO TotIgrejas VALUES (3, 12, 7, 2026, 3, 100000, 50000, 0, 0, 0, 0)",
             "INSERT INTO Remessas VALUES (5, 12, 2026, 3, 12, 7700)",
             "INSERT INTO Agenda (CodIg, Ano, Mes, Dia, Descricao) VALUES (12, 2026, 3, 20, 'CEIA')",
             "INSERT INTO LancDeptos VALUES (1, 12, 2026, 3, 4, 9, 'E', 'OFERTA', 3000)",
         })
        Executa_SQL(QString::fromLatin1(sql));
}

// A record window of the cases below: how it opens, what the treasurer types, what another
// instance changes in its one listed row, and the stored row of what was typed.
struct Janela_ {
    std::function<std::unique_ptr<Kit::JanelaRegistro>()> abre;
    std::function<void(QWidget &, bool edicao)> digita;
    QString tabela;
    QString troca;
    QString digitado; // counts the rows holding what was typed
    // Where one row holds one thing: the fields given the thing of the row under edit (code 7,
    // congregation 7), and the count of the rows holding what was typed under it.
    std::function<void(QWidget &)> naChave = nullptr;
    QString digitadoNaChave = QString();
};

// What a check of each window refuses: the box given a value its save stops at.
void estraga(const QString &janela, QWidget &w)
{
    static const QHash<QString, std::pair<const char *, QString>> caixas{
        {QStringLiteral("livro caixa"), {"TxtValor", QString()}},
        {QStringLiteral("históricos"), {"TxtRI", QString()}},
        {QStringLiteral("departamentos"), {"TxtDepto", QStringLiteral("   ")}},
        {QStringLiteral("igrejas"), {"TxtCodigo", QStringLiteral("0")}},
        {QStringLiteral("totais das igrejas"), {"TxtLuz", QString()}},
        {QStringLiteral("remessas"), {"TxtDia", QStringLiteral("32")}},
        {QStringLiteral("agenda"), {"TxtDia", QStringLiteral("32")}},
        {QStringLiteral("movimentos de departamento"), {"TxtDia", QStringLiteral("32")}},
    };
    const auto c = caixas.value(janela);
    texto(w, c.first, c.second);
}

// Every row of a table, each as its values joined.
QStringList linhasDe(const QString &tabela)
{
    QStringList l;
    for (RecordSet rs = Abre_Consulta(QStringLiteral("SELECT * FROM %1").arg(tabela)); !rs.eof(); rs.moveNext()) {
        QStringList c;
        for (int i = 0; i < rs.fields().size(); ++i)
            c << rs.value(i).toString();
        l << c.join(QLatin1Char('|'));
    }
    std::sort(l.begin(), l.end());
    return l;
}

QHash<QString, Janela_> janelas()
{
    QHash<QString, Janela_> j;
    j.insert(QStringLiteral("livro caixa"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new LivroCaixa); },
              [](QWidget &w, bool edicao) {
                  if (!edicao)
                      opcao(w, "OptDizimos");
                  texto(w, "TxtDia", QStringLiteral("05"));
                  texto(w, "CboHistorico", QStringLiteral("JOAO SOUZA RI:00000002 MB"));
                  texto(w, "TxtValor", QStringLiteral("10,00"));
              },
              QStringLiteral("LivroCaixa"), QStringLiteral("UPDATE LivroCaixa SET Valor = 20000"),
              QStringLiteral("SELECT COUNT(*) FROM LivroCaixa WHERE Dia = 5 AND Tipo = 'D' "
                             "AND Historico = 'JOAO SOUZA RI:00000002 MB' AND Valor = 1000")});
    j.insert(QStringLiteral("históricos"),
             {[] {
                  auto w = std::unique_ptr<Kit::JanelaRegistro>(new Descricoes);
                  return w;
              },
              [](QWidget &w, bool) {
                  texto(w, "TxtDescricao", QStringLiteral("JOAO SOUZA"));
                  texto(w, "TxtRI", QStringLiteral("2"));
                  item(w, "CboCargo", 2);
              },
              QStringLiteral("Dizimos"), QStringLiteral("UPDATE Dizimos SET Nome = 'MARIA SOUZA'"),
              QStringLiteral("SELECT COUNT(*) FROM Dizimos WHERE Nome = 'JOAO SOUZA' AND RI = '2' AND Cargo = 2")});
    j.insert(QStringLiteral("departamentos"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new Departamentos); },
              [](QWidget &w, bool) { texto(w, "TxtDepto", QStringLiteral("MISSOES")); }, QStringLiteral("Departamentos"),
              QStringLiteral("UPDATE Departamentos SET Descricao = 'JUVENTUDE'"),
              QStringLiteral("SELECT COUNT(*) FROM Departamentos WHERE Descricao = 'MISSOES'")});
    j.insert(QStringLiteral("igrejas"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new Igrejas); },
              [](QWidget &w, bool) {
                  texto(w, "TxtDescricao", QStringLiteral("VILA NOVA"));
                  texto(w, "TxtCodigo", QStringLiteral("8"));
                  item(w, "CboTipo", 1);
              },
              QStringLiteral("Igrejas"), QStringLiteral("UPDATE Igrejas SET Nome = 'CENTRO NOVO' WHERE CodCongrega = 7"),
              QStringLiteral("SELECT COUNT(*) FROM Igrejas WHERE CodCongrega = 8 AND Nome = 'VILA NOVA' AND Calculo = 1"),
              [](QWidget &w) { texto(w, "TxtCodigo", QStringLiteral("0007")); },
              QStringLiteral("SELECT COUNT(*) FROM Igrejas WHERE CodCongrega = 7 AND Nome = 'VILA NOVA' AND Calculo = 1")});
    j.insert(QStringLiteral("totais das igrejas"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new TotaisIgrejas); },
              [](QWidget &w, bool) {
                  item(w, "CboIgreja", 9);
                  const char *caixas[] = {"TxtEntradas", "TxtSaidas", "TxtAluguel", "TxtAgua", "TxtLuz", "TxtPrebenda"};
                  const char *valores[] = {"200,00", "40,00", "10,00", "5,00", "5,00", "20,00"};
                  for (int i = 0; i < 6; ++i)
                      texto(w, caixas[i], QString::fromLatin1(valores[i]));
              },
              QStringLiteral("TotIgrejas"), QStringLiteral("UPDATE TotIgrejas SET Entradas = 100100"),
              QStringLiteral("SELECT COUNT(*) FROM TotIgrejas WHERE CodCongrega = 9 AND Ano = 2026 AND Mes = 3 "
                             "AND Entradas = 20000 AND Saidas = 4000 AND Aluguel = 1000 AND Prebenda = 2000"),
              [](QWidget &w) { item(w, "CboIgreja", 7); },
              QStringLiteral("SELECT COUNT(*) FROM TotIgrejas WHERE CodCongrega = 7 AND Ano = 2026 AND Mes = 3 "
                             "AND Entradas = 20000 AND Saidas = 4000 AND Aluguel = 1000 AND Prebenda = 2000")});
    j.insert(QStringLiteral("remessas"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new Remessas); },
              [](QWidget &w, bool) {
                  texto(w, "TxtDia", QStringLiteral("05"));
                  texto(w, "TxtValor", QStringLiteral("12,50"));
              },
              QStringLiteral("Remessas"), QStringLiteral("UPDATE Remessas SET Valor = 7800"),
              QStringLiteral("SELECT COUNT(*) FROM Remessas WHERE Mes = 3 AND Dia = 5 AND Valor = 1250")});
    j.insert(QStringLiteral("agenda"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new Agenda); },
              [](QWidget &w, bool) {
                  texto(w, "TxtDia", QStringLiteral("05"));
                  texto(w, "TxtCompromisso", QStringLiteral("CULTO"));
              },
              QStringLiteral("Agenda"), QStringLiteral("UPDATE Agenda SET Descricao = 'CEIA DO SENHOR'"),
              QStringLiteral("SELECT COUNT(*) FROM Agenda WHERE Mes = 3 AND Dia = 5 AND Descricao = 'CULTO'")});
    j.insert(QStringLiteral("movimentos de departamento"),
             {[] { return std::unique_ptr<Kit::JanelaRegistro>(new Movto_Deptos); },
              [](QWidget &w, bool) {
                  texto(w, "TxtDia", QStringLiteral("05"));
                  texto(w, "CboHistorico", QStringLiteral("OFERTA X"));
                  texto(w, "TxtValor", QStringLiteral("10,00"));
              },
              QStringLiteral("LancDeptos"), QStringLiteral("UPDATE LancDeptos SET Valor = 3100"),
              QStringLiteral("SELECT COUNT(*) FROM LancDeptos WHERE Mes = 3 AND CodDepto = 4 AND Dia = 5 AND Tipo = 'E' "
                             "AND Historico = 'OFERTA X' AND Valor = 1000")});
    return j;
}

// The rows listed by a window: those its table holds for what it lists.
int listadas(const QString &tabela)
{
    return conta(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabela));
}

} // namespace

class TstRegistros : public QObject {
    Q_OBJECT
private slots:
    void gravacaoQueNaoCompletou_data();
    void gravacaoQueNaoCompletou();
    void saidaComUmaJanelaDeCada_data();
    void saidaComUmaJanelaDeCada();
};

void TstRegistros::gravacaoQueNaoCompletou_data()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("falha");
    const QStringList nomes{QStringLiteral("livro caixa"),       QStringLiteral("históricos"),
                            QStringLiteral("departamentos"),     QStringLiteral("igrejas"),
                            QStringLiteral("totais das igrejas"), QStringLiteral("remessas"),
                            QStringLiteral("agenda"),            QStringLiteral("movimentos de departamento")};
    for (const QString &n : nomes)
        for (const char *f : {"alterado", "alterado, ao fechar", "ocupada", "ocupada, ao fechar", "erro", "erro, ao fechar",
                              "campo, ao fechar"})
            QTest::addRow("%s, %s", qPrintable(n), f) << n << QString::fromLatin1(f);
    // where one row holds one thing, the row under edit changed elsewhere keeps its code (its
    // congregation) and so stays listed under what the fields name
    for (const char *n : {"igrejas", "totais das igrejas"})
        for (const char *f : {"alterado, mesma chave", "alterado, mesma chave, ao fechar"})
            QTest::addRow("%s, %s", n, f) << QString::fromUtf8(n) << QString::fromLatin1(f);
}

void TstRegistros::gravacaoQueNaoCompletou()
{
    QFETCH(QString, janela);
    QFETCH(QString, falha);
    ProgramaTeste t;
    semeia(t);
    const Janela_ j = janelas().value(janela);
    std::unique_ptr<Kit::JanelaRegistro> w = j.abre();
    w->carrega();
    if (janela == QStringLiteral("históricos"))
        opcao(*w, "OptDizimos");
    if (auto *m = dynamic_cast<Movto_Deptos *>(w.get())) {
        m->CboDepto->setCurrentIndex(0);
        m->CboDepto_Click();
    }
    const bool edicao = falha.startsWith(QLatin1String("alterado"));
    const bool naChave = falha.contains(QLatin1String("mesma chave"));
    const bool aoFechar = falha.endsWith(QLatin1String("ao fechar"));
    if (edicao) {
        QCOMPARE(w->lista()->count(), 1 + (janela == QLatin1String("igrejas") ? 1 : 0));
        w->lista()->setCurrentRow(0);
        w->edita();
        QVERIFY(w->emEdicao().isValid());
    }
    j.digita(*w, edicao);
    if (naChave)
        j.naChave(*w);
    const bool campo = falha.startsWith(QLatin1String("campo"));
    if (campo)
        estraga(janela, *w);
    const QString digitado = naChave ? j.digitadoNaChave : j.digitado;
    const QStringList digitados = Campos_Da_Janela(*w);
    const int antes = listadas(j.tabela);

    std::unique_ptr<BaseOcupada> outra;
    if (edicao) {
        Executa_SQL(j.troca); // another instance corrects the row under edit
    } else if (falha.startsWith(QLatin1String("ocupada"))) {
        // another instance in the middle of its own save
        outra = std::make_unique<BaseOcupada>(t.arquivo(QStringLiteral("OrvLumedra.orv")), QStringLiteral("IMMEDIATE"));
        QVERIFY(outra->ok());
    } else if (!campo) {
        Executa_SQL(QStringLiteral("CREATE TRIGGER falha BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'falha'); END")
                        .arg(j.tabela));
    }
    const QStringList guardadas = linhasDe(j.tabela);

    t.dialogos().asked.clear();
    if (aoFechar && !edicao) {
        // Sim to the closing question, then a check's message, or Não to the error dialog: the
        // user was told, and the window closes with the typed entry unsaved
        t.dialogos().answers = {Msg::AnsYes, campo ? Msg::AnsOk : Msg::AnsNo};
        QVERIFY(w->close());
        QVERIFY(w->fechada());
        QCOMPARE(t.dialogos().asked.size(), 2);
        QVERIFY(t.dialogos().asked.first().prompt.contains(QStringLiteral("Deseja Salvar")));
        if (campo) {
            QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
            QVERIFY2(t.dialogos().last().prompt.startsWith(QStringLiteral("Preencha "))
                         || t.dialogos().last().prompt.startsWith(QStringLiteral("Dia inválido")),
                     qPrintable(t.dialogos().last().prompt));
        } else if (outra) {
            QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3260 >>>"));
        } else {
            QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
        }
        if (outra)
            outra->solta();
        QCOMPARE(conta(digitado), 0);
        QCOMPARE(linhasDe(j.tabela), guardadas);
        return;
    }
    if (aoFechar) {
        // Sim to the closing question; the refusal keeps the window open with what was typed
        t.dialogos().answers = {Msg::AnsYes};
        QVERIFY(!w->close());
        QVERIFY(!w->fechada());
        QCOMPARE(t.dialogos().asked.size(), 2);
        QVERIFY(t.dialogos().asked.first().prompt.contains(QStringLiteral("Deseja Salvar")));
    } else {
        t.dialogos().answers = {Msg::AnsNo};
        QVERIFY(!w->salva());
        QCOMPARE(t.dialogos().asked.size(), 1);
    }
    if (edicao)
        QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("O registro em edição foi alterado ou removido")));
    // what the message says the next Gravar does
    if (naChave)
        QVERIFY2(t.dialogos().last().prompt.contains(QStringLiteral(": Gravar pergunta se eles substituem o registro "))
                     && t.dialogos().last().prompt.endsWith(QStringLiteral(", como está gravado agora.")),
                 qPrintable(t.dialogos().last().prompt));
    else if (edicao)
        QVERIFY(t.dialogos().last().prompt.endsWith(QStringLiteral("Gravar os salva como um novo registro.")));
    else if (falha.startsWith(QLatin1String("ocupada")))
        QCOMPARE(t.dialogos().last().title, QStringLiteral("<<< Ocorrência de Erro 3260 >>>"));
    else
        QVERIFY(t.dialogos().last().title.startsWith(QStringLiteral("<<< Ocorrência de Erro")));
    // nothing was written, and the fields show what was typed
    QCOMPARE(conta(digitado), 0);
    QCOMPARE(Campos_Da_Janela(*w), digitados);

    if (outra) {
        outra->solta();
    } else if (!edicao) {
        Executa_SQL(QStringLiteral("DROP TRIGGER falha"));
    }
    // the next Gravar (or the program's exit answered Sim) stores what was typed, once, and
    // keeps every other row; where the fields name the thing of a listed row, it asks first
    // whether they replace that row as stored now, and Sim replaces it
    t.dialogos().asked.clear();
    if (naChave)
        t.dialogos().answers = aoFechar ? QList<Msg::Answer>{Msg::AnsYes, Msg::AnsYes} : QList<Msg::Answer>{Msg::AnsYes};
    else if (aoFechar)
        t.dialogos().answers = {Msg::AnsYes};
    if (aoFechar) {
        QVERIFY(w->close());
    } else {
        QVERIFY(w->salva());
        QCOMPARE(w->lista()->count(), listadas(j.tabela));
    }
    QCOMPARE(t.dialogos().asked.size(), (aoFechar ? 1 : 0) + (naChave ? 1 : 0));
    if (naChave)
        QVERIFY(t.dialogos().last().prompt.startsWith(QStringLiteral("Substituir o registro ")));
    QCOMPARE(conta(digitado), 1);
    QCOMPARE(listadas(j.tabela), antes + (naChave ? 0 : 1));
    const QString todas = QStringLiteral("SELECT * FROM %1").arg(j.tabela);
    qsizetype ficaram = 0;
    for (const QString &l : guardadas) {
        bool achou = false;
        for (RecordSet rs = Abre_Consulta(todas); !rs.eof() && !achou; rs.moveNext()) {
            QStringList c;
            for (int i = 0; i < rs.fields().size(); ++i)
                c << rs.value(i).toString();
            achou = c.join(QLatin1Char('|')) == l;
        }
        ficaram += achou ? 1 : 0;
        QVERIFY2(achou || naChave, qPrintable(l));
    }
    // the row replaced is the only one gone
    QCOMPARE(ficaram, guardadas.size() - (naChave ? 1 : 0));
}

// The program's exit with one record window of each kind open, each holding an entry that its
// save's check refuses: every window asks, says its check and closes, and then the exit asks
// "Deseja realmente sair do sistema ?". Where one window's closing save is refused by what
// another instance stored, the exit stops at that window, which keeps what was typed.
void TstRegistros::saidaComUmaJanelaDeCada_data()
{
    QTest::addColumn<bool>("recusada");
    QTest::newRow("cada janela recusa pela sua verificação") << false;
    QTest::newRow("o livro caixa recusado pelo que outra instância gravou") << true;
}

void TstRegistros::saidaComUmaJanelaDeCada()
{
    QFETCH(bool, recusada);
    ProgramaTeste t;
    semeia(t);
    Registra_Janelas_Ledger();
    Registra_Janelas_Sector();
    int encerrado = 0;
    Define_Encerramento([&] { ++encerrado; });
    const QList<std::pair<QString, QString>> nomes{
        {QStringLiteral("LivroCaixa"), QStringLiteral("livro caixa")},
        {QStringLiteral("Descricoes"), QStringLiteral("históricos")},
        {QStringLiteral("Departamentos"), QStringLiteral("departamentos")},
        {QStringLiteral("Igrejas"), QStringLiteral("igrejas")},
        {QStringLiteral("TotaisIgrejas"), QStringLiteral("totais das igrejas")},
        {QStringLiteral("Remessas"), QStringLiteral("remessas")},
        {QStringLiteral("Agenda"), QStringLiteral("agenda")},
        {QStringLiteral("Movto_Deptos"), QStringLiteral("movimentos de departamento")},
    };
    {
        PrincipalJanela principal;
        QStringList digitadosNoLivro;
        for (const auto &[nome, caso] : nomes) {
            auto *w = qobject_cast<Kit::JanelaRegistro *>(principal.Abre(nome));
            QVERIFY2(w, qPrintable(nome));
            if (nome == QLatin1String("Descricoes"))
                opcao(*w, "OptDizimos");
            if (auto *m = qobject_cast<Movto_Deptos *>(w)) {
                m->CboDepto->setCurrentIndex(0);
                m->CboDepto_Click();
            }
            const bool refusar = recusada && nome == QLatin1String("LivroCaixa");
            if (refusar) {
                w->lista()->setCurrentRow(0);
                w->edita();
                QVERIFY(w->emEdicao().isValid());
            }
            janelas().value(caso).digita(*w, refusar);
            if (refusar)
                digitadosNoLivro = Campos_Da_Janela(*w);
            else
                estraga(caso, *w);
        }
        if (recusada)
            Executa_SQL(QStringLiteral("UPDATE LivroCaixa SET Valor = 20000")); // another instance corrects it
        const QStringList guardadas = linhasDe(QStringLiteral("LivroCaixa"));
        t.dialogos().asked.clear();
        t.dialogos().answers.clear();
        for (qsizetype i = 0; i < nomes.size(); ++i)
            t.dialogos().answers << Msg::AnsYes << Msg::AnsOk;
        t.dialogos().answers << Msg::AnsYes;
        QCOMPARE(principal.close(), !recusada);
        QCoreApplication::processEvents();
        QStringList perguntas;
        for (const Msg::Request &r : t.dialogos().asked)
            perguntas << r.prompt;
        // each window: its save question, then its check's message (or the refusal's)
        QCOMPARE(perguntas.size(), 2 * nomes.size() + (recusada ? 0 : 1));
        for (qsizetype i = 0; i < nomes.size(); ++i)
            QVERIFY2(perguntas[2 * i].contains(QStringLiteral("Deseja Salvar")), qPrintable(perguntas[2 * i]));
        if (recusada) {
            // the exit stops at the window the refusal kept open, with what was typed
            auto *livro = qobject_cast<Kit::JanelaRegistro *>(principal.Janela_Aberta(QStringLiteral("LivroCaixa")));
            QVERIFY(livro && !livro->fechada());
            QCOMPARE(Campos_Da_Janela(*livro), digitadosNoLivro);
            for (const auto &[nome, caso] : nomes)
                if (nome != QLatin1String("LivroCaixa"))
                    QVERIFY2(!principal.Janela_Aberta(nome), qPrintable(nome));
            QVERIFY(!perguntas.contains(QStringLiteral("Deseja realmente sair do sistema ?")));
            QCOMPARE(encerrado, 0);
        } else {
            for (const auto &[nome, caso] : nomes)
                QVERIFY2(!principal.Janela_Aberta(nome), qPrintable(nome));
            QCOMPARE(perguntas.last(), QStringLiteral("Deseja realmente sair do sistema ?"));
            QCOMPARE(encerrado, 1);
        }
        QCOMPARE(linhasDe(QStringLiteral("LivroCaixa")), guardadas);
    }
    Define_Encerramento({});
}

QTEST_MAIN(TstRegistros)
#include "tst_registros.moc"
