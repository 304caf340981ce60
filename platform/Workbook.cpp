#include "Workbook.h"

#include <QDir>
#include <QFileInfo>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

// Element and attribute names are compared without their namespace prefix ("x:c" is "c").
const char *localName(const char *name)
{
    const char *c = std::strchr(name, ':');
    return c ? c + 1 : name;
}

bool is(const pugi::xml_node &n, const char *local)
{
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}

pugi::xml_node child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (is(c, local))
            return c;
    return {};
}

std::string prefixOf(const pugi::xml_node &n)
{
    const char *name = n.name();
    const char *c = std::strchr(name, ':');
    return c ? std::string(name, size_t(c - name) + 1) : std::string();
}

// The relationship id of a <sheet>: the attribute "id" in the relationships namespace.
const char *relationshipId(const pugi::xml_node &sheet)
{
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *c = std::strchr(name, ':');
        if (c && std::strcmp(c + 1, "id") == 0)
            return a.value();
    }
    return "";
}

bool endsWith(const char *text, const char *tail)
{
    const size_t a = std::strlen(text), b = std::strlen(tail);
    return a >= b && std::strcmp(text + a - b, tail) == 0;
}

// The part a relationship points at, from the folder of the part that owns it.
std::string resolve(const std::string &folder, const std::string &target)
{
    std::string joined = !target.empty() && target[0] == '/' ? target.substr(1)
                         : folder.empty()                     ? target
                                                              : folder + "/" + target;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string &p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folderOf(const std::string &part)
{
    const size_t p = part.rfind('/');
    return p == std::string::npos ? std::string() : part.substr(0, p);
}

std::string relsOf(const std::string &part)
{
    const size_t p = part.rfind('/');
    if (p == std::string::npos)
        return "_rels/" + part + ".rels";
    return part.substr(0, p) + "/_rels/" + part.substr(p + 1) + ".rels";
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void *data, size_t size) override { out.append(static_cast<const char *>(data), size); }
};

