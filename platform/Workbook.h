#pragma once

// A spreadsheet workbook (.xlsx, .xlsm) edited in place: cells read and written by sheet name
// and A1 address, the file saved through a temporary file in its folder and a rename.
//
// Only the workbook part and its worksheets are rewritten; every other part of the archive is
// copied unchanged. At the save the calculation chain is dropped, full recalculation on load
// is set, and the cached values of formula cells are removed from every worksheet, so that
// the spreadsheet program computes every total afresh from the written cells.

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

    // Writes the workbook back to its file; throws WorkbookError (the file is then as it was).
    void save();

    // "E12" -> column 5, row 12 (1-based); false for anything else.
    static bool parseRef(const QString &ref, int *column, int *row);
    static QString columnName(int column);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
