#pragma once

// The backend of the print system's printers (CUPS) and of PDF files.

#include "PrintJob.h"

#include <QString>
#include <QStringList>
#include <memory>

// A printer of the print system (CUPS), or a PDF file. Both draw the same PDF pages with Qt's
// PDF writer, which never asks the print system anything: only a document that goes to a
// printer does, once (one connection from its beginning to its end).
// A printer's document is drawn into a temporary file and handed to the print system only when
// it ends, under the document's name: an aborted document never reaches the printer. The
// printer is looked up when the document begins (482 when it is gone), and the print system's
// answer to the submission is read (482 when the queue refuses jobs, 484 on any other
// failure); a stopped queue that holds the job is no failure. A print system that does not
// answer is 484 wherever it is asked, never taken for a missing printer. A PDF file is written
// under a temporary name and takes its final name when the document ends. A document that the
// disk cut short (61, or the other causes of a failed write) goes neither to the queue nor
// under its name.
class QtPrinterBackend : public PrintBackend {
public:
    // An installed printer by its name as the print system lists it ("name" or
    // "name/instance").
    static std::unique_ptr<QtPrinterBackend> forPrinter(const QString &printerName);
    // A PDF file at that path (replacing a file of that name).
    static std::unique_ptr<QtPrinterBackend> forPdf(const QString &pdfPath);
    // The PDF printer: a new file "Impressao-<date>-<time>.pdf" in the program folder, never
    // over a file there: on a clash the next number, "-2", "-3", ... (outputFile() names the
    // file really written).
    static std::unique_ptr<QtPrinterBackend> forProgramFolderPdf();
    // The print system's default printer, looked up now on the connection its document then
    // keeps. Null when the system answers but has no default (and then *info says whether it
    // has any printer at all) or when the computer has no print system (the scheduler's
    // program, schedulerProgram(), is not installed: no printer at all). 484 when the print
    // system does not answer.
    struct Default {
        QString name;
        bool anyInstalled = false;
    };
    static std::unique_ptr<QtPrinterBackend> forDefaultPrinter(Default *info);
    static Default defaultPrinter();
    // The installed printers ("name" or "name/instance"), in the order the print system lists
    // them; none on a computer with no print system; 484 when the print system does not answer.
    static QStringList installedPrinters();
    // Whether the printer is still installed: 482 when it is not (the message printing gives),
    // 484 when the print system does not answer.
    static void checkPrinter(const QString &printerName);
    static QString &schedulerProgram();
    ~QtPrinterBackend() override;

    void begin(const QString &documentName) override;
    void newPage() override;
    void drawText(double x, double y, const QString &text, const QFont &font) override;
    void drawImage(double x, double y, double w, double h, const QImage &image, const QString &source) override;
    void drawLine(double x1, double y1, double x2, double y2, double widthMm) override;
    void drawBars(const QVector<QRectF> &bars, const QString &data) override;
    void end() override;
    void abort() override;
    QString outputFile() const override;
    double textWidth(const QString &text, const QFont &font) override;
    double textHeight(const QFont &font) override;

private:
    QtPrinterBackend();
    void submit();
    [[noreturn]] void writeFailed(int error = 0);
    struct Impl;
    std::unique_ptr<Impl> d;
};
