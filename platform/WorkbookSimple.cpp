// The value of a formula that has no cached one, in its simple forms (a number, a reference, a
// reference plus or minus a number), followed through the workbook.
#include "WorkbookInternal.h"

#include "Formula.h"

using namespace Xlsx;

// A cell's value, or for a formula without one, what its simple form gives.
bool Workbook::Impl::simpleValue(int sheetIndex, int col, int row, CellValue *out)
{
    struct Step {
        CellKey key;
        bool add;
        double amount;
    };
    std::vector<Step> path;
    std::set<CellKey> seen;
    CellKey key{sheetIndex, col, row};
    CellValue end;
    for (;;) {
        if (const auto it = simple.find(key); it != simple.end()) {
            end = it->second;
            break;
        }
        if (!seen.insert(key).second)
            return false; // a loop
        Sheet &s = *sheets[size_t(key.sheet)];
        load(s);
        const pugi::xml_node c = find(s, key.col, key.row, false);
        end = value(c);
        if (!end.formula || !end.isEmpty())
            break;
        std::string text;
        if (!formulaText(s, child(c, "f"), key.col, key.row, text))
            return false;
        // a number; a reference; a reference plus or minus a number
        const QString t = u(text.c_str()).trimmed();
        bool number = false;
        const double k = t.toDouble(&number);
        if (number) {
            end.type = CellValue::Number;
            end.number = k;
            end.text = QString::number(k, 'g', 15);
            break;
        }
        const std::string st = t.toStdString();
        size_t pos = 0;
        Formula::Ref ref;
        if (!Formula::reference(st, pos, ref) || ref.kind != Formula::Ref::Cell)
            return false;
        const int target = ref.hasSheet ? sheetNamed(ref.sheet) : key.sheet;
        if (target < 0)
            return false;
        Step step{key, false, 0};
        const QString rest = u(st.c_str() + pos).trimmed();
        if (!rest.isEmpty()) {
            if (rest[0] != QLatin1Char('+') && rest[0] != QLatin1Char('-'))
                return false;
            bool ok = false;
            const double amount = rest.mid(1).trimmed().toDouble(&ok);
            if (!ok || rest.mid(1).trimmed().startsWith(QLatin1Char('-')) || rest.mid(1).trimmed().startsWith(QLatin1Char('+')))
                return false;
            step = {key, true, rest[0] == QLatin1Char('-') ? -amount : amount};
        }
        path.push_back(step);
        key = {target, ref.a.col, ref.a.row};
    }
    if (end.isEmpty() && !path.empty()) { // a reference to an empty cell gives 0
        end.type = CellValue::Number;
        end.number = 0;
        end.text = QStringLiteral("0");
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        if (it->add) {
            CellValue v;
            double x = 0;
            bool ok = true;
            if (end.type == CellValue::Number || end.type == CellValue::Boolean)
                x = end.number;
            else if (end.type == CellValue::Text)
                x = end.text.trimmed().toDouble(&ok);
            else
                ok = false;
            if (ok) {
                v.type = CellValue::Number;
                v.number = x + it->amount;
                v.text = QString::number(v.number, 'g', 15);
            } else {
                v.type = CellValue::Error;
                v.text = QStringLiteral("#VALUE!");
            }
            end = v;
        }
        end.formula = true;
        simple[it->key] = end;
    }
    *out = end;
    return true;
}
