// The libzip source that writes a workbook's new archive under a hidden name beside it.
#include "ZipFileSource.h"

#include "FileError.h"
#include "SafeFile.h"
#include "TempFile.h"

#include <QFile>

#include <cerrno>
#include <memory>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The state behind one source. After zip_source_function_create succeeds, libzip hands it back to
// command with every call, and command deletes it on ZIP_SOURCE_FREE. The error field holds the
// last failure, which libzip fetches through ZIP_SOURCE_ERROR.
struct Source {
    QString path;
    zip_source_t *file = nullptr; // libzip's own source of the file: every read goes to it
    // The new archive being written. It is null outside a write, and every write command checks
    // for that before using it.
    std::unique_ptr<TempFile> out;
    zip_error_t error;
};

// A failure of the file's own source, passed on.
zip_int64_t fileFailed(Source *s)
{
    // Copies the inner file source's error into s->error, so that ZIP_SOURCE_ERROR reports what
    // really failed. The -1 is libzip's failure return.
    zip_error_t *e = zip_source_error(s->file);
    zip_error_set(&s->error, zip_error_code_zip(e), zip_error_code_system(e));
    return -1;
}

// Records the zip and system error pair for ZIP_SOURCE_ERROR and returns the -1 that libzip takes
// as failure.
zip_int64_t failed(Source *s, int zipError, int systemError)
{
    zip_error_set(&s->error, zipError, systemError);
    return -1;
}

// ::write may take fewer bytes than asked. The loop moves p and left on by what each call wrote
// until nothing is left: 10000 bytes written as 8192 and then 1808 return 10000. A call cut short
// by a signal (EINTR) is retried. Any other error stops with ZIP_ER_WRITE and its errno.
zip_int64_t writeAll(Source *s, const void *data, zip_uint64_t length)
{
    const char *p = static_cast<const char *>(data);
    zip_uint64_t left = length;
    while (left > 0) {
        const ssize_t n = ::write(s->out->fd(), p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(s, ZIP_ER_WRITE, errno);
        }
        p += n;
        left -= zip_uint64_t(n);
    }
    return zip_int64_t(length);
}

