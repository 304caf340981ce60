// The recorder backend of the tests: every call of a printout kept, with its page, position,
// text and font, so that a test compares printouts exactly.
#include "PrintJob.h"

void RecorderBackend::begin(const QString &documentName)
{
    // Each begin restarts at page 1, so a reused recorder numbers its next document from 1 again.
    m_page = 1;
    Item it{Item::Begin, m_page};
    it.text = documentName;
    items->append(it);
}

void RecorderBackend::newPage()
{
    // The page is counted before recording, so the first NewPage item carries page 2.
    ++m_page;
    items->append({Item::NewPage, m_page});
}

void RecorderBackend::drawText(double x, double y, const QString &text, const QFont &font)
{
    Item it{Item::Text, m_page, x, y};
    it.text = text;
    // Only family, point size and boldness are kept, so fonts that differ otherwise compare equal.
    it.font = font.family();
    it.size = font.pointSizeF();
    it.bold = font.bold();
    items->append(it);
}

void RecorderBackend::drawImage(double x, double y, double w, double h, const QImage &, const QString &source)
{
    Item it{Item::Image, m_page, x, y, w, h};
    it.text = source;
    items->append(it);
}

// The line width is not recorded.
void RecorderBackend::drawLine(double x1, double y1, double x2, double y2, double)
{
    Item it{Item::Line, m_page, x1, y1, x2, y2};
    items->append(it);
}

void RecorderBackend::drawBars(const QVector<QRectF> &bars, const QString &data)
{
    // A null QRectF united with a bar gives that bar, so bars (0,0,1,10) and (3,0,1,10) record
    // (0,0,4,10); an empty list records a null rectangle.
    QRectF todo;
    for (const QRectF &b : bars)
        todo = todo.united(b);
    Item it{Item::Barcode, m_page, todo.x(), todo.y(), todo.width(), todo.height()};
    it.text = data;
    items->append(it);
}

void RecorderBackend::end()
{
    items->append({Item::End, m_page});
}

void RecorderBackend::abort()
{
    items->append({Item::Abort, m_page});
}
