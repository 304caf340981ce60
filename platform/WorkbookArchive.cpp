// The workbook's archive: its parts inflated within the limits and parsed within the memory
// limit, the changed parts handed back to it, and libzip's failures in the treasurer's words.
#include "WorkbookInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

using namespace Xlsx;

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

} // namespace

namespace Xlsx {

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
    case ZIP_ER_NOENT: return FileError::cause(ENOENT, FileError::MissingFile); // the workbook itself
    default: return QStringLiteral("falha ao tratar o arquivo compactado (código %1)").arg(zip_error_code_zip(e));
    }
}

QString zipCause(zip_t *zip, FileError::Missing missing)
{
    return zipCause(zip_get_error(zip), missing);
}

} // namespace Xlsx

// A part, inflated piece by piece: what the archive declares is not trusted, the bytes
// that come out are counted.
std::string Workbook::Impl::read(const std::string &name)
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
void Workbook::Impl::parse(pugi::xml_document &doc, std::string &data, const std::string &name)
{
    data = read(name);
    parseText(doc, data, name);
}

// A part's text parsed in place. A DOCTYPE is refused: no spreadsheet program writes one, its
// entities are never expanded here, and a save would write their references back as text.
void Workbook::Impl::parseText(pugi::xml_document &doc, std::string &data, const std::string &name)
{
    const pugi::xml_parse_result r = doc.load_buffer_inplace(data.data(), data.size(), kParse, pugi::encoding_utf8);
    if (r.status == pugi::status_out_of_memory)
        throw WorkbookError(tooLarge());
    if (!r)
        throw WorkbookError(unreadable(QStringLiteral("a parte %1 não é XML válido").arg(QString::fromStdString(name))));
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            throw WorkbookError(unreadable(QStringLiteral("a parte %1 traz uma declaração DOCTYPE, que nenhum programa de "
                                                          "planilhas grava")
                                               .arg(QString::fromStdString(name)))
                                + QStringLiteral("\rAbra a pasta de trabalho no programa de planilhas (LibreOffice Calc ou "
                                                 "Excel), salve-a e tente novamente."));
}

void Workbook::Impl::replace(const std::string &name, std::string data)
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
