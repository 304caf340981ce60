// The backend of PDF files and of the print system's printers: the document drawn with Qt's PDF
// writer into a hidden temporary file (beside a PDF file of the program folder, or in the
// temporary folder for a printer), the print system (CUPS) asked only for a printer's document,
// on one connection of our own from the document's beginning to its end, and asked what it has
// (the default printer, the installed printers) for the printer choice.
#include "QtPrinterBackend.h"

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
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QStorageInfo>

#include <cups/cups.h>

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The PDF writer's resolution: the positions of the old printer object, in millimetres, land on
// a grid finer than any printer's.
constexpr int kDpi = 1200;

// How long the scheduler is given to take a connection before it counts as not answering.
constexpr int kSchedulerWaitMs = 10000;

// The print system's answer when it does not answer: neither a missing printer nor a missing
// default, and nothing goes anywhere else (a printout says that nothing was printed; the
// printer choice, which prints nothing, does not).
OrvError noAnswer(bool printing = true)
{
    return OrvError(484, QStringLiteral("CUPS: the scheduler does not answer"),
                    QStringLiteral("O sistema de impressão não responde: o serviço CUPS está parado ou inacessível.")
                        + (printing ? QStringLiteral(" Nada foi impresso.") : QString()));
}

// This computer's own print system (its socket, or its loopback address) with no scheduler
// installed: a computer with no print system, which has no printer either, rather than a print
// system that does not answer.
bool noPrintSystem()
{
    const QString server = QString::fromUtf8(cupsServer());
    const QString host = server.section(QLatin1Char(':'), 0, 0);
    const bool local = server.startsWith(QLatin1Char('/')) || host == QLatin1String("localhost")
        || host == QLatin1String("127.0.0.1") || server.startsWith(QLatin1String("[::1]"));
    return local && !QFileInfo::exists(QtPrinterBackend::schedulerProgram());
}

// A connection of our own to the print system's scheduler, opened before anything is asked of
// it: libcups reports a scheduler it cannot reach as a missing printer (or a missing default),
// so a connection that cannot be opened is said as it is (484).
class Scheduler {
public:
    Scheduler() : Scheduler(std::nothrow)
    {
        if (!http)
            throw noAnswer();
    }
    // A null connection when the scheduler does not answer.
    explicit Scheduler(std::nothrow_t)
        : http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kSchedulerWaitMs,
                            nullptr))
    {
    }
    ~Scheduler() { httpClose(http); }
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    http_t *const http;
};

// An installed printer as the print system knows it, looked up by the name it lists
// ("name" or "name/instance"); null when there is no such printer.
struct Destination {
    Destination(http_t *http, const QString &name)
    {
        const QByteArray whole = name.toUtf8();
        const qsizetype slash = whole.indexOf('/');
        queueName = slash < 0 ? whole : whole.left(slash);
        const QByteArray instance = slash < 0 ? QByteArray() : whole.mid(slash + 1);
        dest = cupsGetNamedDest(http, queueName.constData(), instance.isEmpty() ? nullptr : instance.constData());
    }
    ~Destination()
    {
        if (dest)
            cupsFreeDests(1, dest);
    }
    Destination(const Destination &) = delete;
    Destination &operator=(const Destination &) = delete;

    QByteArray queueName; // the queue: the name without its instance
    cups_dest_t *dest = nullptr;
};

// A printer's name as the print system lists it.
QString nameOf(const cups_dest_t *dest)
{
    QString name = QString::fromUtf8(dest->name);
    if (dest->instance)
        name += QLatin1Char('/') + QString::fromUtf8(dest->instance);
    return name;
}

// The print system's English text, for the error's own description (never shown).
QString cupsText()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// No print system answered the last request on the connection: the scheduler stopped
// answering in the middle of it, or what answers at its address is something else (a web
// server). A scheduler answers every request with HTTP 200 and says its refusals in IPP, but for
// those of authentication; libcups turns any other HTTP answer into an IPP status, a 404 into
// the "not found" that an empty print system answers too, so the HTTP answer tells them apart.
bool notAnswered(http_t *http)
{
    const ipp_status_t status = cupsLastError();
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
        return true;
    switch (httpGetStatus(http)) {
    case HTTP_STATUS_CONTINUE: // no request went out
    case HTTP_STATUS_OK:
    case HTTP_STATUS_UNAUTHORIZED:
    case HTTP_STATUS_FORBIDDEN:
    case HTTP_STATUS_UPGRADE_REQUIRED:
    case HTTP_STATUS_CUPS_AUTHORIZATION_CANCELED:
    case HTTP_STATUS_CUPS_PKI_ERROR: return false;
    default: return true;
    }
}

