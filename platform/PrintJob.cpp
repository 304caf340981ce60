// The printer object: the job with its offsets and fonts, the session that holds it for one
// document, and its two backends (the recorder of the tests and Qt's printer for PDF files and
// installed printers).
#include "PrintJob.h"

#include "Clock.h"
#include "FileError.h"
#include "OrvError.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "TempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <cups/cups.h>
#include <zint.h>

#include <cerrno>
#include <new>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr double kMetricDpi = 1200.0;

const QImage &metricDevice()
{
    static const QImage img = [] {
        QImage i(8, 8, QImage::Format_Mono);
        i.setDotsPerMeterX(int(kMetricDpi / 0.0254));
        i.setDotsPerMeterY(int(kMetricDpi / 0.0254));
        return i;
    }();
    return img;
}

// The PDF printer: each job becomes a file in the program folder.
QString pdfJobPath()
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = ProgramFolder::file(QStringLiteral("Impressao-%1.pdf").arg(stamp));
    for (int n = 2; QFile::exists(path); ++n)
        path = ProgramFolder::file(QStringLiteral("Impressao-%1-%2.pdf").arg(stamp).arg(n));
    return path;
}

} // namespace

namespace {

double metricWidth(const QString &text, const QFont &font)
{
    QFontMetricsF fm(font, &metricDevice());
    return fm.horizontalAdvance(text) * 25.4 / kMetricDpi;
}

double metricHeight(const QFont &font)
{
    QFontMetricsF fm(font, &metricDevice());
    return fm.height() * 25.4 / kMetricDpi;
}

} // namespace

void PrintBackend::drawBars(const QVector<QRectF> &bars, const QString &data)
{
    Q_UNUSED(bars);
    Q_UNUSED(data);
}

QVector<QRectF> Barras_Code39(double x, double y, const QString &data, double heightMm, double moduleMm)
{
    const QByteArray bytes = data.toLatin1();
    bool ascii = !data.isEmpty();
    for (const QChar c : data)
        ascii = ascii && c.unicode() < 128;
    if (!ascii)
        throw OrvError(5, QStringLiteral("Invalid procedure call: barcode of \"%1\"").arg(data));
    zint_symbol *s = ZBarcode_Create();
    if (!s)
        throw OrvError(7, QStringLiteral("Out of memory."));
    struct Libera {
        zint_symbol *s;
        ~Libera() { ZBarcode_Delete(s); }
    } libera{s};
    s->symbology = BARCODE_EXCODE39;
    s->show_hrt = 0;
    s->height = 50;
    s->scale = 1;
    if (ZBarcode_Encode_and_Buffer_Vector(s, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                          int(bytes.size()), 0) >= ZINT_ERROR
        || !s->vector || s->width <= 0)
        throw OrvError(5, QStringLiteral("Invalid procedure call: %1").arg(QString::fromLatin1(s->errtxt)));
    // The vector's units: its width spans the symbol's modules (no quiet zones were asked for).
    const double unidade = double(s->vector->width) / double(s->width);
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

template <typename F> void PrintJob::guarded(F &&f)
{
    try {
        f();
    } catch (...) {
        killDoc();
        throw;
    }
}

void PrintJob::ensureStarted()
{
    if (m_backend)
        return;
    std::unique_ptr<PrintBackend> b;
    Fallback fallback = Fallback::None;
    if (m_factory) {
        b = m_factory();
    } else if (const QtPrinterBackend::Default padrao = QtPrinterBackend::defaultPrinter(); !padrao.name.isEmpty()) {
        b = QtPrinterBackend::forPrinter(padrao.name);
    } else {
        // The print system answers and has no default printer: the document goes to a file,
        // and the printout says so.
        b = QtPrinterBackend::forProgramFolderPdf();
        fallback = padrao.anyInstalled ? Fallback::NoDefault : Fallback::NoneInstalled;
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
        if (m_picture.image.isNull() || m_picture.file != info.absoluteFilePath() || m_picture.size != info.size()
            || m_picture.modified != modified) {
            m_picture = {};
            QImageReader reader(file);
            reader.setDecideFormatFromContent(true);
            const QImage image = reader.read();
            if (image.isNull())
                throw OrvError(481, QStringLiteral("Invalid picture: %1").arg(file));
            m_picture = {info.absoluteFilePath(), info.size(), modified, image};
        }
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
        const QVector<QRectF> barras = Barras_Code39(x + m_left, y + m_top, data, heightMm, moduleMm);
        ensureStarted();
        m_backend->drawBars(barras, data);
    });
}

