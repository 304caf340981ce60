// Writing the workbook back: whether the file may be written, the changed parts handed to the
// archive, and the archive written under a hidden name beside the file and renamed over it.
#include "WorkbookInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

using namespace Xlsx;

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

    // libzip writes the new archive into a hidden temporary file of the same folder (after
    // removing what a save killed earlier left there) and renames it over the workbook
    // (ZipFileSource); on a failure the workbook stays as it was and the save can be tried again.
    if (zip_close(d->zip) != 0) {
        const QString why = zipCause(d->zip, FileError::MissingFolder);
        throw WorkbookError(QStringLiteral("Não foi possível gravar a pasta de trabalho \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(d->path), why));
    }
    d->zip = nullptr;
}
