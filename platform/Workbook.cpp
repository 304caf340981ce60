#include "Workbook.h"

#include "FileError.h"
#include "Formula.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The memory of the parsed parts is counted: a part that would take more than the limit
// fails to parse instead of taking the machine's memory.
std::atomic<long long> g_xmlBytes{0};
constexpr size_t kHeader = 16; // keeps the blocks aligned as malloc's

void *xmlAllocate(size_t size)
{
    if (g_xmlBytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size) > WorkbookLimits::xmlMemory) {
        g_xmlBytes.fetch_sub(static_cast<long long>(size));
        return nullptr;
    }
    void *p = std::malloc(size + kHeader);
    if (!p) {
        g_xmlBytes.fetch_sub(static_cast<long long>(size));
        return nullptr;
    }
    *static_cast<size_t *>(p) = size;
    return static_cast<char *>(p) + kHeader;
}

void xmlDeallocate(void *ptr)
{
    if (!ptr)
        return;
    char *block = static_cast<char *>(ptr) - kHeader;
    g_xmlBytes.fetch_sub(static_cast<long long>(*reinterpret_cast<size_t *>(block)));
    std::free(block);
}

const bool g_xmlCounted = [] {
    pugi::set_memory_management_functions(xmlAllocate, xmlDeallocate);
    return true;
}();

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

// How many elements of a local name a part holds, counted over its text before it is parsed
// (an upper bound: one inside a comment counts too).
long long countItems(const std::string &xml, const char *local)
{
    const size_t n = std::strlen(local);
    long long count = 0;
    for (size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i + 1)) {
        size_t j = i + 1;
        while (j < xml.size() && j - i < 64 && xml[j] != ':' && xml[j] != '>' && xml[j] != '/' && xml[j] != ' ')
            ++j;
        const size_t start = j < xml.size() && xml[j] == ':' ? j + 1 : i + 1;
        if (xml.compare(start, n, local) == 0 && start + n < xml.size()) {
            const char after = xml[start + n];
            if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n')
                ++count;
        }
    }
    return count;
}

// The cause of a failure of libzip, in the treasurer's words: the system's cause when the
// system failed (a full disk, a read-only folder), else what is wrong with the archive.
QString zipCause(zip_error_t *e, FileError::Missing missing)
{
    if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
        return FileError::cause(zip_error_code_system(e), missing);
    switch (zip_error_code_zip(e)) {
    case ZIP_ER_NOZIP:
    case ZIP_ER_MULTIDISK: return QStringLiteral("o arquivo não é uma pasta de trabalho .xlsx");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPRESSED_DATA: return QStringLiteral("o arquivo está danificado");
    case ZIP_ER_EOF: return QStringLiteral("o arquivo está incompleto");
    case ZIP_ER_MEMORY: return QStringLiteral("memória insuficiente");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("o arquivo foi compactado de um modo que o sistema não lê");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("o arquivo está protegido por senha");
    case ZIP_ER_CHANGED: return QStringLiteral("o arquivo foi alterado por outro programa");
    case ZIP_ER_RDONLY: return FileError::cause(EROFS);
    default: return QStringLiteral("falha ao tratar o arquivo compactado (código %1)").arg(zip_error_code_zip(e));
    }
}

QString zipCause(zip_t *zip, FileError::Missing missing = FileError::MissingFile)
{
    return zipCause(zip_get_error(zip), missing);
}

std::string numberText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace

// The first cell of a shared formula, which holds its text.
struct SharedMaster {
    std::string text;
    int col = 0, row = 0;
};

struct Sheet {
    QString name;
    std::string part;
    bool loaded = false;
    bool modified = false;
    std::string data; // the part's text, parsed in place
    pugi::xml_document doc;
    pugi::xml_node sheetData;
    std::string prefix;
    std::map<int, pugi::xml_node> rows;
    std::map<std::string, SharedMaster> shared; // by the formula's "si"
};

struct CellKey {
    int sheet, col, row;
    bool operator<(const CellKey &o) const
    {
        return std::tie(sheet, col, row) < std::tie(o.sheet, o.col, o.row);
    }
};

// An area on a sheet: a cell, a referred area, a cell just written.
struct AreaRef {
    int sheet, c1, r1, c2, r2;
};

