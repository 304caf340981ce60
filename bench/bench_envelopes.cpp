// 500 yellow envelopes to PDF, one file per envelope as the print jobs are, against bare
// QPdfWriter drawing the same texts and the same libzint barcodes into as many files. Prints
// the ratio of the two times, each the best of several runs made alternately in this one run.

#include "Clock.h"
#include "DialogService.h"
#include "Envelopes.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "PrintJob.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using Item = RecorderBackend::Item;

constexpr int kEnvelopes = 500;

struct Lista {
    QStringList linhas;
    QVector<bool> marcas;
    ImpressaoEnvelopes::Lista lista()
    {
        return {[this] { return int(linhas.size()); }, [this](int i) { return linhas[i]; },
                [this](int i) { return marcas[i]; }, [this](int i) { marcas[i] = false; }, [] { return true; }};
    }
};

Lista tithers()
{
    Lista l;
    for (int i = 0; i < kEnvelopes; ++i) {
        l.linhas << Linha_Envelope(QStringLiteral("DIZIMISTA NÚMERO %1 %2").arg(i).arg(i % 3 ? "DA SILVA" : "DE OLIVEIRA SANTOS"),
                                   QStringLiteral("%1").arg(20000 + i, 8, 10, QLatin1Char('0')),
                                   i % 2 ? QStringLiteral("MB") : QStringLiteral("PR"));
        l.marcas << true;
    }
    return l;
}

void imprimeEnvelopes()
{
    Lista l = tithers();
    Msg::ScriptedService &d = static_cast<Msg::ScriptedService &>(Msg::service());
    d.inputs = {QStringLiteral("0")}; // one question for the whole run
    ImpressaoEnvelopes r(l.lista(), QStringLiteral("2026"), QStringLiteral("0"), QStringLiteral("0"),
                         QStringLiteral("SETOR 1 / CONGREGAÇÃO CENTRAL"));
    r.Imprime_Envelope_Amarelo();
    if (r.impressos() != kEnvelopes)
        qFatal("printed %d envelopes", r.impressos());
}

double programa(const QString &pasta)
{
    int n = 0;
    Printer().setFactory([&] { return QtPrinterBackend::forPdf(QStringLiteral("%1/p%2.pdf").arg(pasta).arg(n++)); });
    QElapsedTimer t;
    t.start();
    imprimeEnvelopes();
    return t.nsecsElapsed() / 1e6;
}

// The recorded texts and barcodes of every job, each job into a file of its own.
double direto(const QVector<Item> &itens, const QString &pasta)
{
    QElapsedTimer t;
    t.start();
    int n = 0;
    std::unique_ptr<QPdfWriter> w;
    std::unique_ptr<QPainter> p;
    double porMm = 1;
    for (const Item &i : itens) {
        switch (i.kind) {
        case Item::Begin:
            w = std::make_unique<QPdfWriter>(QStringLiteral("%1/d%2.pdf").arg(pasta).arg(n++));
            w->setPageSize(QPageSize(QPageSize::A4));
            w->setPageMargins(QMarginsF(0, 0, 0, 0));
            w->setResolution(1200);
            p = std::make_unique<QPainter>(w.get());
            porMm = w->resolution() / 25.4;
            break;
        case Item::Text: {
            QFont f(i.font);
            f.setPointSizeF(i.size);
            f.setBold(i.bold);
            p->setFont(f);
            p->drawText(QPointF(i.x * porMm, i.y * porMm + QFontMetricsF(f, w.get()).ascent()), i.text);
            break;
        }
        case Item::Barcode: {
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            for (const QRectF &b : Barras_Code39(i.x, i.y, i.text, i.h, kBarrasModulo))
                p->drawRect(QRectF(b.x() * porMm, b.y() * porMm, b.width() * porMm, b.height() * porMm));
            p->setPen(Qt::black);
            break;
        }
        case Item::End:
            p->end();
            p.reset();
            w.reset();
            break;
        default:
            break;
        }
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutes();
    QTemporaryDir dir;
    ProgramFolder::setPath(dir.path());
    Clock::setFixed(QDateTime(QDate(2026, 3, 31), QTime(18, 0)));
    Msg::setService(std::make_shared<Msg::ScriptedService>());
    LocalDatabase::createBlank(ProgramFolder::file(QStringLiteral("OrvLumedra.orv")));
    Grava_Ini_Padrao(Caminho_Ini());
    Executa_SQL(QStringLiteral("INSERT INTO Parametros (Codigo, Razao, Reg_Setor, Congrega, Tipo, Mes, Ano, Banco, Agencia, "
                               "Conta, Situacao) VALUES (12, 'IGREJA', 'SETOR 1', 'CENTRAL', 'C', 3, 2026, 'BANCO DO BRASIL', "
                               "'1234-5', '98765-4', 'A')"));
    Param(1) = QStringLiteral("0012");
    Usuario = QStringLiteral("BENCH");

    // The calls of the run, for the bare replay.
    auto gravados = std::make_shared<QVector<Item>>();
    Printer().setFactory([gravados] {
        auto b = std::make_unique<RecorderBackend>();
        b->items = gravados;
        return b;
    });
    imprimeEnvelopes();
    int trabalhos = 0, barras = 0;
    for (const Item &i : *gravados) {
        trabalhos += i.kind == Item::End;
        barras += i.kind == Item::Barcode;
    }

    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    programa(a); // warm-up: fonts
    direto(*gravados, b);
    double melhorA = 1e18, melhorB = 1e18;
    for (int r = 0; r < 5; ++r) {
        melhorA = std::min(melhorA, programa(a));
        melhorB = std::min(melhorB, direto(*gravados, b));
    }
    std::printf("%d yellow envelopes: %d jobs, %d barcodes, %lld files\n", kEnvelopes, trabalhos, barras,
                qint64(QDir(a).entryList(QDir::Files).size()));
    std::printf("envelopes through the printouts: %.1f ms\n", melhorA);
    std::printf("bare QPdfWriter:                 %.1f ms\n", melhorB);
    std::printf("ratio: %.2f (target: at most 2)\n", melhorA / melhorB);
    return 0;
}
