// Sends a month of 2,000 entries (1,000 of them expenses) to a MariaDB server of its own and
// compares, in one run, the sending time with the time the mariadb client takes to run the
// same 2,000 single-row INSERT statements in one transaction from a file. It also counts the
// statements the server received for the send (its Questions status before and after).
#include "Central.h"
#include "Clock.h"
#include "ExpTarvex.h"
#include "Exportacao.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "MariaDbServer.h"
#include "Medida.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

namespace {

// Runs SHOW GLOBAL STATUS as root and takes the text after the first tab of its output as the
// count, so the second column of the tab-separated row becomes a number; if that text does not
// parse, toLongLong gives 0.
qint64 questions(MariaDbServer &s)
{
    QString out;
    s.root(QStringLiteral("SHOW GLOBAL STATUS LIKE 'Questions';"), &out);
    return out.section(QLatin1Char('\t'), 1).trimmed().toLongLong();
}

// Turns one value into a SQL literal for the INSERT file: null becomes NULL, Int and LongLong go
// bare, dates and times are quoted as yyyy-MM-dd, HH:mm:ss or both, and anything else is quoted as
// text.
QString literal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toString();
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(v.toDate().toString(Qt::ISODate));
    case QMetaType::QTime:
        return QStringLiteral("'%1'").arg(v.toTime().toString(QStringLiteral("HH:mm:ss")));
    case QMetaType::QDateTime:
        return QStringLiteral("'%1'").arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default: {
        QString t = v.toString();
        // Backslashes are doubled before quotes are escaped, or the backslash added before each
        // quote would be doubled too; a\b'c becomes 'a\\b\'c'.
        t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        t.replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MariaDbServer server;
    QString erro;
    if (!server.start(&erro)) {
        std::fprintf(stderr, "MariaDB: %s\n", qPrintable(erro));
        return 1;
    }
    ProgramaTeste programa(true, QDateTime(QDate(2024, 4, 2), QTime(14, 5, 9)));
    server.useAsHostA();
    Define_Tem_Internet([] { return true; });
    Define_Pausas(false);
    programa.gravaParametros(12, QStringLiteral("C"), 3, 2024);
    Param(1) = QStringLiteral("0012");
    Param(9) = QStringLiteral("3");
    Param(10) = QStringLiteral("2024");
    Param(11) = QStringLiteral("127.0.0.1");
    Usuario = QStringLiteral("MARIA");
    // One root script fills the server's reference tables: a version row, two congregations, one
    // cash box and 20 accounts, codes 500 to 519 with numbers 4100 to 4119, which the expense
    // histories name.
    QString sql = QStringLiteral("INSERT INTO tblversao (versao) VALUES ('%1'); "
                                 "INSERT INTO tblcongregacoes VALUES (12, 'VILA NOVA', 7), (13, 'SEDE', 7); "
                                 "INSERT INTO tblcaixas VALUES (15, 'CAIXA SETOR 7 INT', 13);")
                      .arg(Versao_Programa());
    for (int c = 0; c < 20; ++c)
        sql += QStringLiteral("INSERT INTO tblcontas VALUES (%1, '%2', 'CONTA %1', 'D');").arg(500 + c).arg(4100 + c);
    server.root(sql);

    // the month: 500 offerings, 500 tithes, 1,000 expenses over 20 accounts
    Abre_Banco(false);
    {
        // One transaction holds the 2,000 local inserts, so they commit together rather than one
        // by one.
        Transaction t(*DbLocal);
        for (int i = 0; i < 2000; ++i) {
            QString tipo, historico;
            if (i < 500) {
                tipo = QStringLiteral("O");
                historico = QStringLiteral("DOMINGO - CULTO DA FAMÍLIA");
            } else if (i < 1000) {
                tipo = QStringLiteral("D");
                historico = QStringLiteral("MEMBRO NÚMERO %1 RI:%2 MB").arg(i).arg(i, 8, 10, QLatin1Char('0'));
            } else {
                tipo = QStringLiteral("S");
                historico = QStringLiteral("DESPESA %1 CT:%2").arg(i).arg(500 + i % 20);
            }
            DbLocal->execute(QStringLiteral("INSERT INTO LivroCaixa VALUES (?, 12, 2024, 3, ?, ?, ?, ?)"),
                             {i + 1, 1 + i % 28, tipo, historico, 1000 + i});
        }
        t.commit();
    }
    Fecha_Banco();

    ExpTarvex w;
    w.carrega();
    w.Validado = true;
    // With ORV_DIARIO set, the server logs every statement to a table, and after the send they are
    // grouped by type and first 60 characters and printed by count.
    const bool diario = qEnvironmentVariableIsSet("ORV_DIARIO");
    if (diario)
        server.root(QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1;"));
    const qint64 q0 = questions(server);
    bool ok = false;
    const double envio = Mede([&] { ok = w.Envia_Dados_Tarvex(QStringLiteral("tbllanc")); });
    const qint64 q1 = questions(server);
    // Each status query is itself counted in Questions, so two readings in a row show what one
    // reading adds; with q0 = 100, q1 = 2150 and a next reading of 2151, vazio is 1 and enviados
    // is 2049.
    const qint64 vazio = questions(server) - q1; // what one status query itself adds
    if (!ok) {
        std::fprintf(stderr, "the send failed\n");
        return 1;
    }
    const qint64 enviados = q1 - q0 - vazio;
    if (diario) {
        QString out;
        server.root(QStringLiteral("SET GLOBAL general_log = 0; SELECT command_type, LEFT(argument, 60), COUNT(*) FROM "
                                   "mysql.general_log GROUP BY 1, 2 ORDER BY 3 DESC;"),
                    &out);
        std::printf("%s\n", qPrintable(out));
    }

    // the same rows as plain INSERT statements in one transaction, through the mariadb client
    const QString arquivo = programa.arquivo(QStringLiteral("insercoes.sql"));
    {
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        QTextStream out(&f);
        out << "START TRANSACTION;\n";
        ContextoEnvio ctx{7, 12, 3, 2024, 15};
        // The list the window loaded is read back line by line, one INSERT per line: lines
        // starting with D use the tithe column list, lines starting with D or O take the entry
        // amount, every other line the exit amount.
        for (int i = 0; i < w.LstLivroCx->count(); ++i) {
            const QString linha = w.LstLivroCx->item(i)->text();
            const bool dizimo = linha.startsWith(QLatin1Char('D'));
            const LinhaLida l = Le_Linha(linha); // the bench's amounts fit their columns
            const QVariantList v = Valores_Tbllanc(linha, dizimo || linha.startsWith(QLatin1Char('O')) ? l.valorEntrada()
                                                                                                      : l.valorSaida(),
                                                   i + 1, ctx, 4100, Clock::now());
            QStringList lits;
            for (const QVariant &x : v)
                lits << literal(x);
            out << "INSERT INTO tbllanc (" << Colunas_Tbllanc(dizimo).join(QLatin1Char(',')) << ") VALUES ("
                << lits.join(QLatin1Char(',')) << ");\n";
        }
        out << "COMMIT;\n";
    }
    // The table the send filled is emptied, so the client's 2,000 inserts go into it empty.
    server.root(QStringLiteral("DELETE FROM tbllanc;"));
    QProcess cliente;
    // The file is the client's standard input, and the timed block covers starting the process and
    // waiting for it (up to 600,000 ms), so the client's own start-up counts in the base time.
    cliente.setStandardInputFile(arquivo);
    const double base = Mede([&] {
        cliente.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                                                  QStringLiteral("-P%1").arg(server.port()), QStringLiteral("-u%1").arg(server.user()),
                                                  QStringLiteral("-p%1").arg(server.password()), server.database()});
        cliente.waitForFinished(600000);
    });
    // A non-zero exit code ends the bench with the client's error output rather than printing a
    // time for a failed load.
    if (cliente.exitCode() != 0) {
        std::fprintf(stderr, "mariadb: %s\n", cliente.readAllStandardError().constData());
        return 1;
    }
    std::printf("send of 2000 entries: %.1f ms; mariadb client, 2000 INSERTs in one transaction: %.1f ms\n", envio, base);
    Imprime_Razao("send / client", envio / base, 2);
    // The limit is printed as text beside the count; nothing here compares them.
    std::printf("statements counted by the server for the send: %lld (limit: 2000 entries + account look-ups + 30)\n",
                (long long)enviados);
    return 0;
}