// What the print system's refusal means to the treasurer.
QString cupsCause(ipp_status_t status)
{
    switch (status) {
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
        return QStringLiteral("código de recusa %1").arg(int(status));
    }
}

// The printer is not installed (482).
OrvError notInstalled(const QString &name, const QString &why)
{
    return OrvError(482, QStringLiteral("CUPS: no printer %1: %2").arg(name, why),
                    QStringLiteral("A impressora %1 não está mais instalada neste computador.").arg(name));
}

// The printer is not there (the scheduler answered), or the scheduler stopped answering.
OrvError printerMissing(http_t *http, const QString &name)
{
    if (notAnswered(http))
        return noAnswer();
    return notInstalled(name, cupsText());
}

// The name of a PDF file of the program folder: "Impressao-<stamp>.pdf", then "-2", "-3", ...
QString pdfName(const QString &stamp, int n)
{
    return ProgramFolder::file(n < 2 ? QStringLiteral("Impressao-%1.pdf").arg(stamp)
                                     : QStringLiteral("Impressao-%1-%2.pdf").arg(stamp).arg(n));
}

// The temporary file a printer's document is drawn into, in the temporary folder.
QString spoolFile()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("OrvLumedra-impressao.pdf"));
}

const QString kCannotWrite = QStringLiteral("Não foi possível gravar o arquivo");

} // namespace

