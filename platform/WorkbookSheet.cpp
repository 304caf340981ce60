// A worksheet in memory: loaded with every row and cell addressed, its cells found (and created
// in order), their values read, a shared formula's text, and a cell marked as written.
#include "WorkbookInternal.h"

#include "Formula.h"

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace Xlsx;

Sheet &Workbook::Impl::sheet(const QString &name)
{
    for (auto &s : sheets)
        if (s->name == name) {
            load(*s);
            return *s;
        }
    throw WorkbookError(QStringLiteral("A pasta de trabalho \"%1\" não tem a planilha \"%2\".")
                            .arg(QDir::toNativeSeparators(path), name));
}

void Workbook::Impl::load(Sheet &s)
{
    if (s.loaded)
        return;
    parse(s.doc, s.data, s.part);
    pugi::xml_node ws = s.doc.document_element();
    s.sheetData = child(ws, "sheetData");
    if (!s.sheetData)
        throw WorkbookError(unreadable(QStringLiteral("a planilha %1 não tem dados").arg(s.name)));
    s.prefix = prefixOf(s.sheetData);
    // Rows and cells may leave out their address: give it to them, counting from the one
    // before, so that every row and cell can be found by its address.
    int last = 0;
    for (pugi::xml_node row = s.sheetData.first_child(); row; row = row.next_sibling()) {
        if (!is(row, "row"))
            continue;
        int r = row.attribute("r").as_int(0);
        if (r <= 0) {
            r = last + 1;
            row.remove_attribute("r");
            row.append_attribute("r") = r;
        }
        last = r;
        s.rows[r] = row;
        int lastCol = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (!is(c, "c"))
                continue;
            int col = 0, rr = 0;
            if (!parseRef(u(c.attribute("r").value()), &col, &rr)) {
                col = lastCol + 1;
                c.remove_attribute("r");
                c.prepend_attribute("r") = (columnName(col) + QString::number(r)).toUtf8().constData();
            }
            lastCol = col;
            pugi::xml_node f = child(c, "f");
            if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && *f.child_value())
                s.shared[f.attribute("si").value()] = {f.child_value(), col, r};
        }
    }
    s.loaded = true;
}

int Workbook::Impl::columnOf(const pugi::xml_node &c)
{
    int col = 0, row = 0;
    parseRef(u(c.attribute("r").value()), &col, &row);
    return col;
}

pugi::xml_node Workbook::Impl::find(Sheet &s, int col, int row, bool create)
{
    pugi::xml_node r;
    if (auto it = s.rows.find(row); it != s.rows.end()) {
        r = it->second;
    } else {
        if (!create)
            return {};
        const std::string name = s.prefix + "row";
        auto next = s.rows.upper_bound(row);
        r = next != s.rows.end() ? s.sheetData.insert_child_before(name.c_str(), next->second)
                                 : s.sheetData.append_child(name.c_str());
        if (!r || !r.append_attribute("r").set_value(row))
            throw WorkbookError(noMemory());
        s.rows[row] = r;
    }
    pugi::xml_node before;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
        if (!is(c, "c"))
            continue;
        const int cc = columnOf(c);
        if (cc == col)
            return c;
        if (cc > col) {
            before = c;
            break;
        }
    }
    if (!create)
        return {};
    const std::string name = s.prefix + "c";
    pugi::xml_node c;
    if (before) {
        c = r.insert_child_before(name.c_str(), before);
    } else {
        // after the last cell, before anything else the row holds (extLst)
        pugi::xml_node lastCell;
        for (pugi::xml_node x = r.first_child(); x; x = x.next_sibling())
            if (is(x, "c"))
                lastCell = x;
        c = lastCell ? r.insert_child_after(name.c_str(), lastCell) : r.prepend_child(name.c_str());
    }
    if (!c || !c.append_attribute("r").set_value((columnName(col) + QString::number(row)).toUtf8().constData()))
        throw WorkbookError(noMemory());
    widen(s, r, col, row);
    return c;
}

// The row's span and the sheet's dimension take in a new cell.
void Workbook::Impl::widen(Sheet &s, pugi::xml_node row, int col, int r)
{
    if (pugi::xml_attribute spans = row.attribute("spans")) {
        int a = 0, b = 0;
        if (std::sscanf(spans.value(), "%d:%d", &a, &b) == 2 && (col < a || col > b))
            spans.set_value((std::to_string(std::min(a, col)) + ":" + std::to_string(std::max(b, col))).c_str());
    }
    pugi::xml_node dim = child(s.doc.document_element(), "dimension");
    if (!dim)
        return;
    const QString ref = u(dim.attribute("ref").value());
    const QStringList ends = ref.split(QLatin1Char(':'));
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!parseRef(ends.value(0), &c1, &r1))
        return;
    if (ends.size() < 2 || !parseRef(ends.value(1), &c2, &r2)) {
        c2 = c1;
        r2 = r1;
    }
    const int nc1 = std::min(c1, col), nr1 = std::min(r1, r), nc2 = std::max(c2, col), nr2 = std::max(r2, r);
    if (nc1 == c1 && nr1 == r1 && nc2 == c2 && nr2 == r2)
        return;
    const QString novo = columnName(nc1) + QString::number(nr1) + QLatin1Char(':') + columnName(nc2) + QString::number(nr2);
    dim.attribute("ref").set_value(novo.toUtf8().constData());
}

