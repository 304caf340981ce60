// The XML of the package's parts: names without their prefix, relationships' targets as part
// names, a part written out, the text of a string item.
#include "WorkbookInternal.h"

#include <string>
#include <vector>

namespace Xlsx {

std::string prefixOf(const pugi::xml_node &n)
{
    const char *name = n.name();
    const char *c = std::strchr(name, ':');
    return c ? std::string(name, size_t(c - name) + 1) : std::string();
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

} // namespace Xlsx