std::string serialize(const pugi::xml_document &doc)
{
    StringWriter w;
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of its runs, without the
// phonetic runs.
QString stringItem(const pugi::xml_node &item)
{
    QString text;
    for (pugi::xml_node c = item.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t"))
            text += u(c.text().get());
        else if (is(c, "r"))
            if (pugi::xml_node t = child(c, "t"))
                text += u(t.text().get());
    }
    return text;
}

std::string numberText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace

struct Sheet {
    QString name;
    std::string part;
    bool loaded = false;
    bool modified = false;
    pugi::xml_document doc;
    pugi::xml_node sheetData;
    std::string prefix;
    std::map<int, pugi::xml_node> rows;
};

struct Workbook::Impl {
    QString path;
    zip_t *zip = nullptr;
    std::string workbookPart;
    pugi::xml_document workbook, workbookRels, contentTypes;
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<QString> sharedStrings;
    std::deque<std::string> buffers; // what the archive reads when it is written
    bool prepared = false;           // the changed parts are handed to the archive

    ~Impl()
    {
        if (zip)
            zip_discard(zip);
    }

    QString unreadable(const QString &why) const
    {
        return QStringLiteral("Não foi possível ler a pasta de trabalho \"%1\": %2.")
            .arg(QDir::toNativeSeparators(path), why);
    }

    bool has(const std::string &name) const { return zip_name_locate(zip, name.c_str(), 0) >= 0; }

    std::string read(const std::string &name) const
    {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        if (index < 0)
            throw WorkbookError(unreadable(QStringLiteral("falta a parte %1").arg(QString::fromStdString(name))));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0)
            throw WorkbookError(unreadable(u(zip_strerror(zip))));
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!f)
            throw WorkbookError(unreadable(u(zip_strerror(zip))));
        std::string data;
        data.resize(size_t(st.size));
        zip_int64_t got = 0;
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t n = zip_fread(f, data.data() + got, st.size - zip_uint64_t(got));
            if (n <= 0)
                break;
            got += n;
        }
        zip_fclose(f);
        if (got != zip_int64_t(st.size))
            throw WorkbookError(unreadable(QStringLiteral("a parte %1 está danificada").arg(QString::fromStdString(name))));
        return data;
    }

    void parse(pugi::xml_document &doc, const std::string &name) const
    {
        const std::string data = read(name);
        const pugi::xml_parse_result r = doc.load_buffer(data.data(), data.size(), kParse, pugi::encoding_utf8);
        if (!r)
            throw WorkbookError(unreadable(QStringLiteral("a parte %1 não é XML válido").arg(QString::fromStdString(name))));
    }

    void replace(const std::string &name, std::string data)
    {
        buffers.push_back(std::move(data));
        const std::string &b = buffers.back();
        zip_source_t *src = zip_source_buffer(zip, b.data(), b.size(), 0);
        if (!src)
            throw WorkbookError(QString::fromUtf8(zip_strerror(zip)));
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        const bool ok = index >= 0 ? zip_file_replace(zip, zip_uint64_t(index), src, 0) == 0
                                   : zip_file_add(zip, name.c_str(), src, 0) >= 0;
        if (!ok) {
            zip_source_free(src);
            throw WorkbookError(QString::fromUtf8(zip_strerror(zip)));
        }
    }

    Sheet &sheet(const QString &name)
    {
        for (auto &s : sheets)
            if (s->name == name) {
                load(*s);
                return *s;
            }
        throw WorkbookError(QStringLiteral("A pasta de trabalho \"%1\" não tem a planilha \"%2\".")
                                .arg(QDir::toNativeSeparators(path), name));
    }

    void load(Sheet &s)
    {
        if (s.loaded)
            return;
        parse(s.doc, s.part);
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
            }
        }
        s.loaded = true;
    }

    static int columnOf(const pugi::xml_node &c)
    {
        int col = 0, row = 0;
        parseRef(u(c.attribute("r").value()), &col, &row);
        return col;
    }

    pugi::xml_node find(Sheet &s, int col, int row, bool create)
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
            r.append_attribute("r") = row;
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
        c.append_attribute("r") = (columnName(col) + QString::number(row)).toUtf8().constData();
        widen(s, r, col, row);
        return c;
    }

    // The row's span and the sheet's dimension take in a new cell.
    static void widen(Sheet &s, pugi::xml_node row, int col, int r)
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
    static void empty(pugi::xml_node c)
    {
        c.remove_attribute("t");
        for (pugi::xml_node x = c.first_child(); x;) {
            pugi::xml_node next = x.next_sibling();
            if (is(x, "f") || is(x, "v") || is(x, "is"))
                c.remove_child(x);
            x = next;
        }
    }

    static pugi::xml_node firstExtra(pugi::xml_node c)
    {
        return child(c, "extLst");
    }

    static pugi::xml_node add(pugi::xml_node c, const std::string &name)
    {
        pugi::xml_node ext = firstExtra(c);
        return ext ? c.insert_child_before(name.c_str(), ext) : c.append_child(name.c_str());
    }

    CellValue value(const pugi::xml_node &c) const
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

    // At the save: a formula keeps its text and loses its cached value.
    static bool dropCachedValues(Sheet &s)
    {
        bool changed = false;
        for (auto &[r, row] : s.rows) {
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!is(c, "c") || !child(c, "f"))
                    continue;
                for (pugi::xml_node v = child(c, "v"); v; v = child(c, "v")) {
                    c.remove_child(v);
                    changed = true;
                }
                if (c.attribute("t")) {
                    c.remove_attribute("t");
                    changed = true;
                }
            }
        }
        return changed;
    }
};

