#pragma once

// The baseline of the printout benchmarks: the recorded calls of a printout (texts, pictures,
// barcodes, pages) drawn again straight with QPdfWriter, a file for each job.

#include "PrintJob.h"

#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <memory>

// The calls of a printout, recorded.
inline QVector<RecorderBackend::Item> Grava_Impressao(const std::function<void()> &imprime)
{
    auto gravados = std::make_shared<QVector<RecorderBackend::Item>>();
    Printer().setFactory([gravados] {
        auto b = std::make_unique<RecorderBackend>();
        b->items = gravados;
        return b;
    });
    imprime();
    return *gravados;
}

// Draws the items; each job that begins goes into the file that arquivo() names. Barcodes are
// drawn with bars of the given module (millimetres).
inline void Pdf_Direto(const QVector<RecorderBackend::Item> &itens, const std::function<QString()> &arquivo,
                       double moduloBarras = 0)
{
    using Item = RecorderBackend::Item;
    std::unique_ptr<QPdfWriter> w;
    std::unique_ptr<QPainter> p;
    double porMm = 1;
    QImage figura;
    for (const Item &i : itens) {
        switch (i.kind) {
        case Item::Begin:
            w = std::make_unique<QPdfWriter>(arquivo());
            w->setPageSize(QPageSize(QPageSize::A4));
            w->setPageMargins(QMarginsF(0, 0, 0, 0));
            w->setResolution(1200);
            p = std::make_unique<QPainter>(w.get());
            porMm = w->resolution() / 25.4;
            break;
        case Item::NewPage:
            w->newPage();
            break;
        case Item::Image:
            if (figura.isNull())
                figura = QImageReader(i.text).read();
            p->drawImage(QRectF(i.x * porMm, i.y * porMm, i.w * porMm, i.h * porMm), figura);
            break;
        case Item::Text: {
            QFont f(i.font);
            f.setPointSizeF(i.size);
            f.setBold(i.bold);
            p->setFont(f);
            p->drawText(QPointF(i.x * porMm, i.y * porMm + QFontMetricsF(f, w.get()).ascent()), i.text);
            break;
        }
        case Item::Barcode:
            p->setPen(Qt::NoPen);
            p->setBrush(Qt::black);
            for (const QRectF &b : Barras_Code39(i.x, i.y, i.text, i.h, moduloBarras))
                p->drawRect(QRectF(b.x() * porMm, b.y() * porMm, b.width() * porMm, b.height() * porMm));
            p->setPen(Qt::black);
            break;
        case Item::End:
            p->end();
            p.reset();
            w.reset();
            break;
        default:
            break;
        }
    }
}
