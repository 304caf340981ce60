// Fifteen years of a large congregation against one month: the cash book, the closing window,
// the export window and a department's movements (the window opened, the department chosen:
// one with the month's movements, and one whose month is new, which brings its latest month's
// balance forward), each opened on a database holding fifteen years of registers (270,000 cash-book entries,
// 360,000 department movements, the sector's month totals, remittances and agenda), against the
// same opened on the same registers holding the working month alone. Both hold the same
// 5,000 tithers and descriptions. The fifteen-year file is built as an older schema version
// built it (no month indexes) and takes them at its first opening, which is timed too.
// Prints a ratio for each window, each of the best of several runs made alternately in this
// one run.

#include "Clock.h"
#include "DialogService.h"
#include "ExpTarvex.h"
#include "Funcoes.h"
#include "ImpLivroCx.h"
#include "LivroCaixa.h"
#include "LocalDatabase.h"
#include "Medida.h"
#include "Movto_Deptos.h"
#include "PrintJob.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kMeses = 180; // April 2011 to March 2026
constexpr int kLancamentos = 1500; // cash-book entries a month
constexpr int kMovimentos = 2000; // department movements a month, over four departments
constexpr int kDeptos = 4;
constexpr int kDizimistas = 5000;
constexpr int kIgrejas = 20;

// Runs statements on the file through a connection of the bench's own.
class Direta {
public:
    explicit Direta(const QString &arquivo)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("preenche"));
        db.setDatabaseName(arquivo);
        if (!db.open())
            qFatal("cannot open %s", qPrintable(arquivo));
    }
    ~Direta() { QSqlDatabase::removeDatabase(QStringLiteral("preenche")); }
    void executa(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("preenche"), false));
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    // One statement run for each row of binds, prepared once.
    void linhas(const QString &sql, const QVector<QVariantList> &binds)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("preenche"), false));
        q.prepare(sql);
        for (const QVariantList &linha : binds) {
            for (int i = 0; i < linha.size(); ++i)
                q.bindValue(i, linha[i]);
            if (!q.exec())
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
    }
};

// The ano and mes of the month that is `antes` months before March 2026.
void mesAntes(int antes, int *ano, int *mes)
{
    const int n = 2026 * 12 + 2 - antes;
    *ano = n / 12;
    *mes = n % 12 + 1;
}