Workbook::Workbook(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = QFileInfo(path).absoluteFilePath();
    int err = 0;
    d->zip = zip_open(QFile::encodeName(d->path).constData(), 0, &err);
    if (!d->zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString why = QFileInfo::exists(d->path) ? QStringLiteral("o arquivo não é uma pasta de trabalho .xlsx (%1)").arg(u(zip_error_strerror(&e)))
                                                       : QStringLiteral("o arquivo não existe");
        zip_error_fini(&e);
        throw WorkbookError(d->unreadable(why));
    }

    // The workbook part, from the package's relationships.
    pugi::xml_document rootRels;
    d->parse(rootRels, "_rels/.rels");
    for (pugi::xml_node r = rootRels.document_element().first_child(); r; r = r.next_sibling())
        if (is(r, "Relationship") && endsWith(r.attribute("Type").value(), "/officeDocument"))
            d->workbookPart = resolve(std::string(), r.attribute("Target").value());
    if (d->workbookPart.empty())
        throw WorkbookError(d->unreadable(QStringLiteral("não há pasta de trabalho no arquivo")));
    d->parse(d->workbook, d->workbookPart);
    d->parse(d->workbookRels, relsOf(d->workbookPart));
    d->parse(d->contentTypes, "[Content_Types].xml");

    const std::string folder = folderOf(d->workbookPart);
    std::map<std::string, std::pair<std::string, std::string>> rels; // id -> (type, part)
    for (pugi::xml_node r = d->workbookRels.document_element().first_child(); r; r = r.next_sibling())
        if (is(r, "Relationship") && std::strcmp(r.attribute("TargetMode").value(), "External") != 0)
            rels[r.attribute("Id").value()] = {r.attribute("Type").value(), resolve(folder, r.attribute("Target").value())};

    for (const auto &[id, rel] : rels)
        if (endsWith(rel.first.c_str(), "/sharedStrings") && d->has(rel.second)) {
            pugi::xml_document sst;
            d->parse(sst, rel.second);
            for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling())
                if (is(si, "si"))
                    d->sharedStrings.push_back(stringItem(si));
        }

    const pugi::xml_node sheets = child(d->workbook.document_element(), "sheets");
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (!is(s, "sheet"))
            continue;
        const auto it = rels.find(relationshipId(s));
        if (it == rels.end() || !endsWith(it->second.first.c_str(), "/worksheet"))
            continue; // chart sheets and the like hold no cells
        auto sh = std::make_unique<Sheet>();
        sh->name = u(s.attribute("name").value());
        sh->part = it->second.second;
        d->sheets.push_back(std::move(sh));
    }
}

Workbook::~Workbook() = default;

QString Workbook::path() const
{
    return d->path;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const auto &s : d->sheets)
        names << s->name;
    return names;
}

bool Workbook::hasSheet(const QString &sheet) const
{
    return sheetNames().contains(sheet);
}

namespace {
void checkRef(const QString &ref, int *col, int *row)
{
    if (!Workbook::parseRef(ref, col, row))
        throw WorkbookError(QStringLiteral("Endereço de célula inválido: %1.").arg(ref));
}
} // namespace

CellValue Workbook::cell(const QString &sheet, const QString &ref) const
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    return d->value(d->find(s, col, row, false));
}

void Workbook::setNumber(const QString &sheet, const QString &ref, double value)
{
    if (!std::isfinite(value))
        throw WorkbookError(QStringLiteral("Valor inválido para a célula %1.").arg(ref));
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    pugi::xml_node c = d->find(s, col, row, true);
    Impl::empty(c);
    Impl::add(c, s.prefix + "v").text().set(numberText(value).c_str());
    s.modified = true;
}

void Workbook::setText(const QString &sheet, const QString &ref, const QString &text)
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    pugi::xml_node c = d->find(s, col, row, true);
    Impl::empty(c);
    c.append_attribute("t") = "inlineStr";
    pugi::xml_node t = Impl::add(c, s.prefix + "is").append_child((s.prefix + "t").c_str());
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        t.append_attribute("xml:space") = "preserve";
    t.text().set(text.toUtf8().constData());
    s.modified = true;
}

void Workbook::clear(const QString &sheet, const QString &ref)
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    if (pugi::xml_node c = d->find(s, col, row, false)) {
        Impl::empty(c);
        s.modified = true;
    }
}