// Spans [lo, hi] of one column (rows) or one row (columns), each carrying the formula that
// refers to it. take() hands over every span that meets a given one and takes it out, in
// logarithmic time for each span handed over: the spans are ordered by their start, over a
// tree of the largest end of each part.
class SpanIndex {
public:
    void add(int lo, int hi, size_t formula) { m_spans.push_back({lo, hi, formula}); }

    void build()
    {
        std::sort(m_spans.begin(), m_spans.end(), [](const Span &a, const Span &b) { return a.lo < b.lo; });
        m_size = 1;
        while (m_size < m_spans.size())
            m_size *= 2;
        m_maxEnd.assign(2 * m_size, kTaken);
        for (size_t i = 0; i < m_spans.size(); ++i)
            m_maxEnd[m_size + i] = m_spans[i].hi;
        for (size_t i = m_size - 1; i >= 1; --i)
            m_maxEnd[i] = std::max(m_maxEnd[2 * i], m_maxEnd[2 * i + 1]);
    }

    template <class Found>
    void take(int lo, int hi, Found &found)
    {
        // the spans that start at hi or before, and of those the ones that end at lo or after
        const size_t starting = size_t(std::upper_bound(m_spans.begin(), m_spans.end(), hi,
                                                        [](int v, const Span &s) { return v < s.lo; })
                                       - m_spans.begin());
        if (starting > 0)
            take(1, 0, m_size, starting, lo, found);
    }

private:
    static constexpr int kTaken = std::numeric_limits<int>::min();
    struct Span {
        int lo, hi;
        size_t formula;
    };
    std::vector<Span> m_spans;
    std::vector<int> m_maxEnd;
    size_t m_size = 0;

    template <class Found>
    void take(size_t node, size_t from, size_t to, size_t starting, int lo, Found &found)
    {
        if (from >= starting || m_maxEnd[node] < lo)
            return;
        if (to - from == 1) {
            m_maxEnd[node] = kTaken;
            found(m_spans[from].formula);
            return;
        }
        const size_t mid = (from + to) / 2;
        take(2 * node, from, mid, starting, lo, found);
        take(2 * node + 1, mid, to, starting, lo, found);
        m_maxEnd[node] = std::max(m_maxEnd[2 * node], m_maxEnd[2 * node + 1]);
    }
};

// The references of the formulas to one sheet, indexed by the cells they name: a single cell
// by its address, an area no wider than kNarrow columns in each of its columns, one no taller
// than kNarrow rows in each of its rows, and the few larger ones in a list.
class SheetRefs {
public:
    void add(const AreaRef &a, size_t formula)
    {
        const int width = a.c2 - a.c1 + 1, height = a.r2 - a.r1 + 1;
        if (width == 1 && height == 1)
            m_cells[key(a.c1, a.r1)].push_back(formula);
        else if (width <= height && width <= kNarrow)
            for (int c = a.c1; c <= a.c2; ++c)
                m_columns[c].add(a.r1, a.r2, formula);
        else if (height < width && height <= kNarrow)
            for (int r = a.r1; r <= a.r2; ++r)
                m_rows[r].add(a.c1, a.c2, formula);
        else
            m_large.push_back({a, formula});
    }

    void build()
    {
        for (auto &[c, index] : m_columns)
            index.build();
        for (auto &[r, index] : m_rows)
            index.build();
    }