// The database of the program folder with the registers of `meses` months up to March 2026.
void preenche(const QString &arquivo, int meses)
{
    LocalDatabase::createBlank(arquivo);
    Direta d(arquivo);
    if (meses > 1) {
        // as an older schema version left the file: the indexes come with its first opening
        const QStringList indices{QStringLiteral("LivroCaixa_Mes"), QStringLiteral("LancDeptos_Mes"),
                                  QStringLiteral("TotIgrejas_Mes"), QStringLiteral("Remessas_Mes"), QStringLiteral("Agenda_Mes")};
        for (const QString &i : indices)
            d.executa(QStringLiteral("DROP INDEX IF EXISTS %1").arg(i));
        d.executa(QStringLiteral("PRAGMA user_version = 1"));
    }
    d.executa(QStringLiteral("BEGIN"));
    d.executa(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, Conta, "
                             "Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'S', 3, 2026, 'BANCO', '0001', '123', 'A')"));
    QVector<QVariantList> linhas;
    for (int i = 1; i <= 40; ++i)
        linhas.append({i, QStringLiteral("CULTO %1 - OFERTA").arg(i)});
    d.linhas(QStringLiteral("INSERT INTO Ofertas VALUES (?, 12, ?)"), linhas);
    linhas.clear();
    for (int i = 1; i <= 50; ++i)
        linhas.append({100 + i, QStringLiteral("DESPESA %1").arg(i)});
    d.linhas(QStringLiteral("INSERT INTO Saidas VALUES (?, 12, ?)"), linhas);
    linhas.clear();
    for (int i = 1; i <= kDizimistas; ++i)
        linhas.append({i, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("MEMBRO NUMERO %1").arg(i), i % 9 + 1});
    d.linhas(QStringLiteral("INSERT INTO Dizimos VALUES (?, 12, ?, ?, ?)"), linhas);
    for (int i = 1; i <= 9; ++i)
        d.executa(QStringLiteral("INSERT INTO Cargos VALUES (?, ?, ?)"), {i, QStringLiteral("CARGO %1").arg(i), QStringLiteral("C%1").arg(i)});
    for (int i = 1; i <= kDeptos; ++i)
        d.executa(QStringLiteral("INSERT INTO Departamentos VALUES (?, 12, ?)"), {i, QStringLiteral("DEPARTAMENTO %1").arg(i)});
    linhas.clear();
    for (int i = 1; i <= kIgrejas; ++i)
        linhas.append({i, QStringLiteral("CONGREGAÇÃO %1").arg(i), i % 3 + 1});
    d.linhas(QStringLiteral("INSERT INTO Igrejas VALUES (12, ?, ?, ?)"), linhas);

    // The working month, March 2026: its codes the highest, as the latest entered.
    const qint64 base = qint64(meses - 1) * 10000;
    linhas.clear();
    for (int i = 1; i <= kLancamentos; ++i) {
        const int resto = i % 10;
        const QString tipo = resto < 4 ? QStringLiteral("D") : resto < 8 ? QStringLiteral("O") : QStringLiteral("S");
        const QString historico = tipo == QLatin1String("D")
            ? QStringLiteral("MEMBRO NUMERO %1 RI:%2 MB").arg(i % kDizimistas + 1).arg(i % kDizimistas + 1, 8, 10, QLatin1Char('0'))
            : tipo == QLatin1String("O") ? QStringLiteral("CULTO %1 - OFERTA").arg(i % 40 + 1)
                                         : QStringLiteral("DESPESA %1 CT:%2").arg(i % 50 + 1).arg(101 + i % 50);
        linhas.append({base + i, (i * 7) % 31 + 1, tipo, historico, 1000 + (i * 37) % 100000});
    }
    d.linhas(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2026, 3, ?, ?, ?, ?)"), linhas);
    linhas.clear();
    for (int i = 1; i <= kMovimentos; ++i) {
        const bool saida = i % 3 == 0;
        linhas.append({base + i, i % kDeptos + 1, (i * 7) % 31 + 1, saida ? QStringLiteral("S") : QStringLiteral("E"),
                       saida ? QStringLiteral("LANCHE DO ENCONTRO CT:%1").arg(100 + i % 50)
                             : QStringLiteral("CULTO %1 - OFERTA").arg(i % 40 + 1),
                       1000 + (i * 37) % 100000});
    }
    d.linhas(QStringLiteral("INSERT INTO LancDeptos VALUES (?, 12, 2026, 3, ?, ?, ?, ?, ?)"), linhas);
    linhas.clear();
    for (int i = 1; i <= kIgrejas; ++i)
        linhas.append({base + i, i, 100000 + i * 1000, 50000 + i * 500});
    d.linhas(QStringLiteral("INSERT INTO TotIgrejas VALUES (?, 12, ?, 2026, 3, ?, ?, 0, 0, 0, 0)"), linhas);
    d.executa(QStringLiteral("INSERT INTO Remessas VALUES (?, 12, 2026, 3, 10, 150000), (?, 12, 2026, 3, 25, 90000)"),
              {base + 1, base + 2});
    for (int i = 1; i <= 8; ++i)
        d.executa(QStringLiteral("INSERT INTO Agenda VALUES (12, 2026, 3, ?, ?)"), {i * 3, QStringLiteral("CULTO %1").arg(i)});

    // The months before it: copies of the working month under their own dates and codes.
    for (int antes = 1; antes < meses; ++antes) {
        int ano, mes;
        mesAntes(antes, &ano, &mes);
        const qint64 desvio = qint64(antes) * 10000;
        for (const char *tabela : {"LivroCaixa", "LancDeptos", "TotIgrejas", "Remessas"}) {
            const QString campos = QString::fromLatin1(tabela) == QLatin1String("LivroCaixa")
                ? QStringLiteral("CodIg, ?, ?, Dia, Tipo, Historico, Valor")
                : QString::fromLatin1(tabela) == QLatin1String("LancDeptos")
                ? QStringLiteral("CodIg, ?, ?, CodDepto, Dia, Tipo, Historico, Valor")
                : QString::fromLatin1(tabela) == QLatin1String("TotIgrejas")
                ? QStringLiteral("CodIg, CodCongrega, ?, ?, Entradas, Saidas, Aluguel, Agua, Luz, Prebenda")
                : QStringLiteral("CodIg, ?, ?, Dia, Valor");
            d.executa(QStringLiteral("INSERT INTO %1 SELECT Codigo - ?, %2 FROM %1 WHERE Codigo > ?")
                          .arg(QString::fromLatin1(tabela), campos),
                      {desvio, ano, mes, base});
        }
        d.executa(QStringLiteral("INSERT INTO Agenda SELECT CodIg, ?, ?, Dia, Descricao FROM Agenda WHERE rowid <= 8"), {ano, mes});
    }
    // The last department has no movement yet in the working month: its latest month is
    // February 2026, the same 500 movements in both files.
    if (meses > 1)
        d.executa(QStringLiteral("DELETE FROM LancDeptos WHERE CodDepto = ? AND Ano = 2026 AND Mes = 3"), {kDeptos});
    else
        d.executa(QStringLiteral("UPDATE LancDeptos SET Mes = 2 WHERE CodDepto = ?"), {kDeptos});
    d.executa(QStringLiteral("COMMIT"));
}

// Each measurement runs on the database of its own program folder.
struct Pasta {
    QString caminho;
    void usa() const { ProgramFolder::setPath(caminho); }
};

// A window of the month opened as the treasurer opens it: its load step timed, the lines of its
// list counted.
template <class Janela> double abre(const Pasta &p, int *linhas)
{
    p.usa();
    Janela *w = nullptr;
    const double ms = Mede([&] {
        w = new Janela;
        w->carrega();
    });
    *linhas = w->template findChild<QListWidget *>(QStringLiteral("LstLivroCx"))->count();
    delete w;
    return ms;
}

