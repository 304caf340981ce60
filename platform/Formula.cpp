// The cell references of a spreadsheet formula: found in its text, and moved with a shared
// formula.
#include "Formula.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Formula {

namespace {

bool letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters of a name, a function or an unquoted sheet name (any byte of a UTF-8 sequence
// included).
bool nameChar(char c)
{
    // Every byte at or above 0x80 counts, so a sheet or name spelled in UTF-8 is read as one run
    // and never cut inside a character.
    return letter(c) || digit(c) || c == '_' || c == '.' || c == '\\' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Only s is upper-cased; word is compared as given, so it has to be written in capitals.
bool equalsUpper(std::string_view s, const char *word)
{
    const size_t n = std::strlen(word);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (upper(s[i]) != word[i])
            return false;
    return true;
}

// "$AB" -> column; pos moves past it.
bool column(std::string_view s, size_t &pos, int &col, bool &abs)
{
    size_t i = pos;
    abs = i < s.size() && s[i] == '$';
    if (abs)
        ++i;
    int c = 0, n = 0;
    // Letters are read as bijective base 26, so "AB" is 1*26+2 = 28 and "XFD" is 24*676+6*26+4 =
    // 16384, which is kMaxColumn. A fourth letter is still read so that a four-letter run fails as
    // a whole instead of matching its first three letters. On failure pos is left untouched.
    while (i < s.size() && letter(s[i]) && n < 4) {
        c = c * 26 + (upper(s[i]) - 'A' + 1);
        ++i;
        ++n;
    }
    if (n == 0 || n > 3 || c > kMaxColumn)
        return false;
    col = c;
    pos = i;
    return true;
}

// "$12" -> row; pos moves past it.
bool row(std::string_view s, size_t &pos, int &r, bool &abs)
{
    size_t i = pos;
    abs = i < s.size() && s[i] == '$';
    if (abs)
        ++i;
    long long v = 0;
    const size_t start = i;
    // At most 8 digits are read, and a 9th digit right after them fails the test below, so a
    // longer number is never split. The value must also lie in 1..kMaxRow, so "0" is no row.
    while (i < s.size() && digit(s[i]) && i - start < 8) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == start || (i < s.size() && digit(s[i])) || v < 1 || v > kMaxRow)
        return false;
    r = int(v);
    pos = i;
    return true;
}

// An address without a sheet: A1, A1:B5, A:B or 1:3, not followed by what would make it part
// of a longer name or a function.
bool address(std::string_view s, size_t &pos, Ref &out)
{
    size_t i = pos;
    Ref r;
    bool ok = false;
    if (column(s, i, r.a.col, r.a.absCol)) {
        size_t j = i;
        if (row(s, j, r.a.row, r.a.absRow)) {
            i = j;
            r.kind = Ref::Cell;
            r.b = r.a;
            ok = true;
            size_t k = i;
            if (k < s.size() && s[k] == ':') {
                ++k;
                End b;
                if (column(s, k, b.col, b.absCol) && row(s, k, b.row, b.absRow)) {
                    r.kind = Ref::Area;
                    r.b = b;
                    i = k;
                }
            }
        } else if (i < s.size() && s[i] == ':') {
            size_t k = i + 1;
            End b;
            if (column(s, k, b.col, b.absCol)) {
                size_t t = k;
                int dummy;
                bool dummyAbs;
                if (!row(s, t, dummy, dummyAbs)) {
                    r.kind = Ref::Columns;
                    r.b = b;
                    i = k;
                    ok = true;
                }
            }
        }
    }
    // This is the whole-row form "1:3", tried only when no form starting with a column matched.
    if (!ok) {
        i = pos;
        if (row(s, i, r.a.row, r.a.absRow) && i < s.size() && s[i] == ':') {
            size_t k = i + 1;
            End b;
            if (row(s, k, b.row, b.absRow)) {
                r.kind = Ref::Rows;
                r.b = b;
                i = k;
                ok = true;
            }
        }
    }
    if (!ok)
        return false;
    // A character that could continue a name, call or sheet means the text was not an address
    // after all. "A1B", "A1(" and "A1#" are refused here.
    if (i < s.size() && (nameChar(s[i]) || s[i] == '(' || s[i] == '!' || s[i] == '[' || s[i] == '#' || s[i] == '$'))
        return false;
    // A plain cell name before a bracket is a function (LOG10 (B5)), blanks between or not.
    if (r.kind == Ref::Cell && !r.a.absCol && !r.a.absRow) {
        size_t k = i;
        while (k < s.size() && blank(s[k]))
            ++k;
        if (k < s.size() && s[k] == '(')
            return false;
    }
    r.begin = pos;
    r.end = i;
    out = r;
    pos = i;
    return true;
}

// i is at the opening quote. A doubled quote stands for one quote and does not end the string. The
// result is the index past the closing quote, or s.size() when the string never closes.
size_t skipString(std::string_view s, size_t i, char quote)
{
    ++i;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// The length of the error value (#REF!, #N/A, ...) at i; 0 for anything else.
size_t errorLength(std::string_view s, size_t i)
{
    static const char *const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};
    for (const char *e : errors) {
        const size_t n = std::strlen(e);
        if (s.size() - i >= n && equalsUpper(s.substr(i, n), e))
            return n;
    }
    return 0;
}

// This is the inverse of column(). For col 28, (28-1)%26 = 1 gives 'B', then c = 27/26 = 1 gives
// 'A', so the result is "AB". Each anchored part is written back with its '$'.
std::string render(const End &e, bool withCol, bool withRow)
{
    std::string out;
    if (withCol) {
        if (e.absCol)
            out += '$';
        std::string name;
        for (int c = e.col; c > 0; c = (c - 1) / 26)
            name.insert(name.begin(), char('A' + (c - 1) % 26));
        out += name;
    }
    if (withRow) {
        if (e.absRow)
            out += '$';
        out += std::to_string(e.row);
    }
    return out;
}

} // namespace

// The corners come out ordered whatever order the text used: B5:A1 gives c1 1, r1 1, c2 2, r2 5. A
// Rows reference spans every column, and a Columns reference spans every row.
int Ref::c1() const
{
    return kind == Rows ? 1 : std::min(a.col, b.col);
}
int Ref::c2() const
{
    return kind == Rows ? kMaxColumn : std::max(a.col, b.col);
}
int Ref::r1() const
{
    return kind == Columns ? 1 : std::min(a.row, b.row);
}
int Ref::r2() const
{
    return kind == Columns ? kMaxRow : std::max(a.row, b.row);
}

// A quoted sheet has to be followed at once by '!'. Its doubled quotes collapse, so 'O''Brien'!A1
// gives sheet O'Brien. A run of name characters becomes the sheet only when '!' follows it;
// otherwise the address is tried from the start. Nothing moves pos unless an address is found.
bool reference(std::string_view s, size_t &pos, Ref &out)
{
    size_t i = pos;
    if (i >= s.size())
        return false;
    std::string sheet;
    bool hasSheet = false;
    if (s[i] == '\'') {
        const size_t end = skipString(s, i, '\'');
        if (end >= s.size() || s[end] != '!' || end - i < 2)
            return false;
        for (size_t k = i + 1; k < end - 1; ++k) {
            sheet += s[k];
            if (s[k] == '\'')
                ++k; // '' stands for one quote
        }
        hasSheet = true;
        i = end + 1;
    } else if (nameChar(s[i])) { // a sheet name may begin with a digit (03!B5)
        size_t j = i;
        while (j < s.size() && nameChar(s[j]))
            ++j;
        if (j < s.size() && s[j] == '!') {
            sheet = std::string(s.substr(i, j - i));
            hasSheet = true;
            i = j + 1;
        }
    }
    Ref r;
    if (!address(s, i, r))
        return false;
    r.sheet = std::move(sheet);
    r.hasSheet = hasSheet;
    out = std::move(r);
    pos = i;
    return true;
}

// The loop ends as soon as opaque is set, so refs then holds only the references found before that
// point.
Parsed parse(std::string_view s)
{
    Parsed p;
    size_t i = 0;
    while (i < s.size() && !p.opaque) {
        const char c = s[i];
        if (c == '"') {
            i = skipString(s, i, '"');
            continue;
        }
        if (c == '\'') {
            Ref r;
            if (reference(s, i, r)) {
                // The reference is still kept, but a sheet holding '[', ']' or ':' names another
                // workbook or a span of sheets, which cannot be followed.
                if (r.sheet.find_first_of("[]:") != std::string::npos)
                    p.opaque = true; // another workbook, or several sheets
                p.refs.push_back(std::move(r));
            } else {
                p.opaque = true; // a sheet-scoped name and the like
            }
            continue;
        }
        if (c == '#') {
            const size_t n = errorLength(s, i);
            if (n == 0)
                p.opaque = true; // a spilled range (A1#)
            i += std::max<size_t>(n, 1);
            continue;
        }
        // A ':' that reaches this point was not eaten by an address, as in A1:INDEX(...), so the
        // range is built by an operator.
        if (c == '[' || c == ':') {
            p.opaque = true; // a structured or external reference; a range made by an operator
            continue;
        }
        if (c == '$') {
            Ref r;
            if (reference(s, i, r))
                p.refs.push_back(std::move(r));
            else
                p.opaque = true;
            continue;
        }
        // A digit is first tried as whole rows or a sheet such as 03!B5. Otherwise the number is
        // skipped together with its exponent, so in "2E5" the E5 is never read as a cell.
        if (digit(c) || c == '.') {
            Ref r;
            if (digit(c) && reference(s, i, r)) { // whole rows
                p.refs.push_back(std::move(r));
                continue;
            }
            while (i < s.size() && (digit(s[i]) || s[i] == '.'))
                ++i;
            if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
                size_t k = i + 1;
                if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                    ++k;
                if (k < s.size() && digit(s[k])) {
                    i = k;
                    while (i < s.size() && digit(s[i]))
                        ++i;
                }
            }
            continue;
        }
        // A cell address wins over a name. Otherwise the whole name is taken: it is a function
        // when blanks and '(' follow it, and only INDIRECT and OFFSET among functions make the
        // formula opaque. A bare name other than TRUE or FALSE is a defined name.
        if (nameChar(c)) {
            Ref r;
            if (reference(s, i, r)) {
                p.refs.push_back(std::move(r));
                continue;
            }
            size_t j = i;
            while (j < s.size() && nameChar(s[j]))
                ++j;
            const std::string_view name = s.substr(i, j - i);
            size_t k = j;
            while (k < s.size() && blank(s[k]))
                ++k;
            if (j < s.size() && s[j] == '!') {
                p.opaque = true; // Sheet!Name
            } else if (k < s.size() && s[k] == '(') {
                std::string_view f = name;
                for (const char *prefix : {"_xlfn.", "_xlws."})
                    if (f.size() > std::strlen(prefix) && equalsUpper(f.substr(0, std::strlen(prefix)), prefix))
                        f.remove_prefix(std::strlen(prefix));
                if (equalsUpper(f, "INDIRECT") || equalsUpper(f, "OFFSET"))
                    p.opaque = true;
            } else if (!equalsUpper(name, "TRUE") && !equalsUpper(name, "FALSE")) {
                p.opaque = true; // a defined name
            }
            i = j;
            continue;
        }
        ++i;
    }
    return p;
}

