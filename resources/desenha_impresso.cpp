// Draws the picture of the blank closing form, impresso.png (the program folder's
// impresso.orv): the A4 area that the closings cover, 200 x 280 mm from (5, 5) of the page,
// with the boxes and columns where the closing print puts its texts.
//
//   orv-desenha-impresso [output.png]        (run with QT_QPA_PLATFORM=offscreen)
//
// Coordinates below are millimetres of the page, as the print engine uses them; the text
// positions of the engine are the top of a "Courier New" 12 text (caps from y + 0.7 to
// y + 3.5 mm), so a box for a text at y spans y - 0.6 to y + 5.4.

#include "Folha.h"

#include <QGuiApplication>

namespace {

constexpr double kLargura = 200.0;
constexpr double kAltura = 280.0;

constexpr double kEsq = 9.0;      // left and right borders of the form
constexpr double kDir = 204.0;
// Body columns: day "00" at 12, description (48 columns) at 24, income at 144 and expense
// at 172, each right-aligned in 12 columns of 2.54 mm. An entry's amount has at most ten
// characters, so it starts right of its column's rule; the first line position (a section
// title on the first page, the carried-forward totals on the others, which may be wider) has
// no column rules at all.
constexpr double kColHist = 22.0;
constexpr double kColEnt = 147.5;
constexpr double kColSai = 175.8;
constexpr double kPrimeira = 48.0;
constexpr double kPasso = 5.94;
constexpr int kLinhas = 29;
// The closing boxes hold an amount of up to 14 characters right-aligned in 12 from 144 (income)
// or 172 (expense): a sum wider than 12 grows to the left.
constexpr double kCaracter = 2.54;
constexpr double kCaixaEnt = 144.0 - 2 * kCaracter - 0.92;  // 138.0
constexpr double kCaixaSai = 172.0 - 2 * kCaracter - 0.92;  // 166.0

void desenha(Folha &f)
{
    // Title band and control number (value at 171, 14 in 10 points). The department closing
    // prints its department line at (10, 18), between the title band and the header box.
    f.rotulo(QRectF(kEsq, 6.5, 150, 6.5), QStringLiteral("LIVRO CAIXA"), 15, Qt::AlignLeft | Qt::AlignVCenter);
    f.rotulo(QRectF(kEsq, 12.5, 150, 4.5), QStringLiteral("FECHAMENTO MENSAL DA TESOURARIA DA CONGREGAÇÃO"), 8,
             Qt::AlignLeft | Qt::AlignVCenter, false);
    f.caixa(166, 8, kDir, 19.2, 0.35);
    f.rotulo(QRectF(166, 8.4, kDir - 166, 2.8), QStringLiteral("Nº DE CONTROLE"), 5.5, Qt::AlignHCenter | Qt::AlignTop);

    // Header: sector (25, 25), code and congregation (130, 25); month (25, 32), year (115, 32;
    // 112 in the department closing) and page (180, 32). A 12-point line at y takes y to y + 4.8,
    // so the box opens below the department line.
    const double h1 = 23.4, h2 = 30.9, h3 = 38.0;
    f.caixa(kEsq, h1, kDir, h3, 0.45);
    f.linha(kEsq, h2, kDir, h2);
    f.linha(108, h1, 108, h2);
    f.linha(98, h2, 98, h3);
    f.linha(160, h2, 160, h3);
    // Labels on the caps of the values beside them (caps from y + 0.7 to y + 3.5).
    const int dir = Qt::AlignRight | Qt::AlignVCenter;
    auto campo = [&](double x1, double x2, double y, const char *texto) {
        f.rotulo(QRectF(x1, y + 0.7, x2 - x1, 2.8), QString::fromUtf8(texto), 6.5, dir);
    };
    campo(kEsq, 24, 25, "SETOR");
    campo(108, 129, 25, "IGREJA");
    campo(kEsq, 24, 32, "MÊS");
    campo(98, 111, 32, "ANO");
    campo(160, 179, 32, "PÁGINA");

    // Body: column heads, the columns and one light rule per line position.
    const double c1 = 40.2, c2 = 46.4;
    const double fimCorpo = kPrimeira - 0.9 + kLinhas * kPasso; // 219.36
    f.caixa(kEsq, c1, kDir, c2, 0.45, kFundo);
    const int centro = Qt::AlignCenter;
    f.rotulo(QRectF(kEsq, c1, kColHist - kEsq, c2 - c1), QStringLiteral("DIA"), 7, centro);
    f.rotulo(QRectF(kColHist, c1, kColEnt - kColHist, c2 - c1), QStringLiteral("HISTÓRICO"), 7, centro);
    f.rotulo(QRectF(kColEnt, c1, kColSai - kColEnt, c2 - c1), QStringLiteral("ENTRADAS R$"), 7, centro);
    f.rotulo(QRectF(kColSai, c1, kDir - kColSai, c2 - c1), QStringLiteral("SAÍDAS R$"), 7, centro);
    for (int i = 1; i < kLinhas; ++i) {
        const double y = kPrimeira - 0.9 + i * kPasso;
        f.linha(kEsq, y, kDir, y, 0.15, kFino);
    }
    f.caixa(kEsq, c2, kDir, fimCorpo, 0.45);
    const double segunda = kPrimeira - 0.9 + kPasso; // where the second line position begins
    for (double x : {kColHist, kColEnt, kColSai})
        f.linha(x, segunda, x, fimCorpo, 0.25);

    // Closing boxes, 6 mm apart from 220: income (144), expense (172), 60 % of the base
    // (172), remittances (172), previous balance (144), final balance (144).
    struct Quadro {
        const char *texto;
        bool saida; // the expense column, else the income column
    };
    const Quadro quadros[] = {
        {"TOTAL DAS ENTRADAS", false},
        {"TOTAL DAS SAÍDAS", true},
        {"REMESSA DEVIDA (60% DA BASE DE REMESSA)", true},
        {"REMESSAS ENVIADAS À SEDE NO MÊS", true},
        {"SALDO DO MÊS ANTERIOR", false},
        {"SALDO FINAL DO MÊS", false},
    };
    const double q0 = 219.4;
    for (int i = 0; i < 6; ++i) {
        const double y1 = q0 + i * 6.0, y2 = y1 + 6.0;
        const double x1 = quadros[i].saida ? kCaixaSai : kCaixaEnt;
        const double x2 = quadros[i].saida ? kDir : kColSai;
        f.caixa(x1, y1, x2, y2, 0.4);
        f.rotulo(QRectF(60, y1, kCaixaEnt - 2.5 - 60, 6.0), QString::fromUtf8(quadros[i].texto), 7,
                 Qt::AlignRight | Qt::AlignVCenter);
        f.linha(kCaixaEnt - 2.0, y1 + 3.0, x1, y1 + 3.0, 0.15, kFino);
    }
    f.linha(kEsq, q0, kDir, q0, 0.45);
    f.rotulo(QRectF(kEsq + 1, q0 + 1, 48, 5), QStringLiteral("RESUMO DO MÊS"), 8, Qt::AlignLeft | Qt::AlignVCenter);

    // Date of the closing: day at 14, month at 32, year at 48 (y 264).
    const double d1 = 262.6, d2 = 269.4;
    f.rotulo(QRectF(kEsq, 258.2, 60, 4), QStringLiteral("DATA DO FECHAMENTO"), 6.5, Qt::AlignLeft | Qt::AlignVCenter);
    f.caixa(12, d1, 21.5, d2, 0.4);
    f.caixa(30, d1, 39.5, d2, 0.4);
    f.caixa(46, d1, 60.5, d2, 0.4);
    f.rotulo(QRectF(21.5, d1, 8.5, d2 - d1), QStringLiteral("/"), 12, centro, false);
    f.rotulo(QRectF(39.5, d1, 6.5, d2 - d1), QStringLiteral("/"), 12, centro, false);

    // Signatures.
    f.linha(74, 268.5, 134, 268.5, 0.3);
    f.linha(142, 268.5, 202, 268.5, 0.3);
    f.rotulo(QRectF(74, 269, 60, 4), QStringLiteral("TESOUREIRO(A)"), 6.5, Qt::AlignHCenter | Qt::AlignTop);
    f.rotulo(QRectF(142, 269, 60, 4), QStringLiteral("PASTOR / DIRIGENTE"), 6.5, Qt::AlignHCenter | Qt::AlignTop);

}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString saida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("impresso.png");
    QImage img(int(kLargura * kPxMm), int(kAltura * kPxMm), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        Folha f(img);
        desenha(f);
    }
    const QImage cinza = img.convertToFormat(QImage::Format_Grayscale8);
    QImage gravada = cinza;
    gravada.setDotsPerMeterX(int(kPxMm * 1000));
    gravada.setDotsPerMeterY(int(kPxMm * 1000));
    return gravada.save(saida, "PNG") ? 0 : 1;
}