double livroCaixa(const Pasta &p, int *linhas) { return abre<LivroCaixa>(p, linhas); }
double fechamento(const Pasta &p, int *linhas) { return abre<ImpLivroCx>(p, linhas); }
double exportacao(const Pasta &p, int *linhas) { return abre<ExpTarvex>(p, linhas); }

double departamento(const Pasta &p, int *linhas, QString *saldoAnterior)
{
    p.usa();
    Movto_Deptos *w = nullptr;
    const double ms = Mede([&] {
        w = new Movto_Deptos;
        w->carrega();
        w->CboDepto->setCurrentIndex(w->CboDepto->findData(2));
        w->CboDepto_Click();
    });
    *linhas = w->lista()->count();
    *saldoAnterior = w->TxtSaldo->text();
    delete w;
    return ms;
}

// A department's first choice in a new month: its latest month before the working one found,
// that month's totals read and the balance brought forward saved as the month's first line
// (taken away again after the clock stopped).
double mesNovo(const Pasta &p, int *linhas, QString *saldoAnterior)
{
    p.usa();
    Movto_Deptos *w = nullptr;
    const double ms = Mede([&] {
        w = new Movto_Deptos;
        w->carrega();
        w->CboDepto->setCurrentIndex(w->CboDepto->findData(kDeptos));
        w->CboDepto_Click();
    });
    *linhas = w->lista()->count();
    *saldoAnterior = w->TxtSaldo->text();
    delete w;
    Executa_SQL(QStringLiteral("DELETE FROM LancDeptos WHERE CodDepto = ? AND Ano = 2026 AND Mes = 3"), {kDeptos});
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(18, 0)));
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    QTemporaryDir dir;
    const Pasta anos{dir.filePath(QStringLiteral("anos"))}, mes{dir.filePath(QStringLiteral("mes"))};
    for (const Pasta *p : {&anos, &mes}) {
        QDir().mkpath(p->caminho);
        p->usa();
        Grava_Ini_Padrao(Caminho_Ini());
        preenche(Caminho_Banco(), p == &anos ? kMeses : 1);
    }
    anos.usa();
    const double atualizacao = Mede([] { LocalDatabase::open(Caminho_Banco(), false); });
    const qint64 tamanho = QFileInfo(Caminho_Banco()).size();
    Carrega_Parametros();
    {
        const RecordSet n = Abre_Consulta(QStringLiteral("SELECT (SELECT count(*) FROM LivroCaixa) AS L, "
                                                         "(SELECT count(*) FROM LancDeptos) AS D"));
        std::printf("fifteen years: %d months, %lld cash-book entries, %lld department movements, %d tithers, %.1f MB\n",
                    kMeses, n.integer(QStringLiteral("L")), n.integer(QStringLiteral("D")), kDizimistas, tamanho / 1e6);
        std::printf("one month: %d cash-book entries, %d department movements, the same tithers\n", kLancamentos, kMovimentos);
        std::printf("the fifteen-year file's first opening, which adds the month indexes: %.0f ms\n", atualizacao);
    }

    struct Janela_ {
        const char *nome;
        std::function<double(const Pasta &, int *)> abre;
        int linhas;
    };
    QString saldoAnos, saldoMes, anteriorAnos, anteriorMes;
    const Janela_ janelas[] = {
        {"cash book", livroCaixa, kLancamentos},
        {"closing window", fechamento, kLancamentos / 2},
        {"export window", exportacao, kLancamentos},
        {"department's movements", [&](const Pasta &p, int *l) { return departamento(p, l, &p == &anos ? &saldoAnos : &saldoMes); },
         kMovimentos / kDeptos},
        {"department's new month", [&](const Pasta &p, int *l) { return mesNovo(p, l, &p == &anos ? &anteriorAnos : &anteriorMes); },
         1},
    };
    for (const Janela_ &j : janelas) {
        int linhasAnos = 0, linhasMes = 0;
        const Melhores m = Alterna(15, [&] { return j.abre(anos, &linhasAnos); }, [&] { return j.abre(mes, &linhasMes); }, true);
        if (linhasAnos != linhasMes || linhasAnos < j.linhas)
            qFatal("%s: %d lines on fifteen years, %d on one month", j.nome, linhasAnos, linhasMes);
        std::printf("%-24s fifteen years %6.2f ms, one month %6.2f ms (%d lines)\n", j.nome, m.nosso, m.base, linhasAnos);
        Imprime_Razao(j.nome, m.razao(), 1.5);
    }
    std::printf("department's month balance: %s on fifteen years, %s on one month\n", qPrintable(saldoAnos), qPrintable(saldoMes));
    std::printf("balance brought forward into the new month: %s on fifteen years, %s on one month\n", qPrintable(anteriorAnos),
                qPrintable(anteriorMes));
    if (saldoAnos != saldoMes || anteriorAnos != anteriorMes || anteriorAnos.isEmpty())
        qFatal("the two files gave different balances");
    return 0;
}
