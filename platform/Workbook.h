#pragma once

// A spreadsheet workbook (.xlsx, .xlsm) edited in place: cells read and written by sheet name
// and A1 address, the file saved through a temporary file in its folder and a rename.
//
// Only the workbook part and the worksheets that change are rewritten; every other part of
// the archive is copied unchanged. At the save the calculation chain is dropped, full
// recalculation on load is set, and the cached value of every formula that reaches a written
// cell (directly or through other formulas, on any sheet) is removed, so that the spreadsheet
// program computes those totals afresh; the others keep their values. A formula the layer
// cannot follow (a defined name, INDIRECT, OFFSET, another workbook) counts as reaching every
// cell.
//
// A workbook reached through a symbolic link is written at the link's target; the file keeps
// its permissions.

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A workbook that cannot be read, a sheet that does not exist, a save that failed. The text
// is meant for the user (Portuguese).
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// What the reader accepts: a zip declares sizes it need not keep, so the bytes actually
// inflated are counted, and the memory of the parsed parts too. A real statement of twelve
// months of 400 congregations with their formulas, saved by LibreOffice, inflates to 4.6 MB
// in all, 0.37 MB for its largest part, with 702 shared strings, and is read and saved in
// about 55 MB of memory; the limits stand well above that.
struct WorkbookLimits {
    static constexpr long long part = 32LL << 20;       // one part, inflated
    static constexpr long long whole = 96LL << 20;      // all the parts read, inflated
    static constexpr long long sharedStrings = 250000;  // items of the shared-strings table
    static constexpr long long xmlMemory = 192LL << 20; // the parsed parts held at once
};

struct CellValue {
    enum Type { Empty, Number, Text, Boolean, Error };
    Type type = Empty;
    double number = 0; // Number and Boolean (1 or 0)
    QString text;      // Text and Error; the number's text for Number
    bool formula = false;

    bool isEmpty() const { return type == Empty; }
};

class Workbook {
public:
    // Opens the file and reads its sheet list; throws WorkbookError.
    explicit Workbook(const QString &path);
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    QString path() const;
    QStringList sheetNames() const;
    bool hasSheet(const QString &sheet) const;

    // The value a cell shows: a number, a shared or inline string, a formula's cached value.
    // A missing sheet or a bad address throws WorkbookError.
    CellValue cell(const QString &sheet, const QString &ref) const;

    // A number; text as an inline string (never a formula); an emptied cell keeps its style.
    // Missing rows and cells are created in order.
    void setNumber(const QString &sheet, const QString &ref, double value);
    void setText(const QString &sheet, const QString &ref, const QString &text);
    void clear(const QString &sheet, const QString &ref);

    // The text of a cell's formula (without "="; a shared formula as it reads in this cell);
    // empty when the cell holds none.
    QString formula(const QString &sheet, const QString &ref) const;

    // The value of a cell as cell() gives it; for a formula without a cached value, what the
    // simple forms give, followed through the workbook: a number, a reference, a reference
    // plus or minus a number. False when the cell holds a formula without a value in any
    // other form (or a loop of references).
    bool simpleValue(const QString &sheet, const QString &ref, CellValue *value) const;

    // Throws WorkbookError when the file may not be written by this user.
    void checkWritable() const;

    // Writes the workbook back to its file; throws WorkbookError (the file is then as it was).
    void save();

    // "E12" -> column 5, row 12 (1-based); false for anything else.
    static bool parseRef(const QString &ref, int *column, int *row);
    static QString columnName(int column);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