// Takes away what the cell holds: its type, formula, value and inline string; the address
// and the style stay.
void Workbook::Impl::empty(pugi::xml_node c)
{
    c.remove_attribute("t");
    for (pugi::xml_node x = c.first_child(); x;) {
        pugi::xml_node next = x.next_sibling();
        if (is(x, "f") || is(x, "v") || is(x, "is"))
            c.remove_child(x);
        x = next;
    }
}

pugi::xml_node Workbook::Impl::firstExtra(pugi::xml_node c)
{
    return child(c, "extLst");
}

pugi::xml_node Workbook::Impl::add(pugi::xml_node c, const std::string &name)
{
    pugi::xml_node ext = firstExtra(c);
    return ext ? c.insert_child_before(name.c_str(), ext) : c.append_child(name.c_str());
}

CellValue Workbook::Impl::value(const pugi::xml_node &c) const
{
    CellValue v;
    if (!c)
        return v;
    v.formula = bool(child(c, "f"));
    const std::string t = c.attribute("t").value();
    const pugi::xml_node vn = child(c, "v");
    if (t == "inlineStr") {
        if (pugi::xml_node is_ = child(c, "is")) {
            v.type = CellValue::Text;
            v.text = stringItem(is_);
        }
        return v;
    }
    if (!vn)
        return v;
    const char *raw = vn.text().get();
    if (t == "s") {
        const int i = std::atoi(raw);
        if (i >= 0 && size_t(i) < sharedStrings.size()) {
            v.type = CellValue::Text;
            v.text = sharedStrings[size_t(i)];
        }
    } else if (t == "str") {
        v.type = CellValue::Text;
        v.text = u(raw);
    } else if (t == "b") {
        v.type = CellValue::Boolean;
        v.number = std::atoi(raw) != 0 ? 1 : 0;
        v.text = v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (t == "e") {
        v.type = CellValue::Error;
        v.text = u(raw);
    } else if (*raw) {
        char *end = nullptr;
        const double d = std::strtod(raw, &end);
        v.type = CellValue::Number;
        v.number = d;
        v.text = u(raw);
    }
    return v;
}

int Workbook::Impl::indexOf(const Sheet &s) const
{
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].get() == &s)
            return int(i);
    return -1;
}

// A sheet named in a formula (names compare without regard to case); -1 when there is none.
int Workbook::Impl::sheetNamed(const std::string &name) const
{
    const QString folded = u(name.c_str()).toCaseFolded();
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i]->name.toCaseFolded() == folded)
            return int(i);
    return -1;
}

// The text of a cell's formula, a shared one as it reads in this cell. False when the
// text cannot be had (a shared formula without its first cell, or moved off the sheet).
bool Workbook::Impl::formulaText(const Sheet &s, pugi::xml_node f, int col, int row, std::string &text)
{
    text = f.child_value();
    if (std::strcmp(f.attribute("t").value(), "shared") != 0 || !text.empty())
        return true;
    const auto it = s.shared.find(f.attribute("si").value());
    if (it == s.shared.end())
        return false;
    return Formula::shift(it->second.text, col - it->second.col, row - it->second.row, text);
}

// Before the first cell of a shared formula is overwritten, the other cells get the
// formula's text of their own.
void Workbook::Impl::unshare(Sheet &s, pugi::xml_node c)
{
    pugi::xml_node f = child(c, "f");
    if (!f || std::strcmp(f.attribute("t").value(), "shared") != 0 || !*f.child_value())
        return;
    const std::string si = f.attribute("si").value();
    const auto master = s.shared.find(si);
    if (master == s.shared.end())
        return;
    for (auto &[r, row] : s.rows)
        for (pugi::xml_node x = row.first_child(); x; x = x.next_sibling()) {
            pugi::xml_node xf = is(x, "c") ? child(x, "f") : pugi::xml_node();
            if (!xf || xf == f || std::strcmp(xf.attribute("t").value(), "shared") != 0 || si != xf.attribute("si").value()
                || *xf.child_value())
                continue;
            std::string text;
            if (!Formula::shift(master->second.text, columnOf(x) - master->second.col, r - master->second.row, text))
                text = "#REF!";
            xf.remove_attribute("t");
            xf.remove_attribute("si");
            xf.remove_attribute("ref");
            if (!xf.text().set(text.c_str()))
                throw WorkbookError(noMemory());
        }
    s.shared.erase(master);
}

// Marks a cell as written; called before it changes.
pugi::xml_node Workbook::Impl::writing(Sheet &s, int col, int row, bool create)
{
    pugi::xml_node c = find(s, col, row, create);
    if (c) {
        unshare(s, c);
        written.insert({indexOf(s), col, row});
        s.modified = true;
    }
    simple.clear();
    return c;
}
