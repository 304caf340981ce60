// Draws the picture of the blank receipt form, recibo.png (the program folder's recibo.orv):
// the upper part of an A4 sheet, 200 x 143 mm from (5, 5) of the page, with the boxes where
// the receipt print puts its texts.
//
//   orv-desenha-recibo [output.png]        (run with QT_QPA_PLATFORM=offscreen)
//
// Coordinates below are millimetres of the page, as the receipt print uses them. Its texts
// are "Courier New" 14 with their top at the given y (caps from y + 0.8 to y + 4.1 mm) and
// 2.963 mm to the character, so a box for a text at y spans y - 1 to y + 6.2.

#include "Folha.h"

#include <QGuiApplication>

namespace {

constexpr double kLargura = 200.0;
constexpr double kAltura = 143.0;
constexpr double kCaractere = 14 * 0.6 * 25.4 / 72; // one character of "Courier New" 14

constexpr double kEsq = 8.0;
constexpr double kDir = 202.0;

// The box of a text printed at (x, y) that is n characters wide, with a little room.
QRectF Campo(double x, double y, int n)
{
    return QRectF(x - 1.5, y - 1.0, n * kCaractere + 3.0, 7.2);
}

void desenha(Folha &f)
{
    const int esq = Qt::AlignLeft | Qt::AlignVCenter;
    const int dir = Qt::AlignRight | Qt::AlignVCenter;
    const int centro = Qt::AlignCenter;
    auto campo = [&](const QRectF &r) { f.caixa(r.left(), r.top(), r.right(), r.bottom(), 0.35); };

    // The frame and the title band.
    f.caixa(kEsq, 8, kDir, 146, 0.6);
    f.caixa(kEsq + 1.2, 9.2, kDir - 1.2, 144.8, 0.2);
    f.caixa(kEsq + 1.2, 9.2, kDir - 1.2, 24, 0.3, kFundo);
    f.rotulo(QRectF(kEsq + 4, 10.5, 150, 8), QStringLiteral("RECIBO"), 20, esq);
    f.rotulo(QRectF(kEsq + 4, 17.5, 150, 5), QStringLiteral("PAGAMENTO AVULSO"), 9, esq, false);
    f.rotulo(QRectF(120, 12, kDir - 5 - 120, 10), QStringLiteral("Tesouraria da Congregação"), 9,
             Qt::AlignRight | Qt::AlignVCenter, false);

    // Number (46), code (108) and total (156) on the line at 44.5. The total of four amounts of
    // up to 12 characters has up to 13 (39.999.999,96): right-aligned in 12 from 156, a wider
    // one grows to the left, so its box holds 13.
    const double y1 = 44.5;
    f.rotulo(QRectF(kEsq + 3, y1 - 1, 42.5 - kEsq - 3, 7.2), QStringLiteral("RECIBO Nº"), 9, dir);
    campo(Campo(46, y1, 6));
    f.rotulo(QRectF(80, y1 - 1, 26, 7.2), QStringLiteral("CÓDIGO"), 9, dir);
    campo(Campo(108, y1, 4));
    f.rotulo(QRectF(126, y1 - 1, 24, 7.2), QStringLiteral("VALOR R$"), 9, dir);
    const QRectF total = Campo(156 - kCaractere, y1, 13);
    f.caixa(total.left(), total.top(), total.right(), total.bottom(), 0.5, kFundo);

    // Payee (25) and CPF (150) at 54.5.
    const double y2 = 54.5;
    f.rotulo(QRectF(kEsq + 3, y2 - 1, 12.5, 7.2), QStringLiteral("Eu,"), 10, esq);
    f.linha(24, y2 + 6.2, 139, y2 + 6.2, 0.3);
    f.rotulo(QRectF(137, y2 - 1, 11, 7.2), QStringLiteral("CPF"), 9, dir);
    campo(QRectF(149, y2 - 1, 48.5, 7.2)); // the CPF is centred in 17 characters from 150

    // The long label and the paying congregation (17) at 67.5.
    f.rotulo(QRectF(kEsq + 3, 61.2, kDir - kEsq - 6, 5),
             QStringLiteral("Recebi a importância supra citada referente ao(s) iten(s) abaixo descrito(s) de"), 8, esq,
             false);
    f.linha(16, 67.5 + 6.2, kDir - 3, 67.5 + 6.2, 0.3);

    // The four items (22) with their amounts (156).
    const double itens[] = {77, 84, 91.5, 99};
    f.rotulo(QRectF(18, 73.8, 100, 3.2), QStringLiteral("DESCRIÇÃO DOS ITENS"), 6, esq);
    f.rotulo(QRectF(154.5, 73.8, 37, 3.2), QStringLiteral("VALOR R$"), 6, Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < 4; ++i) {
        const double y = itens[i];
        f.rotulo(QRectF(kEsq + 2.5, y - 0.5, 9, 6.2), QStringLiteral("%1)").arg(i + 1), 9, dir);
        f.linha(21, y + 6.0, 152, y + 6.0, 0.2, kFino);
        f.linha(154.5, y + 6.0, 194.5, y + 6.0, 0.2, kFino);
    }
    f.linha(153.3, 76, 153.3, 105.5, 0.25);

    // Date: day (68), month (87), year (136) at 117.5.
    const double y3 = 117.5;
    f.rotulo(QRectF(30, y3 - 1, 36, 7.2), QStringLiteral("DATA:"), 9, dir);
    campo(Campo(68, y3, 2));
    f.rotulo(QRectF(75.5, y3 - 1, 10, 7.2), QStringLiteral("de"), 10, centro, false);
    campo(Campo(87, y3, 13));
    f.rotulo(QRectF(126.5, y3 - 1, 8, 7.2), QStringLiteral("de"), 10, centro, false);
    campo(Campo(136, y3, 4));

    // Signature.
    f.linha(40, 136.5, 150, 136.5, 0.3);
    f.rotulo(QRectF(40, 137, 110, 4), QStringLiteral("ASSINATURA DO BENEFICIÁRIO"), 6.5, Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString saida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("recibo.png");
    QImage img(int(kLargura * kPxMm), int(kAltura * kPxMm), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        Folha f(img);
        desenha(f);
    }
    QImage gravada = img.convertToFormat(QImage::Format_Grayscale8);
    gravada.setDotsPerMeterX(int(kPxMm * 1000));
    gravada.setDotsPerMeterY(int(kPxMm * 1000));
    return gravada.save(saida, "PNG") ? 0 : 1;
}