void Workbook::save()
{
    if (!d->zip)
        throw WorkbookError(QStringLiteral("A pasta de trabalho já foi gravada."));
    if (!d->prepared) {
    try {
        // Every worksheet: the cached values of its formulas go.
        for (auto &s : d->sheets) {
            d->load(*s);
            const bool dropped = Impl::dropCachedValues(*s);
            if (s->modified || dropped)
                d->replace(s->part, serialize(s->doc));
        }

        // The whole workbook is computed again when it is opened.
        pugi::xml_node wb = d->workbook.document_element();
        pugi::xml_node calcPr = child(wb, "calcPr");
        if (!calcPr) {
            const std::string name = prefixOf(wb) + "calcPr";
            pugi::xml_node after;
            for (const char *n : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                                  "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
                if ((after = child(wb, n)))
                    break;
            calcPr = after ? wb.insert_child_before(name.c_str(), after) : wb.append_child(name.c_str());
        }
        if (!calcPr.attribute("fullCalcOnLoad"))
            calcPr.append_attribute("fullCalcOnLoad");
        calcPr.attribute("fullCalcOnLoad").set_value("1");
        d->replace(d->workbookPart, serialize(d->workbook));

        // The calculation chain would name the old order of computing: it goes, with its
        // relationship and its content type.
        const std::string folder = folderOf(d->workbookPart);
        pugi::xml_node relsRoot = d->workbookRels.document_element();
        bool relsChanged = false, typesChanged = false;
        for (pugi::xml_node r = relsRoot.first_child(); r;) {
            pugi::xml_node next = r.next_sibling();
            if (is(r, "Relationship") && endsWith(r.attribute("Type").value(), "/calcChain")) {
                const std::string part = resolve(folder, r.attribute("Target").value());
                const zip_int64_t index = zip_name_locate(d->zip, part.c_str(), 0);
                if (index >= 0 && zip_delete(d->zip, zip_uint64_t(index)) != 0)
                    throw WorkbookError(QString::fromUtf8(zip_strerror(d->zip)));
                pugi::xml_node types = d->contentTypes.document_element();
                for (pugi::xml_node o = types.first_child(); o;) {
                    pugi::xml_node on = o.next_sibling();
                    if (is(o, "Override") && resolve(std::string(), o.attribute("PartName").value()) == part) {
                        types.remove_child(o);
                        typesChanged = true;
                    }
                    o = on;
                }
                relsRoot.remove_child(r);
                relsChanged = true;
            }
            r = next;
        }
        if (relsChanged)
            d->replace(relsOf(d->workbookPart), serialize(d->workbookRels));
        if (typesChanged)
            d->replace("[Content_Types].xml", serialize(d->contentTypes));
        d->prepared = true;
    } catch (const WorkbookError &e) {
        zip_unchange_all(d->zip);
        d->buffers.clear();
        throw WorkbookError(QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": %2")
                                .arg(QDir::toNativeSeparators(d->path), e.text()));
    }
    }

    // libzip writes the new archive into a temporary file of the same folder and renames it
    // over the workbook; on a failure the workbook stays as it was and the save can be tried
    // again.
    if (zip_close(d->zip) != 0) {
        const QString why = u(zip_strerror(d->zip));
        throw WorkbookError(QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(d->path), why));
    }
    d->zip = nullptr;
}

bool Workbook::parseRef(const QString &ref, int *column, int *row)
{
    int i = 0, col = 0, r = 0;
    const QString s = ref.trimmed().toUpper().remove(QLatin1Char('$'));
    while (i < s.size() && s[i] >= QLatin1Char('A') && s[i] <= QLatin1Char('Z') && i < 3)
        col = col * 26 + (s[i++].unicode() - 'A' + 1);
    if (i == 0 || i == s.size())
        return false;
    for (; i < s.size(); ++i) {
        if (!s[i].isDigit() || r > 10000000)
            return false;
        r = r * 10 + s[i].digitValue();
    }
    if (r < 1 || col > 16384)
        return false;
    *column = col;
    *row = r;
    return true;
}

QString Workbook::columnName(int column)
{
    QString name;
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}