// libzip's callback for every command. The reading commands go straight to the file's own source,
// and the writing commands go to the TempFile in out.
zip_int64_t command(void *userdata, void *data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    auto *s = static_cast<Source *>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return zip_source_open(s->file) == 0 ? 0 : fileFailed(s);
    case ZIP_SOURCE_READ: {
        const zip_int64_t n = zip_source_read(s->file, data, length);
        return n >= 0 ? n : fileFailed(s);
    }
    case ZIP_SOURCE_CLOSE:
        return zip_source_close(s->file) == 0 ? 0 : fileFailed(s);
    case ZIP_SOURCE_STAT: {
        // ZIP_SOURCE_GET_ARGS yields null, with s->error set, when length is too small for the
        // argument struct.
        zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
        if (!st)
            return -1;
        // On success, STAT answers with the size of the struct it filled.
        return zip_source_stat(s->file, st) == 0 ? zip_int64_t(sizeof(*st)) : fileFailed(s);
    }
    case ZIP_SOURCE_SEEK: {
        auto *a = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &s->error);
        if (!a)
            return -1;
        return zip_source_seek(s->file, a->offset, a->whence) == 0 ? 0 : fileFailed(s);
    }
    case ZIP_SOURCE_TELL: {
        const zip_int64_t at = zip_source_tell(s->file);
        return at >= 0 ? at : fileFailed(s);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    // FREE is the last command. It frees the inner source and deletes s, so nothing may use s
    // after it.
    case ZIP_SOURCE_FREE:
        zip_source_free(s->file);
        zip_error_fini(&s->error);
        delete s;
        return 0;

    case ZIP_SOURCE_BEGIN_WRITE:
        // the new archive keeps the file's permissions
        s->out = std::make_unique<TempFile>(s->path, QFile::permissions(s->path));
        // On an open failure the TempFile is dropped, so out stays null and any later write fails
        // with ZIP_ER_INTERNAL instead of using a descriptor that never opened.
        if (!s->out->isOpen()) {
            const int e = s->out->error();
            s->out.reset();
            return failed(s, ZIP_ER_TMPOPEN, e);
        }
        return 0;
    case ZIP_SOURCE_WRITE:
        return s->out ? writeAll(s, data, length) : failed(s, ZIP_ER_INTERNAL, 0);
    case ZIP_SOURCE_SEEK_WRITE: {
        auto *a = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &s->error);
        if (!a)
            return -1;
        if (!s->out)
            return failed(s, ZIP_ER_INTERNAL, 0);
        return ::lseek(s->out->fd(), off_t(a->offset), a->whence) >= 0 ? 0 : failed(s, ZIP_ER_SEEK, errno);
    }
    case ZIP_SOURCE_TELL_WRITE: {
        if (!s->out)
            return failed(s, ZIP_ER_INTERNAL, 0);
        const off_t at = ::lseek(s->out->fd(), 0, SEEK_CUR);
        return at >= 0 ? zip_int64_t(at) : failed(s, ZIP_ER_TELL, errno);
    }
    // The data is synced to disk before the rename makes it the file at path. The file at path is
    // replaced only when renameOver returns 0, and a failed fsync or rename drops the new archive.
    case ZIP_SOURCE_COMMIT_WRITE: {
        if (!s->out)
            return failed(s, ZIP_ER_INTERNAL, 0);
        if (::fsync(s->out->fd()) != 0) {
            const int e = errno;
            s->out.reset();
            return failed(s, ZIP_ER_WRITE, e);
        }
        if (const int e = s->out->renameOver(s->path)) {
            s->out.reset();
            return failed(s, ZIP_ER_RENAME, e);
        }
        s->out.reset();
        return 0;
    }
    // Rollback drops the new archive and never touches the file at path.
    case ZIP_SOURCE_ROLLBACK_WRITE:
        s->out.reset();
        return 0;
    case ZIP_SOURCE_REMOVE:
        return ::unlink(QFile::encodeName(s->path).constData()) == 0 ? 0 : failed(s, ZIP_ER_REMOVE, errno);
    case ZIP_SOURCE_ACCEPT_EMPTY:
        return 0; // an empty file is no archive
    case ZIP_SOURCE_SUPPORTS:
        // Advertises libzip's writable set plus ACCEPT_EMPTY. Any other command falls to default
        // and fails with ZIP_ER_OPNOTSUPP.
        return ZIP_SOURCE_SUPPORTS_WRITABLE | ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_ACCEPT_EMPTY);
    default:
        return failed(s, ZIP_ER_OPNOTSUPP, 0);
    }
}

} // namespace

// Builds the inner file source over the whole file and wraps it in command. On any failure it
// returns nullptr, with error set either here or by libzip.
zip_source_t *zipFileSource(const QString &path, zip_error_t *error)
{
    // libzip's file source would open a named pipe of the name and wait on it for ever
    if (const int e = SafeFile::whyNotRegular(path); e == FileError::NotRegular) {
        // Only the NotRegular answer stops here, and it is passed on as the system half of
        // ZIP_ER_OPEN.
        zip_error_set(error, ZIP_ER_OPEN, e);
        return nullptr;
    }
    // The arguments 0 and -1 cover the file from its start to its end.
    zip_source_t *file = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, error);
    if (!file)
        return nullptr;
    auto *s = new Source;
    s->path = path;
    s->file = file;
    zip_error_init(&s->error);
    zip_source_t *src = zip_source_function_create(command, s, error);
    // If the wrapper cannot be made, nothing else will free s or file, so both are released here
    // before nullptr goes back.
    if (!src) {
        zip_source_free(file);
        zip_error_fini(&s->error);
        delete s;
    }
    return src;
}
