#pragma once

// The workbook's insides, shared by the files that open, read, change and save it: the parts
// held in memory (Workbook::Impl with its sheets) and the helpers that read their XML and word
// libzip's failures.

#include "Workbook.h"

#include "FileError.h"

#include <QDir>

#include <pugixml.hpp>
#include <zip.h>

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Xlsx {

constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_ws_pcdata;

// Element and attribute names are compared without their namespace prefix ("x:c" is "c").
inline const char *localName(const char *name)
{
    const char *c = std::strchr(name, ':');
    return c ? c + 1 : name;
}

inline bool is(const pugi::xml_node &n, const char *local)
{
    return n.type() == pugi::node_element && std::strcmp(localName(n.name()), local) == 0;
}

inline pugi::xml_node child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (is(c, local))
            return c;
    return {};
}

// The XML of the package's parts (WorkbookXml.cpp).
std::string prefixOf(const pugi::xml_node &n);
bool endsWith(const char *text, const char *tail);
std::string resolve(const std::string &folder, const std::string &target);
std::string folderOf(const std::string &part);
std::string relsOf(const std::string &part);
std::string serialize(const pugi::xml_document &doc);
QString stringItem(const pugi::xml_node &item);

inline QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// libzip's failures in words (WorkbookArchive.cpp).
QString zipCause(zip_error_t *e, FileError::Missing missing);
QString zipCause(zip_t *zip, FileError::Missing missing = FileError::MissingFile);

} // namespace Xlsx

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

    // The archive's parts, read within the limits and handed back changed (WorkbookArchive.cpp).
    std::string read(const std::string &name);
    void parse(pugi::xml_document &doc, std::string &data, const std::string &name);
    void parseText(pugi::xml_document &doc, std::string &data, const std::string &name);
    void replace(const std::string &name, std::string data);

    // The worksheets in memory (WorkbookSheet.cpp).
    Sheet &sheet(const QString &name);
    void load(Sheet &s);
    static int columnOf(const pugi::xml_node &c);
    pugi::xml_node find(Sheet &s, int col, int row, bool create);
    static void widen(Sheet &s, pugi::xml_node row, int col, int r);
    static void empty(pugi::xml_node c);
    static pugi::xml_node firstExtra(pugi::xml_node c);
    static pugi::xml_node add(pugi::xml_node c, const std::string &name);
    CellValue value(const pugi::xml_node &c) const;
    int indexOf(const Sheet &s) const;
    int sheetNamed(const std::string &name) const;
    static bool formulaText(const Sheet &s, pugi::xml_node f, int col, int row, std::string &text);
    void unshare(Sheet &s, pugi::xml_node c);
    pugi::xml_node writing(Sheet &s, int col, int row, bool create);

    // The cached values a save drops (WorkbookReach.cpp).
    void dropReachedValues();

    // A formula's value in its simple forms (WorkbookSimple.cpp).
    bool simpleValue(int sheetIndex, int col, int row, CellValue *out);
};
