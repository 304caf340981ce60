// A workbook opened (its parts, shared strings and sheet list) and its cells read and written by
// sheet name and A1 address.
#include "Workbook.h"

#include "WorkbookInternal.h"
#include "ZipFileSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <map>

using namespace Xlsx;

namespace {

// The relationship id of a <sheet>: the attribute "id" in the relationships namespace.
const char *relationshipId(const pugi::xml_node &sheet)
{
    // Any prefixed attribute whose local name is "id" counts, whatever its prefix ("r:id"). An
    // unprefixed "id" is passed over, and "" comes back when there is none.
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute()) {
        const char *name = a.name();
        const char *c = std::strchr(name, ':');
        if (c && std::strcmp(c + 1, "id") == 0)
            return a.value();
    }
    return "";
}

// How many elements of a local name a part holds, counted over its text before it is parsed
// (an upper bound: one inside a comment counts too).
long long countItems(const std::string &xml, const char *local)
{
    const size_t n = std::strlen(local);
    long long count = 0;
    // At each '<' the name is read up to a prefix colon, '>', '/' or a space, so "<x:si>" and "<si
    // " count. "</si>" and "<sit>" do not, since the text after the local name must be a
    // delimiter.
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

// to_chars gives the shortest text that reads back to the same double: 0.1 gives "0.1".
std::string numberText(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

} // namespace

Workbook::Workbook(const QString &path) : d(std::make_unique<Impl>())
{
    // The absolute path is what the error messages show.
    d->path = QFileInfo(path).absoluteFilePath();
    // Through a link, the file itself is read and written; the link stays.
    const QFileInfo info(d->path);
    // canonicalFilePath() is empty when the link's target does not exist; the path itself is then
    // used.
    d->file = info.isSymLink() && !info.canonicalFilePath().isEmpty() ? info.canonicalFilePath() : d->path;
    // A save writes the new archive under a hidden name beside the file (ZipFileSource).
    zip_error_t e;
    zip_error_init(&e);
    zip_source_t *src = zipFileSource(d->file, &e);
    // When the open fails, the source is freed here. When the source itself could not be made, the
    // zip stays null and e holds the cause.
    if (src && !(d->zip = zip_open_from_source(src, 0, &e)))
        zip_source_free(src);
    if (!d->zip) {
        const QString why = zipCause(&e, FileError::MissingFile);
        zip_error_fini(&e);
        throw WorkbookError(d->unreadable(why));
    }
    zip_error_fini(&e);

    // The workbook part, from the package's relationships.
    pugi::xml_document rootRels;
    std::string rootRelsData;
    d->parse(rootRels, rootRelsData, "_rels/.rels");
    // The target is resolved from the package root. When several officeDocument relationships
    // match, the last one is kept.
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
    // External targets are links, not parts, and are skipped. A repeated Id keeps its last target.
    for (pugi::xml_node r = d->workbookRels.document_element().first_child(); r; r = r.next_sibling())
        if (is(r, "Relationship") && std::strcmp(r.attribute("TargetMode").value(), "External") != 0)
            rels[r.attribute("Id").value()] = {r.attribute("Type").value(), resolve(folder, r.attribute("Target").value())};

    // A shared-strings relationship whose part is missing is skipped instead of failing in read().
    // The items are counted before parsing, so an oversized table is refused before its tree is
    // built.
    for (const auto &[id, rel] : rels)
        if (endsWith(rel.first.c_str(), "/sharedStrings") && d->has(rel.second)) {
            pugi::xml_document sst;
            std::string data = d->read(rel.second);
            const long long items = countItems(data, "si");
            if (items > WorkbookLimits::sharedStrings)
                throw WorkbookError(d->tooLarge());
            d->parseText(sst, data, rel.second);
            d->sharedStrings.reserve(size_t(items));
            for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling())
                if (is(si, "si"))
                    d->sharedStrings.push_back(stringItem(si));
        }

    const pugi::xml_node sheets = child(d->workbook.document_element(), "sheets");
    // Sheets keep the workbook's order. A sheet whose relationship is missing or not a worksheet
    // is left out of sheetNames(), and its cells are not read here.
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
    // The match is exact and case-sensitive, and the list is built anew on each call.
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
    // The lookup runs with create false, so reading a cell adds no row or cell to the sheet.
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
    // An empty string means either no <f> element or a formula text that formulaText() could not
    // produce.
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

void Workbook::setNumber(const QString &sheet, const QString &ref, double value)
{
    // NaN and infinities are refused before the address is checked or the sheet is touched.
    if (!std::isfinite(value))
        throw WorkbookError(QStringLiteral("Valor inválido para a célula %1.").arg(ref));
    int col = 0, row = 0;
    checkRef(ref, &col, &row);
    Sheet &s = d->sheet(sheet);
    pugi::xml_node c = d->writing(s, col, row, true);
    Impl::empty(c);
    // Under the memory limit on the parsed parts, a failed allocation makes set() return false,
    // which is reported as noMemory().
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
    // Text with leading or trailing whitespace gets xml:space="preserve", so " a " keeps its
    // spaces when read back.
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
    // With create false, a cell that does not exist is not created just to be emptied.
    if (pugi::xml_node c = d->writing(s, col, row, false))
        Impl::empty(c);
}

bool Workbook::parseRef(const QString &ref, int *column, int *row)
{
    int i = 0, col = 0, r = 0;
    // " $e$12 " becomes "E12": trimmed, upper-cased and stripped of every '$'.
    const QString s = ref.trimmed().toUpper().remove(QLatin1Char('$'));
    // At most three letters are read: "E" gives 5, "AB" gives 1*26+2 = 28, and "XFD" gives
    // (24*26+6)*26+4 = 16384.
    while (i < s.size() && s[i] >= QLatin1Char('A') && s[i] <= QLatin1Char('Z') && i < 3)
        col = col * 26 + (s[i++].unicode() - 'A' + 1);
    // A reference with no letters, or with nothing after them, fails. A fourth letter later fails
    // the digit test.
    if (i == 0 || i == s.size())
        return false;
    for (; i < s.size(); ++i) {
        // The bound is checked before the next digit is added, so r*10+9 stays within int.
        if (!s[i].isDigit() || r > 10000000)
            return false;
        r = r * 10 + s[i].digitValue();
    }
    // Row 0 fails, as does any column past 16384 ("XFE").
    if (r < 1 || col > 16384)
        return false;
    *column = col;
    *row = r;
    return true;
}

QString Workbook::columnName(int column)
{
    QString name;
    // This is the inverse of parseRef's letters: 28 gives 'B', then (27)/26 = 1 gives 'A', making
    // "AB". Zero or a negative column gives an empty string.
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar('A' + (c - 1) % 26));
    return name;
}
