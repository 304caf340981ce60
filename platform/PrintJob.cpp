// The printer object: the job with its offsets and fonts, the session that holds it for one
// document, what every backend shares (text metrics, the bars of a barcode), and the faces of
// the old printouts. The backends have files of their own: PrintRecorder.cpp (the tests'
// recorder) and QtPrinterBackend.cpp (PDF files and the print system's printers).
#include "PrintJob.h"
#include "QtPrinterBackend.h"

#include "OrvError.h"
#include "SafeFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>

#include <zint.h>

namespace {

// Text is measured on an off-screen 1200 dpi image, so widths do not depend on the screen.
// Multiplying by 25.4 / 1200 turns its pixels into millimetres.
constexpr double kMetricDpi = 1200.0;

const QImage &metricDevice()
{
    static const QImage img = [] {
        // Only the image's resolution matters: 1200 / 0.0254 is about 47244 dots per metre.
        QImage i(8, 8, QImage::Format_Mono);
        i.setDotsPerMeterX(int(kMetricDpi / 0.0254));
        i.setDotsPerMeterY(int(kMetricDpi / 0.0254));
        return i;
    }();
    return img;
}

double metricWidth(const QString &text, const QFont &font)
{
    QFontMetricsF fm(font, &metricDevice());
    // An advance of 1200 device pixels is 25.4 mm.
    return fm.horizontalAdvance(text) * 25.4 / kMetricDpi;
}

double metricHeight(const QFont &font)
{
    QFontMetricsF fm(font, &metricDevice());
    return fm.height() * 25.4 / kMetricDpi;
}

} // namespace

// Draws nothing here; a backend that does not override this leaves barcodes out.
void PrintBackend::drawBars(const QVector<QRectF> &bars, const QString &data)
{
    Q_UNUSED(bars);
    Q_UNUSED(data);
}

QVector<QRectF> Barras_Code39(double x, double y, const QString &data, double heightMm, double moduleMm)
{
    const QByteArray bytes = data.toLatin1();
    // Empty data or any character at or above 128 is refused before libzint is called. Each
    // remaining character then converts to exactly one Latin-1 byte.
    bool ascii = !data.isEmpty();
    for (const QChar c : data)
        ascii = ascii && c.unicode() < 128;
    if (!ascii)
        throw OrvError(5, QStringLiteral("Invalid procedure call: barcode of \"%1\"").arg(data));
    zint_symbol *s = ZBarcode_Create();
    if (!s)
        throw OrvError(7, QStringLiteral("Out of memory."));
    // Frees the symbol on every return and every throw that follows its creation.
    struct Libera {
        zint_symbol *s;
        ~Libera() { ZBarcode_Delete(s); }
    } libera{s};
    s->symbology = BARCODE_EXCODE39;
    s->show_hrt = 0;
    s->height = 50;
    s->scale = 1;
    // An error level from libzint, no vector, or a zero width all become error 5 with libzint's
    // own text.
    if (ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                          int(bytes.size()), 0) >= ZINT_ERROR
        || !s->vector || s->width <= 0)
        throw OrvError(5, QStringLiteral("Invalid procedure call: %1").arg(QString::fromLatin1(s->errtxt)));
    // The vector's units: its width spans the symbol's modules (no quiet zones were asked for).
    const double unidade = double(s->vector->width) / double(s->width);
    // Each rectangle's x and width go from vector units to modules to millimetres. With a vector
    // width of 200 over 100 modules, unidade is 2; a bar at x 10, width 2, with moduleMm 0.25
    // lands at x + 1.25 mm, 0.25 mm wide. Every bar starts at y and is heightMm tall.
    QVector<QRectF> barras;
    for (const zint_vector_rect *r = s->vector->rectangles; r; r = r->next)
        barras.append(QRectF(x + r->x / unidade * moduleMm, y, r->width / unidade * moduleMm, heightMm));
    return barras;
}

double PrintBackend::textWidth(const QString &text, const QFont &font)
{
    return metricWidth(text, font);
}

double PrintBackend::textHeight(const QFont &font)
{
    return metricHeight(font);
}

PrintJob::PrintJob() = default;
PrintJob::~PrintJob()
{
    // A document still open when the job is destroyed is aborted, not printed.
    if (m_backend)
        killDoc();
}

void PrintJob::setOffsets(double topMm, double leftMm)
{
    m_top = topMm;
    m_left = leftMm;
}

void PrintJob::setFontName(const QString &name) { m_fontName = name; }
void PrintJob::setFontSize(double points) { m_fontSize = points; }
void PrintJob::setBold(bool bold) { m_bold = bold; }

QFont PrintJob::font() const
{
    QFont f(m_fontName);
    f.setPointSizeF(m_fontSize);
    f.setBold(m_bold);
    return f;
}

void PrintJob::setFactory(Factory factory)
{
    m_factory = std::move(factory);
}

// Any exception aborts the open document and is rethrown, so a failed output never leaves a
// half-built job behind.
template <typename F> void PrintJob::guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        killDoc();
        throw;
    }
}

