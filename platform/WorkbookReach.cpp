// The cached values a save drops: the formulas that reach a written cell, directly or through
// other formulas, on any sheet.
#include "WorkbookInternal.h"

#include "Formula.h"
#include "WorkbookRefIndex.h"

#include <unordered_map>

using namespace Xlsx;

// At the save: the formulas that reach a written cell, directly or through other formulas,
// lose their cached values; a formula the layer cannot follow reaches every cell.
//
// The references are indexed by the cells they name, so that following the written cells
// through the formulas takes time in proportion to the formulas and their references, not
// to their product (a column where each cell refers to the one above is a chain of as many
// steps as it has cells).
void Workbook::Impl::dropReachedValues()
{
    if (written.empty())
        return;
    struct FormulaCell {
        Sheet *sheet;
        int sheetIndex;
        int c1, r1, c2, r2; // the cell, or the area of an array formula
        pugi::xml_node cell;
        bool reached = false;
    };
    const size_t n = sheets.size();
    std::vector<FormulaCell> formulas;
    std::vector<SheetRefs> refs(n);
    std::vector<AreaRef> work;
    std::vector<size_t> opaque;
    std::unordered_map<std::string, int> sheetByName;
    auto target = [&](const std::string &name) {
        const auto it = sheetByName.find(name);
        return it != sheetByName.end() ? it->second : sheetByName.emplace(name, sheetNamed(name)).first->second;
    };

    for (size_t si = 0; si < n; ++si) {
        Sheet &s = *sheets[si];
        load(s);
        for (auto &[r, row] : s.rows)
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                pugi::xml_node f = is(c, "c") ? child(c, "f") : pugi::xml_node();
                if (!f)
                    continue;
                const int col = columnOf(c);
                FormulaCell fc{&s, int(si), col, r, col, r, c};
                const char *type = f.attribute("t").value();
                if (std::strcmp(type, "array") == 0) {
                    const QStringList ends = u(f.attribute("ref").value()).split(QLatin1Char(':'));
                    int ca = 0, ra = 0, cb = 0, rb = 0;
                    if (ends.size() == 2 && parseRef(ends[0], &ca, &ra) && parseRef(ends[1], &cb, &rb)) {
                        fc.c1 = std::min(ca, cb);
                        fc.r1 = std::min(ra, rb);
                        fc.c2 = std::max(ca, cb);
                        fc.r2 = std::max(ra, rb);
                    }
                }
                const size_t index = formulas.size();
                formulas.push_back(fc);
                std::string text;
                if (std::strcmp(type, "dataTable") == 0 || !formulaText(s, f, col, r, text)) {
                    opaque.push_back(index);
                    continue;
                }
                const Formula::Parsed p = Formula::parse(text);
                bool follows = !p.opaque;
                for (const Formula::Ref &ref : p.refs) {
                    const int t = ref.hasSheet ? target(ref.sheet) : int(si);
                    if (t < 0) {
                        follows = false;
                        break;
                    }
                    refs[size_t(t)].add({t, ref.c1(), ref.r1(), ref.c2(), ref.r2()}, index);
                }
                if (!follows)
                    opaque.push_back(index);
            }
    }
    for (SheetRefs &r : refs)
        r.build();

    auto reach = [&](size_t i) {
        FormulaCell &f = formulas[i];
        if (f.reached)
            return;
        f.reached = true;
        work.push_back({f.sheetIndex, f.c1, f.r1, f.c2, f.r2});
    };
    for (const CellKey &k : written)
        work.push_back({k.sheet, k.col, k.row, k.col, k.row});
    for (size_t i : opaque)
        reach(i);
    while (!work.empty()) {
        const AreaRef w = work.back();
        work.pop_back();
        refs[size_t(w.sheet)].take(w, reach);
    }

    for (FormulaCell &f : formulas) {
        if (!f.reached)
            continue;
        bool changed = false;
        for (pugi::xml_node v = child(f.cell, "v"); v; v = child(f.cell, "v")) {
            f.cell.remove_child(v);
            changed = true;
        }
        if (f.cell.attribute("t")) {
            f.cell.remove_attribute("t");
            changed = true;
        }
        if (changed)
            f.sheet->modified = true;
    }
}