struct QtPrinterBackend::Impl {
    // Where the document goes: a PDF file (its name, and for the program folder's the stamp
    // its first free name is counted from), or a printer (its name, its queue, and the
    // connection to the print system its document keeps).
    QString finalPath;
    QString stamp;
    int number = 1;
    QString queue;
    QByteArray queueName;
    std::unique_ptr<Scheduler> scheduler;
    // The document as it is drawn: the temporary file, the writer's device on its descriptor.
    std::unique_ptr<TempFile> part;
    QFile out;
    std::unique_ptr<QPdfWriter> writer;
    QPainter painter;
    QString documentName;
    QString written; // the file a finished PDF went to
    double dotsPerMm = kDpi / 25.4;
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
    return b;
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forPdf(const QString &pdfPath)
{
    std::unique_ptr<QtPrinterBackend> b(new QtPrinterBackend);
    b->d->finalPath = pdfPath;
    return b;
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forProgramFolderPdf()
{
    // What killed runs left, once in a run (the start-up's sweep did it): a printout never
    // lists the folder, which holds every file printed before it.
    TempFile::sweepOnce(ProgramFolder::path(), {QStringLiteral("Impressao-*.pdf")});
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int n = 1;
    while (QFileInfo::exists(pdfName(stamp, n)))
        ++n;
    std::unique_ptr<QtPrinterBackend> b = forPdf(pdfName(stamp, n));
    b->d->stamp = stamp;
    b->d->number = n;
    return b;
}

QString &QtPrinterBackend::schedulerProgram()
{
    static QString program = QStringLiteral("/usr/sbin/cupsd");
    return program;
}

std::unique_ptr<QtPrinterBackend> QtPrinterBackend::forDefaultPrinter(Default *info)
{
    *info = Default();
    auto scheduler = std::make_unique<Scheduler>(std::nothrow);
    if (!scheduler->http) {
        if (noPrintSystem())
            return nullptr;
        throw noAnswer();
    }
    if (cups_dest_t *dest = cupsGetNamedDest(scheduler->http, nullptr, nullptr)) {
        std::unique_ptr<QtPrinterBackend> b = forPrinter(nameOf(dest));
        b->d->queueName = QByteArray(dest->name);
        b->d->scheduler = std::move(scheduler);
        cupsFreeDests(1, dest);
        info->name = b->d->queue;
        info->anyInstalled = true;
        return b;
    }
    if (notAnswered(scheduler->http))
        throw noAnswer();
    cups_dest_t *all = nullptr;
    const int n = cupsGetDests2(scheduler->http, &all);
    cupsFreeDests(n, all);
    if (n == 0 && notAnswered(scheduler->http))
        throw noAnswer();
    info->anyInstalled = n > 0;
    return nullptr;
}

QtPrinterBackend::Default QtPrinterBackend::defaultPrinter()
{
    Default found;
    forDefaultPrinter(&found);
    return found;
}

QStringList QtPrinterBackend::installedPrinters()
{
    const Scheduler scheduler(std::nothrow);
    if (!scheduler.http) {
        if (noPrintSystem())
            return {};
        throw noAnswer(false);
    }
    cups_dest_t *all = nullptr;
    const int n = cupsGetDests2(scheduler.http, &all);
    if (n == 0 && notAnswered(scheduler.http))
        throw noAnswer(false);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << nameOf(&all[i]);
    cupsFreeDests(n, all);
    return names;
}

void QtPrinterBackend::checkPrinter(const QString &printerName)
{
    const Scheduler scheduler(std::nothrow);
    if (!scheduler.http) {
        if (noPrintSystem())
            throw notInstalled(printerName, QStringLiteral("no print system"));
        throw noAnswer(false);
    }
    if (!Destination(scheduler.http, printerName).dest) {
        if (notAnswered(scheduler.http))
            throw noAnswer(false);
        throw notInstalled(printerName, cupsText());
    }
}

void QtPrinterBackend::begin(const QString &documentName)
{
    d->documentName = documentName;
    if (!d->queue.isEmpty()) {
        // The printer chosen is looked up now (the default one was, just before): one removed
        // meanwhile is said, and the document goes nowhere else.
        if (!d->scheduler) {
            auto scheduler = std::make_unique<Scheduler>();
            const Destination target(scheduler->http, d->queue);
            if (!target.dest)
                throw printerMissing(scheduler->http, d->queue);
            d->queueName = target.queueName;
            d->scheduler = std::move(scheduler);
        }
        d->part = std::make_unique<TempFile>(spoolFile());
    } else {
        d->part = std::make_unique<TempFile>(d->finalPath, SafeFile::Shared);
    }
    // A document that cannot be made says why (a full disk, a read-only folder).
    if (!d->part->isOpen())
        writeFailed(d->part->error());
    // Every byte goes through the descriptor the temporary file holds.
    if (!d->out.open(d->part->fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        writeFailed();
    d->writer = std::make_unique<QPdfWriter>(&d->out);
    d->writer->setCreator(QStringLiteral("OrvLumedra"));
    d->writer->setTitle(documentName);
    d->writer->setResolution(kDpi);
    d->writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
    if (!d->painter.begin(d->writer.get()))
        throw OrvError(482, QStringLiteral("The printer could not start the document."));
    d->dotsPerMm = d->writer->resolution() / 25.4;
}

// A write of the document failed, for the cause given, or, when none is (Qt's PDF writer does
// not say why), a full disk when the disk has no room left and a failed write otherwise. A PDF
// file is named by the name it was to have; a printer's document by its name, in the print's
// temporary folder.
void QtPrinterBackend::writeFailed(int error)
{
    const bool noSpace = d->part && QStorageInfo(QFileInfo(d->part->path()).absolutePath()).bytesAvailable() <= 0;
    const int e = error != 0 ? error : noSpace ? ENOSPC : EIO;
    if (d->queue.isEmpty())
        throw FileFailure(e, kCannotWrite, d->finalPath, FileError::MissingFolder);
    throw FileFailure(e,
                      QStringLiteral("Não foi possível gravar o documento \"%1\" na pasta temporária da impressão")
                          .arg(d->documentName),
                      QDir::tempPath(), FileError::MissingFolder);
}

void QtPrinterBackend::newPage()
{
    if (d->writer && d->writer->newPage())
        return;
    // The PDF writer refuses a new page once a write of the document failed.
    if (d->painter.isActive())
        writeFailed();
    throw OrvError(484, QStringLiteral("The printer refused a new page."));
}

void QtPrinterBackend::drawText(double x, double y, const QString &text, const QFont &font)
{
    d->painter.setFont(font);
    d->painter.setPen(Qt::black);
    QFontMetricsF fm(font, d->writer.get());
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
    // Qt's PDF writer goes on silently when a write fails: a document is whole only when all
    // of it reached the file and it ends with its trailer. One cut short fails with its cause
    // (a full disk, or a failed write), and goes neither to the printer nor under its name.
    bool whole = d->out.flush() && d->out.error() == QFileDevice::NoError;
    d->out.close();
    struct stat st;
    char tail[16];
    whole = whole && ::fstat(d->part->fd(), &st) == 0 && st.st_size > qint64(sizeof tail)
        && ::pread(d->part->fd(), tail, sizeof tail, st.st_size - qint64(sizeof tail)) == qint64(sizeof tail)
        && QByteArray(tail, sizeof tail).contains("%%EOF");
    // The temporary file and the connection go however the document ends.
    const auto release = qScopeGuard([this] {
        d->part.reset();
        d->scheduler.reset();
    });
    if (!whole)
        writeFailed();
    if (!d->queue.isEmpty()) {
        submit();
        return;
    }
    // A PDF file's bytes reach the disk before it takes its name.
    if (::fsync(d->part->fd()) != 0)
        writeFailed(errno);
    // A PDF of the program folder never takes the name of a file that is there: a second
    // instance of the program may have written one of the same second meanwhile.
    QString target = d->finalPath;
    int e = 0;
    if (d->stamp.isEmpty()) {
        e = d->part->renameOver(target);
    } else {
        while ((e = d->part->renameNoReplace(target)) == EEXIST)
            target = pdfName(d->stamp, ++d->number);
    }
    if (e != 0)
        throw FileFailure(e, kCannotWrite, target, FileError::MissingFolder);
    d->written = target;
}

// The finished document goes to the printer's queue under its name, A4, on the connection the
// document began with; the print system's answer is read. A queue that holds the job (a
// stopped printer) has taken it; one removed since the document began is not found.
void QtPrinterBackend::submit()
{
    cups_option_t *options = nullptr;
    const int n = cupsAddOption("media", "A4", 0, &options);
    const int job = cupsPrintFile2(d->scheduler->http, d->queueName.constData(), d->part->nativePath().constData(),
                                        d->documentName.toUtf8().constData(), n, options);
    cupsFreeOptions(n, options);
    if (job > 0)
        return;
    const ipp_status_t status = cupsLastError();
    if (notAnswered(d->scheduler->http))
        throw noAnswer();
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        throw OrvError(482, QStringLiteral("CUPS: %1").arg(cupsText()),
                       QStringLiteral("A impressora %1 não está aceitando trabalhos: o documento \"%2\" foi recusado.")
                           .arg(d->queue, d->documentName));
    case IPP_STATUS_ERROR_NOT_FOUND:
        throw printerMissing(d->scheduler->http, d->queue);
    default:
        throw OrvError(484, QStringLiteral("CUPS: %1").arg(cupsText()),
                       QStringLiteral("O sistema de impressão não aceitou o documento \"%1\": %2.")
                           .arg(d->documentName, cupsCause(status)));
    }
}

void QtPrinterBackend::abort()
{
    // Nothing of the document is handed over: it goes with its temporary file.
    if (d->painter.isActive())
        d->painter.end();
    d->out.close();
    d->part.reset();
    d->scheduler.reset();
}

QString QtPrinterBackend::outputFile() const
{
    return d->written;
}

double QtPrinterBackend::textWidth(const QString &text, const QFont &font)
{
    if (!d->writer)
        return PrintBackend::textWidth(text, font);
    QFontMetricsF fm(font, d->writer.get());
    return fm.horizontalAdvance(text) / d->dotsPerMm;
}

double QtPrinterBackend::textHeight(const QFont &font)
{
    if (!d->writer)
        return PrintBackend::textHeight(font);
    QFontMetricsF fm(font, d->writer.get());
    return fm.height() / d->dotsPerMm;
}
