#pragma once

// The printer object, its session, the backend interface and the recorder (the backend of
// the print system and of PDF files is QtPrinterBackend.h).

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>

// Where a print job's pages go.
class PrintBackend {
public:
    virtual ~PrintBackend() = default;
    // documentName: the job's name in the printer's queue (the title of a PDF file).
    virtual void begin(const QString &documentName) = 0;
    virtual void newPage() = 0;
    // (x, y) in millimetres from the paper's top left corner; y is the top of the text.
    virtual void drawText(double x, double y, const QString &text, const QFont &font) = 0;
    virtual void drawImage(double x, double y, double w, double h, const QImage &image, const QString &source) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2, double widthMm) = 0;
    // The bars of a barcode, each a filled rectangle in millimetres of the paper; data is
    // what the bars encode.
    virtual void drawBars(const QVector<QRectF> &bars, const QString &data);
    // Hands the finished document over (to the print system, or to its file).
    virtual void end() = 0;
    // Drops the document: nothing of it is printed or kept.
    virtual void abort() = 0;
    // The file a finished document was written to, when it went to a file.
    virtual QString outputFile() const { return QString(); }
    // Text metrics in millimetres.
    virtual double textWidth(const QString &text, const QFont &font);
    virtual double textHeight(const QFont &font);
};

// The printer object of the old program: A4 portrait in millimetres with a top and left
// offset, a font (name, size, boldness), text at a position, pictures, new page, end of
// document. The document starts at the first output; a job that fails is aborted.
class PrintJob {
public:
    PrintJob();
    ~PrintJob();

    // The scale's origin: positive offsets move everything down and to the right.
    void setOffsets(double topMm, double leftMm);
    double offsetTop() const { return m_top; }
    double offsetLeft() const { return m_left; }

    void setFontName(const QString &name);
    void setFontSize(double points);
    void setBold(bool bold);
    QString fontName() const { return m_fontName; }
    double fontSize() const { return m_fontSize; }
    bool bold() const { return m_bold; }

    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void setCurrentX(double x) { m_x = x; }
    void setCurrentY(double y) { m_y = y; }

    // Prints one line at the current position; the position then moves to the start of the
    // next line.
    void print(const QString &text);
    // Draws a picture file into a rectangle (53 when missing, 481 when unreadable).
    void paintPicture(const QString &file, double x, double y, double w, double h);
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2);
    // A Code 39 barcode of data drawn by libzint (it adds the start and stop characters
    // itself; no printed text) with its top left corner at (x, y), bars heightMm tall and a
    // narrow bar moduleMm wide. Full ASCII: letters in small type and signs are coded as
    // pairs. 5 when the data cannot be coded (empty, or a character outside ASCII).
    void barcode39(double x, double y, const QString &data, double heightMm, double moduleMm);
    void newPage();
    void endDoc();
    void killDoc();

    bool started() const { return m_backend != nullptr; }
    // The file the last finished document was written to (the PDF printer), else empty.
    QString lastFile() const { return m_lastFile; }
    // Why a document went to a PDF file of the program folder though no printer was chosen in
    // this run: the print system has printers but none is its default, or it has none at all.
    enum class Fallback { None, NoDefault, NoneInstalled };
    Fallback lastFallback() const { return m_lastFallback; }
    // A printout holds the job (PrintSession) from its start to its end.
    bool inUse() const { return m_inUse; }
    int page() const { return m_page; }
    double textWidth(const QString &text);
    double textHeight();
    QFont font() const;

    // The backend a new document uses; the program's default prints to the chosen printer.
    using Factory = std::function<std::unique_ptr<PrintBackend>()>;
    void setFactory(Factory factory);

private:
    friend class PrintSession;
    void ensureStarted();
    template <typename F> void guarded(F &&f);

    bool m_inUse = false;
    QString m_documentName;
    QString m_lastFile;
    Fallback m_fallback = Fallback::None;
    Fallback m_lastFallback = Fallback::None;
    Factory m_factory;
    std::unique_ptr<PrintBackend> m_backend;
    double m_top = 0, m_left = 0;
    QString m_fontName = QStringLiteral("Courier New");
    double m_fontSize = 12;
    bool m_bold = false;
    double m_x = 0, m_y = 0;
    int m_page = 0;
    // The picture last read, reused while its file is unchanged: a form drawn on every page
    // is then decoded once and stored once in a PDF.
    struct Picture {
        QString file;
        qint64 size = -1;
        qint64 modified = 0;
        QImage image;
    } m_picture;
};

// One printout's hold on the printer object, from its first line to its end. Taking it drops a
// document that an earlier printout left open (nothing of it goes into this one); finish()
// ends the document; a hold that goes unfinished (a failure, an error) aborts it, so no job is
// ever left open. Only one printout holds the job at a time: a run that gives the screen a
// turn between its lines keeps its document whole whatever another window asks meanwhile,
// and taking a job that is held is refused (Busy) without touching it. The document carries
// the session's name in the printer's queue.
class PrintSession {
public:
    struct Busy : std::runtime_error {
        Busy() : std::runtime_error("the printer is in use by another printout") {}
    };
    explicit PrintSession(PrintJob &job, const QString &documentName = QString());
    ~PrintSession();
    PrintSession(const PrintSession &) = delete;
    PrintSession &operator=(const PrintSession &) = delete;

    PrintJob &job() { return m_job; }
    void finish();

private:
    PrintJob &m_job;
    bool m_finished = false;
};

// The bars of a Code 39 barcode (full ASCII, no check character, start and stop added) at
// (x, y) in millimetres; 5 when the data cannot be coded.
QVector<QRectF> Barras_Code39(double x, double y, const QString &data, double heightMm, double moduleMm);

// The printer object shared by every printout of this run.
PrintJob &Printer();

// Every call, for exact tests.
class RecorderBackend : public PrintBackend {
public:
    struct Item {
        enum Kind { Begin, Text, Image, Line, NewPage, End, Abort, Barcode } kind;
        int page = 0;
        double x = 0, y = 0, w = 0, h = 0;
        QString text = {}; // the text, or the picture's file
        QString font = {};
        double size = 0;
        bool bold = false;
    };
    std::shared_ptr<QVector<Item>> items = std::make_shared<QVector<Item>>();

    // A Begin item whose text is the document's name.
    void begin(const QString &documentName) override;
    void newPage() override;
    void drawText(double x, double y, const QString &text, const QFont &font) override;
    void drawImage(double x, double y, double w, double h, const QImage &image, const QString &source) override;
    void drawLine(double x1, double y1, double x2, double y2, double widthMm) override;
    // One item: the barcode's data, the top left corner of its first bar and its whole size.
    void drawBars(const QVector<QRectF> &bars, const QString &data) override;
    void end() override;
    void abort() override;

private:
    int m_page = 0;
};

// Maps the Windows faces of the old screens and printouts to the installed ones
// ("Courier New" to Liberation Mono, "Calibri" to Carlito, "Tahoma" to DejaVu Sans).
void installFontSubstitutes();