void PrintJob::newPage()
{
    guarded([&] {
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
    try {
        b->abort();
    } catch (...) {
    }
}

double PrintJob::textWidth(const QString &text)
{
    return m_backend ? m_backend->textWidth(text, font()) : metricWidth(text, font());
}

double PrintJob::textHeight()
{
    return m_backend ? m_backend->textHeight(font()) : metricHeight(font());
}

PrintSession::PrintSession(PrintJob &job, const QString &documentName) : m_job(job)
{
    if (m_job.m_inUse)
        throw Busy{};
    m_job.killDoc(); // nothing of an earlier job goes into this one
    m_job.m_inUse = true;
    m_job.m_documentName = documentName;
}

PrintSession::~PrintSession()
{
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
    static PrintJob job;
    return job;
}

// ---- recorder

void RecorderBackend::begin(const QString &documentName)
{
    m_page = 1;
    Item it{Item::Begin, m_page};
    it.text = documentName;
    items->append(it);
}

void RecorderBackend::newPage()
{
    ++m_page;
    items->append({Item::NewPage, m_page});
}

void RecorderBackend::drawText(double x, double y, const QString &text, const QFont &font)
{
    Item it{Item::Text, m_page, x, y};
    it.text = text;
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

void RecorderBackend::drawLine(double x1, double y1, double x2, double y2, double)
{
    Item it{Item::Line, m_page, x1, y1, x2, y2};
    items->append(it);
}

void RecorderBackend::drawBars(const QVector<QRectF> &bars, const QString &data)
{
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

// ---- Qt printer

namespace {

// How long the scheduler is given to take a connection before it counts as not answering.
constexpr int kEsperaEscalonadorMs = 10000;

// The print system's answer when it does not answer: neither a missing printer nor a missing
// default, and nothing goes anywhere else.
OrvError semResposta()
{
    return OrvError(484, QStringLiteral("CUPS: the scheduler does not answer"),
                    QStringLiteral("O sistema de impressão não responde: o serviço CUPS está parado ou inacessível. "
                                   "Nada foi impresso."));
}

// A connection of our own to the print system's scheduler, opened before anything is asked of
// it: libcups reports a scheduler it cannot reach as a missing printer (or a missing default),
// so a connection that cannot be opened is said as it is (484).
class Escalonador {
public:
    Escalonador() : Escalonador(std::nothrow)
    {
        if (!http)
            throw semResposta();
    }
    // A null connection when the scheduler does not answer.
    explicit Escalonador(std::nothrow_t)
        : http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kEsperaEscalonadorMs,
                            nullptr))
    {
    }
    ~Escalonador() { httpClose(http); }
    Escalonador(const Escalonador &) = delete;
    Escalonador &operator=(const Escalonador &) = delete;

    http_t *const http;
};

// An installed printer as the print system knows it, looked up by the name it lists
// ("name" or "name/instance"); null when there is no such printer.
struct Destino {
    Destino(http_t *http, const QString &nome)
    {
        const QByteArray todo = nome.toUtf8();
        const qsizetype barra = todo.indexOf('/');
        fila = barra < 0 ? todo : todo.left(barra);
        const QByteArray instancia = barra < 0 ? QByteArray() : todo.mid(barra + 1);
        dest = cupsGetNamedDest(http, fila.constData(), instancia.isEmpty() ? nullptr : instancia.constData());
    }
    ~Destino()
    {
        if (dest)
            cupsFreeDests(1, dest);
    }
    Destino(const Destino &) = delete;
    Destino &operator=(const Destino &) = delete;

    QByteArray fila; // the queue: the name without its instance
    cups_dest_t *dest = nullptr;
};

// The print system's English text, for the error's own description (never shown).
QString textoCups()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// The scheduler stopped answering in the middle of a request.
bool caiu(ipp_status_t erro)
{
    return erro == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || erro == IPP_STATUS_ERROR_INTERNAL;
}

// What the print system's refusal means to the treasurer.
QString causaCups(ipp_status_t erro)
{
    switch (erro) {
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("este usuário não tem permissão para imprimir nesta impressora");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("a impressora não aceita documentos PDF");
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
        return QStringLiteral("o documento é grande demais para o sistema de impressão");
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("o sistema de impressão está ocupado; tente mais tarde");
    default:
        return QStringLiteral("código de recusa %1").arg(int(erro));
    }
}

// The printer is not there (the scheduler answered), or the scheduler stopped answering.
OrvError semImpressora(const QString &nome)
{
    if (caiu(cupsLastError()))
        return semResposta();
    return OrvError(482, QStringLiteral("CUPS: no printer %1: %2").arg(nome, textoCups()),
                    QStringLiteral("A impressora %1 não está mais instalada neste computador.").arg(nome));
}

// A write of the document failed (Qt's PDF writer does not say why): a full disk when the disk
// has no room left, a failed write otherwise. The file is named by the name it was to have.
FileFailure gravacaoFalhou(const QString &arquivo, const QString &nome)
{
    const int e = QStorageInfo(QFileInfo(arquivo).absolutePath()).bytesAvailable() <= 0 ? ENOSPC : EIO;
    return FileFailure(e, QStringLiteral("Não foi possível gravar o arquivo"), nome, FileError::MissingFolder);
}

// Qt's PDF writer goes on silently when a write fails: a document is whole only when it ends
// with its trailer. One cut short fails with its cause (a full disk, or a failed write).
void confereDocumento(const QString &arquivo, const QString &nome)
{
    QFile f(arquivo);
    if (f.open(QIODevice::ReadOnly) && f.size() > 16 && f.seek(f.size() - 16) && f.readAll().contains("%%EOF"))
        return;
    throw gravacaoFalhou(arquivo, nome);
}

} // namespace

struct QtPrinterBackend::Impl {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    QString finalPath; // PDF only
    std::unique_ptr<TempFile> part; // the PDF as it is drawn, under a hidden name
    bool written = false;
    QString queue; // a printer: its name, its queue, and the folder its document is drawn in
    QByteArray fila;
    std::unique_ptr<QTemporaryDir> spool;
    QString documentName;
    double dotsPerMm = 1;
};

QtPrinterBackend::QtPrinterBackend() : d(std::make_unique<Impl>()) {}

QtPrinterBackend::~QtPrinterBackend()
{
    if (d->painter.isActive())
        abort();
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forPrinter(const QString &printerName)
{
    std::unique_ptr<QtPrinterBackend> b(new QtPrinterBackend);
    b->d->queue = printerName;
    b->d->printer.setOutputFormat(QPrinter::PdfFormat);
    b->d->printer.setCreator(QStringLiteral("OrvLumedra"));
    return b;
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forPdf(const QString &pdfPath)
{
    std::unique_ptr<QtPrinterBackend> b(new QtPrinterBackend);
    b->d->finalPath = pdfPath;
    b->d->printer.setOutputFormat(QPrinter::PdfFormat);
    b->d->printer.setCreator(QStringLiteral("OrvLumedra"));
    return b;
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forProgramFolderPdf()
{
    TempFile::sweep(ProgramFolder::path(), {QStringLiteral("Impressao-*.pdf")}); // what killed runs left
    return forPdf(pdfJobPath());
}

QString &QtPrinterBackend::schedulerProgram()
{
    static QString programa = QStringLiteral("/usr/sbin/cupsd");
    return programa;
}

// This computer's own print system (its socket, or its loopback address) with no scheduler
// installed: a computer with no print system, which has no printer either, rather than a print
// system that does not answer.
static bool semSistemaDeImpressao()
{
    const QString servidor = QString::fromUtf8(cupsServer());
    const QString maquina = servidor.section(QLatin1Char(':'), 0, 0);
    const bool local = servidor.startsWith(QLatin1Char('/')) || maquina == QLatin1String("localhost")
        || maquina == QLatin1String("127.0.0.1") || servidor.startsWith(QLatin1String("[::1]"));
    return local && !QFileInfo::exists(QtPrinterBackend::schedulerProgram());
}

QtPrinterBackend::Default QtPrinterBackend::defaultPrinter()
{
    Default padrao;
    const Escalonador escalonador(std::nothrow);
    if (!escalonador.http) {
        if (semSistemaDeImpressao())
            return padrao;
        throw semResposta();
    }
    if (cups_dest_t *dest = cupsGetNamedDest(escalonador.http, nullptr, nullptr)) {
        padrao.name = QString::fromUtf8(dest->name);
        if (dest->instance)
            padrao.name += QLatin1Char('/') + QString::fromUtf8(dest->instance);
        cupsFreeDests(1, dest);
        return padrao;
    }
    if (caiu(cupsLastError()))
        throw semResposta();
    cups_dest_t *todos = nullptr;
    const int n = cupsGetDests2(escalonador.http, &todos);
    cupsFreeDests(n, todos);
    if (n == 0 && caiu(cupsLastError()))
        throw semResposta();
    padrao.anyInstalled = n > 0;
    return padrao;
}

void QtPrinterBackend::begin(const QString &documentName)
{
    QPrinter &p = d->printer;
    d->documentName = documentName;
    if (!d->queue.isEmpty()) {
        // The printer chosen is looked up now: one removed meanwhile is said, and the
        // document goes nowhere else.
        const Escalonador escalonador;
        const Destino destino(escalonador.http, d->queue);
        if (!destino.dest)
            throw semImpressora(d->queue);
        d->fila = destino.fila;
        d->spool = std::make_unique<QTemporaryDir>();
        if (!d->spool->isValid())
            throw OrvError(75, QStringLiteral("Cannot create a temporary folder: %1").arg(d->spool->errorString()));
        p.setOutputFileName(d->spool->filePath(QStringLiteral("documento.pdf")));
    } else {
        // A PDF file that cannot be made says why (a full disk, a read-only folder).
        d->part = std::make_unique<TempFile>(d->finalPath, SafeFile::Shared);
        if (!d->part->isOpen())
            throw FileFailure(d->part->error(), QStringLiteral("Não foi possível gravar o arquivo"), d->finalPath, FileError::MissingFolder);
        p.setOutputFileName(d->part->path());
    }
    p.setDocName(documentName);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageOrientation(QPageLayout::Portrait);
    p.setFullPage(true);
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    if (!d->painter.begin(&p))
        throw OrvError(482, QStringLiteral("The printer could not start the document."));
    d->dotsPerMm = p.resolution() / 25.4;
}

void QtPrinterBackend::newPage()
{
    if (d->printer.newPage())
        return;
    // The PDF writer refuses a new page once a write of the document failed.
    if (d->painter.isActive())
        throw gravacaoFalhou(d->printer.outputFileName(), d->queue.isEmpty() ? d->finalPath : d->printer.outputFileName());
    throw OrvError(484, QStringLiteral("The printer refused a new page."));
}

void QtPrinterBackend::drawText(double x, double y, const QString &text, const QFont &font)
{
    d->painter.setFont(font);
    d->painter.setPen(Qt::black);
    QFontMetricsF fm(font, &d->printer);
    d->painter.drawText(QPointF(x * d->dotsPerMm, y * d->dotsPerMm + fm.ascent()), text);
}

void QtPrinterBackend::drawImage(double x, double y, double w, double h, const QImage &image, const QString &)
{
    const QRectF target(x * d->dotsPerMm, y * d->dotsPerMm, w * d->dotsPerMm, h * d->dotsPerMm);
    d->painter.drawImage(target, image);
}

void QtPrinterBackend::drawLine(double x1, double y1, double x2, double y2, double widthMm)
{
    QPen pen(Qt::black);
    pen.setWidthF(widthMm * d->dotsPerMm);
    d->painter.setPen(pen);
    d->painter.drawLine(QPointF(x1 * d->dotsPerMm, y1 * d->dotsPerMm), QPointF(x2 * d->dotsPerMm, y2 * d->dotsPerMm));
}

void QtPrinterBackend::drawBars(const QVector<QRectF> &bars, const QString &)
{
    d->painter.save();
    d->painter.setPen(Qt::NoPen);
    d->painter.setBrush(Qt::black);
    for (const QRectF &b : bars)
        d->painter.drawRect(QRectF(b.x() * d->dotsPerMm, b.y() * d->dotsPerMm, b.width() * d->dotsPerMm,
                                   b.height() * d->dotsPerMm));
    d->painter.restore();
}

void QtPrinterBackend::end()
{
    if (!d->painter.end())
        throw OrvError(484, QStringLiteral("The printer could not finish the document."));
    if (!d->queue.isEmpty()) {
        confereDocumento(d->printer.outputFileName(), d->printer.outputFileName());
        submit();
        d->spool.reset();
        return;
    }
    try {
        confereDocumento(d->part->path(), d->finalPath);
    } catch (...) {
        d->part.reset();
        throw;
    }
    if (const int e = d->part->renameOver(d->finalPath))
        throw FileFailure(e, QStringLiteral("Não foi possível gravar o arquivo"), d->finalPath, FileError::MissingFolder);
    d->part.reset();
    d->written = true;
}

// The finished document goes to the printer's queue under its name, A4; the print system's
// answer is read. A queue that holds the job (a stopped printer) has taken it; one removed
// since the document began is not found.
void QtPrinterBackend::submit()
{
    const Escalonador escalonador;
    cups_option_t *opcoes = nullptr;
    const int n = cupsAddOption("media", "A4", 0, &opcoes);
    const int trabalho = cupsPrintFile2(escalonador.http, d->fila.constData(),
                                        QFile::encodeName(d->printer.outputFileName()).constData(),
                                        d->documentName.toUtf8().constData(), n, opcoes);
    cupsFreeOptions(n, opcoes);
    if (trabalho > 0)
        return;
    const ipp_status_t erro = cupsLastError();
    if (caiu(erro))
        throw semResposta();
    switch (erro) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        throw OrvError(482, QStringLiteral("CUPS: %1").arg(textoCups()),
                       QStringLiteral("A impressora %1 não está aceitando trabalhos: o documento \"%2\" foi recusado.")
                           .arg(d->queue, d->documentName));
    case IPP_STATUS_ERROR_NOT_FOUND:
        throw semImpressora(d->queue);
    default:
        throw OrvError(484, QStringLiteral("CUPS: %1").arg(textoCups()),
                       QStringLiteral("O sistema de impressão não aceitou o documento \"%1\": %2.")
                           .arg(d->documentName, causaCups(erro)));
    }
}

void QtPrinterBackend::abort()
{
    // Nothing of the document is handed over: a printer's drawing is thrown away with its
    // folder, a PDF's with its temporary file.
    if (d->painter.isActive()) {
        d->printer.abort();
        d->painter.end();
    }
    d->spool.reset();
    d->part.reset();
}

QString QtPrinterBackend::outputFile() const
{
    return d->written ? d->finalPath : QString();
}

double QtPrinterBackend::textWidth(const QString &text, const QFont &font)
{
    QFontMetricsF fm(font, &d->printer);
    return fm.horizontalAdvance(text) / d->dotsPerMm;
}

double QtPrinterBackend::textHeight(const QFont &font)
{
    QFontMetricsF fm(font, &d->printer);
    return fm.height() / d->dotsPerMm;
}

void installFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Courier"), QStringLiteral("Liberation Mono"));
    QFont::insertSubstitution(QStringLiteral("Calibri"), QStringLiteral("Carlito"));
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
}