// The walk skips the same things parse() skips but never gives up. Each reference is rebuilt and
// the text between references is copied as written. Shifting "A1+$B$2" by dCol 1, dRow 2 gives
// "B3+$B$2"; shifting "A1" by dRow -1 makes row 0, and the result is false.
bool shift(std::string_view s, int dCol, int dRow, std::string &out)
{
    out.clear();
    size_t i = 0, copied = 0;
    auto move = [&](Ref &r) {
        for (End *e : {&r.a, &r.b}) {
            // A Rows reference keeps its columns and a Columns reference keeps its rows, because
            // those parts are not written back.
            if (r.kind != Ref::Rows && !e->absCol)
                e->col += dCol;
            if (r.kind != Ref::Columns && !e->absRow)
                e->row += dRow;
            if ((r.kind != Ref::Rows && (e->col < 1 || e->col > kMaxColumn))
                || (r.kind != Ref::Columns && (e->row < 1 || e->row > kMaxRow)))
                return false;
        }
        // The copy stops at begin, which lies after the sheet and its '!', so the sheet text is
        // kept exactly as written.
        out.append(s.substr(copied, r.begin - copied));
        const bool col = r.kind != Ref::Rows, rw = r.kind != Ref::Columns;
        out += render(r.a, col, rw);
        if (r.kind != Ref::Cell)
            out += ':' + render(r.b, col, rw);
        copied = r.end;
        return true;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            i = skipString(s, i, '"');
            continue;
        }
        if (c == '#') {
            i += std::max<size_t>(errorLength(s, i), 1);
            continue;
        }
        // Everything up to the closing ']' is passed over, so nothing inside brackets is moved.
        if (c == '[') {
            // a structured or external part, passed over up to its end
            while (i < s.size() && s[i] != ']')
                ++i;
            ++i;
            continue;
        }
        Ref r;
        if ((c == '\'' || c == '$' || nameChar(c)) && reference(s, i, r)) {
            if (!move(r))
                return false;
            continue;
        }
        // A quote that starts no reference is skipped as quoted text.
        if (c == '\'') {
            i = skipString(s, i, '\'');
            continue;
        }
        if (nameChar(c)) {
            // Numbers are skipped with their exponent, so the E5 of "1E5" stays as it is. After
            // "E+" or "E-" the digits that follow are skipped on the next turn.
            if (digit(c) || c == '.') {
                while (i < s.size() && (digit(s[i]) || s[i] == '.'))
                    ++i;
                if (i < s.size() && (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size()
                    && (digit(s[i + 1]) || s[i + 1] == '+' || s[i + 1] == '-'))
                    i += 2;
                continue;
            }
            // A name that is not an address, such as LOG10 before its bracket, is passed over
            // whole, so its digits are never taken as a row.
            while (i < s.size() && nameChar(s[i]))
                ++i;
            continue;
        }
        ++i;
    }
    // This appends whatever follows the last moved reference, or the whole text when nothing was
    // moved.
    out.append(s.substr(copied));
    return true;
}

} // namespace Formula
