#pragma once

// The cell references of a spreadsheet formula as a workbook stores it (A1 style, without the
// leading "="): what a formula refers to, and a shared formula moved to another cell.
//
// The reader knows addresses (A1, $A$1), areas (A1:B5), whole columns (A:A) and rows (1:3),
// each with or without a sheet ('Sheet name'!A1, Folha!A1, 03!A1). Texts in quotes, numbers,
// error values and function names (LOG10(A1), LOG10 (A1)) are passed over and never moved. What it cannot follow, a defined name, INDIRECT,
// OFFSET, an external or a structured reference, a 3-D reference or a range built by an
// operator, makes the formula "opaque": it may refer to any cell.

#include <string>
#include <string_view>
#include <vector>

namespace Formula {

constexpr int kMaxColumn = 16384;
constexpr int kMaxRow = 1048576;

struct End {
    int col = 0, row = 0;
    bool absCol = false, absRow = false;
};

struct Ref {
    enum Kind { Cell, Area, Columns, Rows };
    Kind kind = Cell;
    bool hasSheet = false;
    std::string sheet; // unquoted, as written
    End a, b;          // b is a for a single cell
    size_t begin = 0, end = 0; // the address in the text, after the sheet and its "!"

    // The area covered, corners ordered (whole columns and rows run to the sheet's edges).
    int c1() const;
    int r1() const;
    int c2() const;
    int r2() const;
};

struct Parsed {
    std::vector<Ref> refs;
    bool opaque = false;
};

Parsed parse(std::string_view text);

// One reference (with or without its sheet) starting at pos; pos moves past it. False, with
// pos unchanged, when no reference starts there.
bool reference(std::string_view text, size_t &pos, Ref &out);

// The text of a formula moved by dCol columns and dRow rows: relative parts of every address
// move, anchored ($) parts stay, and everything else is kept as written. False when an
// address would leave the sheet.
bool shift(std::string_view text, int dCol, int dRow, std::string &out);

} // namespace Formula