// Starts the document at the first output. A set factory wins; otherwise the default printer is
// tried, then a PDF in the program folder, with the reason recorded. m_backend is set only after
// begin() succeeds, so a begin that throws leaves started() false.
void PrintJob::ensureStarted()
{
    if (m_backend)
        return;
    std::unique_ptr<PrintBackend> b;
    Fallback fallback = Fallback::None;
    if (m_factory) {
        b = m_factory();
    } else {
        QtPrinterBackend::Default padrao;
        b = QtPrinterBackend::forDefaultPrinter(&padrao);
        if (!b) {
            // The print system answers and has no default printer (or there is no print
            // system): the document goes to a file, and the printout says so.
            b = QtPrinterBackend::forProgramFolderPdf();
            fallback = padrao.anyInstalled ? Fallback::NoDefault : Fallback::NoneInstalled;
        }
    }
    if (!b)
        throw OrvError(482, QStringLiteral("No printer."));
    b->begin(m_documentName);
    m_backend = std::move(b);
    m_fallback = fallback;
    m_page = 1;
}

void PrintJob::print(const QString &text)
{
    guarded([&] {
        ensureStarted();
        const QFont f = font();
        // Text goes at the current position plus the offsets. The position then returns to x 0 and
        // moves down one line height of the font, as the backend measures it.
        m_backend->drawText(m_x + m_left, m_y + m_top, text, f);
        m_x = 0;
        m_y += m_backend->textHeight(f);
    });
}

void PrintJob::paintPicture(const QString &file, double x, double y, double w, double h)
{
    guarded([&] {
        const QFileInfo info(file);
        if (!info.exists())
            throw OrvError(53, QStringLiteral("File not found: %1").arg(file));
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        // The cached image is reused only when the absolute path, size and modification time all
        // match. It is cleared before reading, so a failed read leaves no stale picture.
        if (m_picture.image.isNull() || m_picture.file != info.absoluteFilePath() || m_picture.size != info.size()
            || m_picture.modified != modified) {
            m_picture = {};
            // the bytes of a regular file only: a named pipe of the name would hold the printout
            // for ever
            QBuffer bytes;
            bytes.setData(SafeFile::read(file));
            QImageReader reader(&bytes);
            reader.setDecideFormatFromContent(true);
            const QImage image = reader.read();
            if (image.isNull())
                throw OrvError(481, QStringLiteral("Invalid picture: %1").arg(file));
            m_picture = {info.absoluteFilePath(), info.size(), modified, image};
        }
        // The picture is read and checked before the document starts, so an unreadable file opens
        // no job.
        ensureStarted();
        m_backend->drawImage(x + m_left, y + m_top, w, h, m_picture.image, file);
    });
}

void PrintJob::line(double x1, double y1, double x2, double y2, double widthMm)
{
    guarded([&] {
        ensureStarted();
        m_backend->drawLine(x1 + m_left, y1 + m_top, x2 + m_left, y2 + m_top, widthMm);
    });
}

void PrintJob::barcode39(double x, double y, const QString &data, double heightMm, double moduleMm)
{
    guarded([&] {
        // Offsets are added here, not by the backend. Bad data throws before the document starts.
        const QVector<QRectF> barras = Barras_Code39(x + m_left, y + m_top, data, heightMm, moduleMm);
        ensureStarted();
        m_backend->drawBars(barras, data);
    });
}

void PrintJob::newPage()
{
    guarded([&] {
        // A new page resets the position to the top left and counts the page.
        ensureStarted();
        m_backend->newPage();
        ++m_page;
        m_x = 0;
        m_y = 0;
    });
}

void PrintJob::endDoc()
{
    if (!m_backend)
        return;
    // The backend is taken out first, so the job counts as not started even if end() throws.
    // lastFile and lastFallback are set only after end() succeeds.
    std::unique_ptr<PrintBackend> b = std::move(m_backend);
    m_page = 0;
    m_x = m_y = 0;
    m_lastFile.clear();
    m_lastFallback = Fallback::None;
    b->end();
    m_lastFile = b->outputFile();
    m_lastFallback = m_fallback;
}

void PrintJob::killDoc()
{
    if (!m_backend)
        return;
    std::unique_ptr<PrintBackend> b = std::move(m_backend);
    m_page = 0;
    m_x = m_y = 0;
    // Failures of abort() are swallowed: killDoc runs from destructors and catch blocks, where a
    // new exception must not escape.
    try {
        b->abort();
    } catch (...) {
    }
}

double PrintJob::textWidth(const QString &text)
{
    // Measuring before the first output uses the metric device and does not start a document.
    return m_backend ? m_backend->textWidth(text, font()) : metricWidth(text, font());
}

double PrintJob::textHeight()
{
    return m_backend ? m_backend->textHeight(font()) : metricHeight(font());
}

PrintSession::PrintSession(PrintJob &job, const QString &documentName) : m_job(job)
{
    // A held job is refused before anything about it changes.
    if (m_job.m_inUse)
        throw Busy{};
    m_job.killDoc(); // nothing of an earlier job goes into this one
    m_job.m_inUse = true;
    m_job.m_documentName = documentName;
}

PrintSession::~PrintSession()
{
    // An unfinished session aborts its document, and the job is released either way.
    if (!m_finished)
        m_job.killDoc();
    m_job.m_inUse = false;
    m_job.m_documentName.clear();
}

void PrintSession::finish()
{
    m_job.endDoc();
    m_finished = true;
}

PrintJob &Printer()
{
    // One job, created on the first call and shared by every later caller.
    static PrintJob job;
    return job;
}

// QFont::insertSubstitution makes each listed face fall back to the installed one. "Courier",
// "Arial" and "Times New Roman" are mapped too.
void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}