    // Hands over every formula whose reference meets the area, once: what was handed over is
    // taken out.
    template <class Found>
    void take(const AreaRef &w, Found &found)
    {
        const unsigned long long cells = (unsigned long long)(w.c2 - w.c1 + 1) * (unsigned long long)(w.r2 - w.r1 + 1);
        if (cells <= m_cells.size()) {
            for (int c = w.c1; c <= w.c2; ++c)
                for (int r = w.r1; r <= w.r2; ++r)
                    if (const auto it = m_cells.find(key(c, r)); it != m_cells.end()) {
                        const std::vector<size_t> formulas = std::move(it->second);
                        m_cells.erase(it);
                        for (size_t f : formulas)
                            found(f);
                    }
        } else {
            std::vector<size_t> met;
            for (auto it = m_cells.begin(); it != m_cells.end();) {
                const int c = int(it->first >> 32), r = int(it->first & 0xffffffffu);
                if (c >= w.c1 && c <= w.c2 && r >= w.r1 && r <= w.r2) {
                    met.insert(met.end(), it->second.begin(), it->second.end());
                    it = m_cells.erase(it);
                } else {
                    ++it;
                }
            }
            for (size_t f : met)
                found(f);
        }
        for (auto it = m_columns.lower_bound(w.c1); it != m_columns.end() && it->first <= w.c2; ++it)
            it->second.take(w.r1, w.r2, found);
        for (auto it = m_rows.lower_bound(w.r1); it != m_rows.end() && it->first <= w.r2; ++it)
            it->second.take(w.c1, w.c2, found);
        for (size_t i = 0; i < m_large.size();) {
            const AreaRef &a = m_large[i].first;
            if (a.c1 <= w.c2 && w.c1 <= a.c2 && a.r1 <= w.r2 && w.r1 <= a.r2) {
                const size_t f = m_large[i].second;
                m_large[i] = m_large.back();
                m_large.pop_back();
                found(f);
            } else {
                ++i;
            }
        }
    }

private:
    static constexpr int kNarrow = 16;
    static unsigned long long key(int c, int r) { return (unsigned long long)c << 32 | (unsigned)r; }
    std::unordered_map<unsigned long long, std::vector<size_t>> m_cells;
    std::map<int, SpanIndex> m_columns, m_rows;
    std::vector<std::pair<AreaRef, size_t>> m_large;
};

struct Workbook::Impl {
    QString path;
    zip_t *zip = nullptr;
    std::string workbookPart;
    pugi::xml_document workbook, workbookRels, contentTypes;
    std::vector<std::unique_ptr<Sheet>> sheets;
    std::vector<QString> sharedStrings;
    QString file;                    // the file written: a link's target
    std::string workbookData, workbookRelsData, contentTypesData;
    std::deque<std::string> buffers; // what the archive reads when it is written
    bool prepared = false;           // the changed parts are handed to the archive
    long long inflated = 0;          // bytes read out of the archive so far
    std::set<CellKey> written;       // the cells written, emptied included
    std::map<CellKey, CellValue> simple; // values found through the simple forms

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

    // The parsed parts are held within a memory limit: a change that would pass it fails.
    QString noMemory() const
    {
        return QStringLiteral("Não há memória suficiente para alterar a pasta de trabalho \"%1\": ela é grande demais.")
            .arg(QDir::toNativeSeparators(path));
    }

    QString tooLarge() const
    {
        return unreadable(QStringLiteral("a planilha é grande demais ou está danificada"));
    }

