#pragma once

// The drawing sheet of the blank-form pictures (impresso.png, recibo.png): a painter on an
// image in millimetres of the page, with the form's ink, boxes, lines and labels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace {

constexpr double kPxMm = 8.0;     // 203 dpi
constexpr double kOrigem = 5.0;   // the picture is drawn at (5, 5) of the page

const QColor kTinta(0x30, 0x30, 0x30);
const QColor kFino(0xA8, 0xA8, 0xA8);
const QColor kFundo(0xEE, 0xEE, 0xEE);

class Folha {
public:
    explicit Folha(QImage &img) : p(&img)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(kPxMm, kPxMm);
        p.translate(-kOrigem, -kOrigem);
    }

    void caixa(double x1, double y1, double x2, double y2, double espessura = 0.35, const QColor &fundo = Qt::transparent)
    {
        p.setPen(QPen(kTinta, espessura));
        p.setBrush(fundo);
        p.drawRect(QRectF(x1, y1, x2 - x1, y2 - y1));
    }

    void linha(double x1, double y1, double x2, double y2, double espessura = 0.25, const QColor &cor = kTinta)
    {
        p.setPen(QPen(cor, espessura));
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

    // A label of the form; flags as QPainter's text alignment inside the rectangle.
    void rotulo(const QRectF &r, const QString &texto, double pontos, int flags, bool negrito = true,
                const QColor &cor = kTinta)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(pontos * 25.4 / 72.0); // points to millimetres: the painter works in mm
        f.setBold(negrito);
        f.setStyleStrategy(QFont::PreferAntialias);
        p.setFont(f);
        p.setPen(cor);
        p.drawText(r, flags | Qt::TextDontClip, texto);
    }

    QPainter p;
};

} // namespace