    // A part, inflated piece by piece: what the archive declares is not trusted, the bytes
    // that come out are counted.
    std::string read(const std::string &name)
    {
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        if (index < 0)
            throw WorkbookError(unreadable(QStringLiteral("falta a parte %1").arg(QString::fromStdString(name))));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0)
            throw WorkbookError(unreadable(zipCause(zip)));
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(WorkbookLimits::part))
            throw WorkbookError(tooLarge());
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(index), 0);
        if (!f)
            throw WorkbookError(unreadable(zipCause(zip)));
        std::string data;
        if (st.valid & ZIP_STAT_SIZE)
            data.reserve(size_t(st.size));
        constexpr size_t kPiece = 256 * 1024;
        bool failed = false, over = false;
        for (;;) {
            const size_t at = data.size();
            data.resize(at + kPiece);
            const zip_int64_t n = zip_fread(f, data.data() + at, kPiece);
            data.resize(at + size_t(std::max<zip_int64_t>(n, 0)));
            if (n < 0)
                failed = true;
            if (n <= 0)
                break;
            inflated += n;
            if (zip_int64_t(data.size()) > WorkbookLimits::part || inflated > WorkbookLimits::whole) {
                over = true;
                break;
            }
        }
        zip_fclose(f);
        if (over)
            throw WorkbookError(tooLarge());
        if (failed || ((st.valid & ZIP_STAT_SIZE) && data.size() != st.size))
            throw WorkbookError(unreadable(QStringLiteral("a parte %1 está danificada").arg(QString::fromStdString(name))));
        return data;
    }

    // A part parsed in place: the text stays with the document.
    void parse(pugi::xml_document &doc, std::string &data, const std::string &name)
    {
        data = read(name);
        const pugi::xml_parse_result r = doc.load_buffer_inplace(data.data(), data.size(), kParse, pugi::encoding_utf8);
        if (r.status == pugi::status_out_of_memory)
            throw WorkbookError(tooLarge());
        if (!r)
            throw WorkbookError(unreadable(QStringLiteral("a parte %1 não é XML válido").arg(QString::fromStdString(name))));
    }

    void replace(const std::string &name, std::string data)
    {
        buffers.push_back(std::move(data));
        const std::string &b = buffers.back();
        zip_source_t *src = zip_source_buffer(zip, b.data(), b.size(), 0);
        if (!src)
            throw WorkbookError(zipCause(zip));
        const zip_int64_t index = zip_name_locate(zip, name.c_str(), 0);
        const bool ok = index >= 0 ? zip_file_replace(zip, zip_uint64_t(index), src, 0) == 0
                                   : zip_file_add(zip, name.c_str(), src, 0) >= 0;
        if (!ok) {
            zip_source_free(src);
            throw WorkbookError(zipCause(zip));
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

    int indexOf(const Sheet &s) const
    {
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i].get() == &s)
                return int(i);
        return -1;
    }

    // A sheet named in a formula (names compare without regard to case); -1 when there is none.
    int sheetNamed(const std::string &name) const
    {
        const QString folded = u(name.c_str()).toCaseFolded();
        for (size_t i = 0; i < sheets.size(); ++i)
            if (sheets[i]->name.toCaseFolded() == folded)
                return int(i);
        return -1;
    }

    // The text of a cell's formula, a shared one as it reads in this cell. False when the
    // text cannot be had (a shared formula without its first cell, or moved off the sheet).
    static bool formulaText(const Sheet &s, pugi::xml_node f, int col, int row, std::string &text)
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
    void unshare(Sheet &s, pugi::xml_node c)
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
    pugi::xml_node writing(Sheet &s, int col, int row, bool create)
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

    // At the save: the formulas that reach a written cell, directly or through other formulas,
    // lose their cached values; a formula the layer cannot follow reaches every cell.
    //
    // The references are indexed by the cells they name, so that following the written cells
    // through the formulas takes time in proportion to the formulas and their references, not
    // to their product (a column where each cell refers to the one above is a chain of as many
    // steps as it has cells).
    void dropReachedValues()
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

    // A cell's value, or for a formula without one, what its simple form gives.
    bool simpleValue(int sheetIndex, int col, int row, CellValue *out)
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
};

Workbook::Workbook(const QString &path) : d(std::make_unique<Impl>())
{
    d->path = QFileInfo(path).absoluteFilePath();
    // Through a link, the file itself is read and written; the link stays.
    const QFileInfo info(d->path);
    d->file = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : d->path;
    int err = 0;
    d->zip = zip_open(QFile::encodeName(d->file).constData(), 0, &err);
    if (!d->zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString why = zipCause(&e, FileError::MissingFile);
        zip_error_fini(&e);
        throw WorkbookError(d->unreadable(why));
    }

    // The workbook part, from the package's relationships.
    pugi::xml_document rootRels;
    std::string rootRelsData;
    d->parse(rootRels, rootRelsData, "_rels/.rels");
    for (pugi::xml_node r = rootRels.document_element().first_child(); r; r = r.next_sibling())
        if (is(r, "Relationship") && endsWith(r.attribute("Type").value(), "/officeDocument"))
            d->workbookPart = resolve(std::string(), r.attribute("Target").value());
    if (d->workbookPart.empty())
        throw WorkbookError(d->unreadable(QStringLiteral("não há pasta de trabalho no arquivo")));
    d->parse(d->workbook, d->workbookData, d->workbookPart);
    d->parse(d->workbookRels, d->workbookRelsData, relsOf(d->workbookPart));
    d->parse(d->contentTypes, d->contentTypesData, "[Content_Types].xml");

    const std::string folder = folderOf(d->workbookPart);
    std::map<std::string, std::pair<std::string, std::string>> rels; // id -> (type, part)
    for (pugi::xml_node r = d->workbookRels.document_element().first_child(); r; r = r.next_sibling())
        if (is(r, "Relationship") && std::strcmp(r.attribute("TargetMode").value(), "External") != 0)
            rels[r.attribute("Id").value()] = {r.attribute("Type").value(), resolve(folder, r.attribute("Target").value())};

    for (const auto &[id, rel] : rels)
        if (endsWith(rel.first.c_str(), "/sharedStrings") && d->has(rel.second)) {
            pugi::xml_document sst;
            std::string data = d->read(rel.second);
            const long long items = countItems(data, "si");
            if (items > WorkbookLimits::sharedStrings)
                throw WorkbookError(d->tooLarge());
            const pugi::xml_parse_result r = sst.load_buffer_inplace(data.data(), data.size(), kParse, pugi::encoding_utf8);
            if (r.status == pugi::status_out_of_memory)
                throw WorkbookError(d->tooLarge());
            if (!r)
                throw WorkbookError(d->unreadable(QStringLiteral("a parte %1 não é XML válido").arg(QString::fromStdString(rel.second))));
            d->sharedStrings.reserve(size_t(items));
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

QString Workbook::formula(const QString &sheet, const QString &ref) const
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    const pugi::xml_node c = d->find(s, col, row, false);
    const pugi::xml_node f = child(c, "f");
    std::string text;
    if (!f || !Impl::formulaText(s, f, col, row, text))
        return QString();
    return u(text.c_str());
}

bool Workbook::simpleValue(const QString &sheet, const QString &ref, CellValue *value) const
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    return d->simpleValue(d->indexOf(s), col, row, value);
}

void Workbook::checkWritable() const
{
    const QByteArray name = QFile::encodeName(d->file);
    struct stat st;
    int err = ::stat(name.constData(), &st) == 0 && ::access(name.constData(), W_OK) == 0 ? 0 : errno;
    // The superuser may write any file: the owner's write permission says whether this one
    // is meant to be written.
    if (err == 0 && ::geteuid() == 0 && (st.st_mode & S_IWUSR) == 0)
        err = EACCES;
    if (err == EACCES || err == EPERM)
        throw WorkbookError(QStringLiteral("A pasta de trabalho \"%1\" está protegida contra gravação: este usuário não pode "
                                           "alterá-la. Libere a gravação do arquivo (ou escolha uma cópia que possa ser "
                                           "alterada) e tente novamente.")
                                .arg(QDir::toNativeSeparators(d->path)));
    // The save writes the new file beside the old one, in its folder.
    const QString folder = QFileInfo(d->file).absolutePath();
    if (err == 0 && ::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        throw WorkbookError(QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": a pasta %2 não aceita gravação (%3).")
                                .arg(QDir::toNativeSeparators(d->path), QDir::toNativeSeparators(folder),
                                     FileError::cause(errno, FileError::MissingFolder)));
    if (err != 0)
        throw WorkbookError(QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(d->path), FileError::cause(err)));
}

void Workbook::setNumber(const QString &sheet, const QString &ref, double value)
{
    if (!std::isfinite(value))
        throw WorkbookError(QStringLiteral("Valor inválido para a célula %1.").arg(ref));
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    pugi::xml_node c = d->writing(s, col, row, true);
    Impl::empty(c);
    if (!Impl::add(c, s.prefix + "v").text().set(numberText(value).c_str()))
        throw WorkbookError(d->noMemory());
}

void Workbook::setText(const QString &sheet, const QString &ref, const QString &text)
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    pugi::xml_node c = d->writing(s, col, row, true);
    Impl::empty(c);
    pugi::xml_node t = Impl::add(c, s.prefix + "is").append_child((s.prefix + "t").c_str());
    const bool espacos = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    if (!c.append_attribute("t").set_value("inlineStr") || (espacos && !t.append_attribute("xml:space").set_value("preserve"))
        || !t.text().set(text.toUtf8().constData()))
        throw WorkbookError(d->noMemory());
}

void Workbook::clear(const QString &sheet, const QString &ref)
{
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    if (pugi::xml_node c = d->writing(s, col, row, false))
        Impl::empty(c);
}

void Workbook::save()
{
    if (!d->zip)
        throw WorkbookError(QStringLiteral("A pasta de trabalho já foi gravada."));
    checkWritable();
    if (!d->prepared) {
    try {
        // The formulas that reach a written cell lose their cached values; the worksheets
        // that changed are written again.
        d->dropReachedValues();
        for (auto &s : d->sheets)
            if (s->modified)
                d->replace(s->part, serialize(s->doc));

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
                    throw WorkbookError(zipCause(d->zip));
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
        const QString why = zipCause(d->zip, FileError::MissingFolder);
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
