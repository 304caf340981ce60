// The files that SQLite reads beside the database as part of it, looked at before SQLite sees
// them: the journal of a save cut short is rolled back only when it is this file's own, no
// write-ahead log is ever applied, and a link, a folder or a pipe under their names (and under
// the shared memory's, beside a file in write-ahead-log mode) is named.
#include "LocalDatabaseInternal.h"

#include "FileError.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

quint32 bigEndian(const QByteArray &b, qsizetype at)
{
    quint32 v = 0;
    for (qsizetype i = 0; i < 4; ++i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

quint32 pageSizeOf(const QByteArray &header)
{
    const quint32 v = (quint32(quint8(header[16])) << 8) | quint8(header[17]);
    return v == 1 ? 65536 : v;
}

bool powerOfTwo(quint32 v, quint32 least, quint32 most)
{
    return v >= least && v <= most && (v & (v - 1)) == 0;
}

// A regular file opened without following a link and without waiting (SQLite holds no lock on
// a journal, so closing a descriptor of it drops none).
class Journal {
public:
    explicit Journal(const QString &name)
        : m_name(name), m_fd(::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC))
    {
        struct stat st;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode))
            m_size = st.st_size;
    }
    ~Journal()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    qint64 size() const { return m_size; }
    // n bytes at `at` into `into`; false when the file holds fewer. A read that fails is said
    // with its cause.
    bool read(qint64 at, qint64 n, char *into) const
    {
        if (at < 0 || n < 0 || at + n > m_size)
            return false;
        qint64 lidos = 0;
        while (lidos < n) {
            const ssize_t r = ::pread(m_fd, into + lidos, size_t(n - lidos), at + lidos);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                throw FileFailure(errno, QStringLiteral("Não foi possível ler o arquivo"), m_name, FileError::MissingFile);
            if (r == 0)
                return false;
            lidos += r;
        }
        return true;
    }
    // n bytes at `at`, or nothing when the file holds fewer.
    QByteArray read(qint64 at, qint64 n) const
    {
        if (at < 0 || n < 0 || at + n > m_size)
            return QByteArray();
        QByteArray b(n, Qt::Uninitialized);
        return read(at, n, b.data()) ? b : QByteArray();
    }

private:
    QString m_name;
    int m_fd;
    qint64 m_size = -1;
};

// What rolling a journal back would write into the file, read as SQLite reads a hot journal: a
// header (the magic, the records that follow it, the checksum's start, the file's page count
// before the save, the sector the header fills and the page size), then the records (page
// number, the page as the save found it, checksum), segment after segment. The rollback cuts the
// file to the page count of the first header (or lengthens it with empty pages) and stops at the
// first record that is not whole, that names page 0 or the lock page, or whose checksum fails; a
// record of a page past that count writes nothing. Only where each page lies in the journal is
// kept, and page 1.
struct Rollback {
    bool writes = false; // a header that SQLite acts on
    quint32 pageSize = 0;
    quint32 pages = 0;
    QByteArray page1; // page 1 as the save found it, when the journal gives it back
    QHash<quint32, qint64> back; // each page given back, and where the journal holds it (its last record)
};

Rollback readRollback(const Journal &j, quint32 filePageSize)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    // SQLite looks for a first header only in a journal of a whole sector of its own (512 bytes
    // at least)
    constexpr qint64 firstSector = 512;
    Rollback r;
    if (j.size() < firstSector)
        return r;
    qint64 at = 0;
    quint32 sector = 0;
    QByteArray rec;
    for (bool first = true;; first = false) {
        if (!first)
            at = ((at - 1) / sector + 1) * sector;
        if (at + (first ? firstSector : qint64(sector)) > j.size())
            return r;
        const QByteArray header = j.read(at, 28);
        if (header.size() < 28 || !header.startsWith(magic))
            return r;
        quint32 records = bigEndian(header, 8);
        const quint32 checksumStart = bigEndian(header, 12);
        if (first) {
            sector = bigEndian(header, 20);
            quint32 pageSize = bigEndian(header, 24);
            if (pageSize == 0) // written so by versions before 3.5.8: the file's own
                pageSize = filePageSize;
            if (!powerOfTwo(pageSize, 512, 65536) || !powerOfTwo(sector, 32, 65536))
                return r;
            r.writes = true;
            r.pageSize = pageSize;
            r.pages = bigEndian(header, 16);
            rec.resize(qint64(pageSize) + 8);
        }
        at += sector;
        const qint64 record = qint64(r.pageSize) + 8;
        if (records == 0xffffffff)
            records = quint32((j.size() - sector) / record);
        const quint32 lockPage = quint32(0x40000000 / r.pageSize) + 1;
        for (quint32 n = 0; n < records; ++n) {
            if (!j.read(at, record, rec.data()))
                return r;
            at += record;
            const quint32 page = bigEndian(rec, 0);
            if (page == 0 || page == lockPage)
                return r;
            if (page > r.pages)
                continue;
            quint32 sum = checksumStart;
            for (qint64 i = qint64(r.pageSize) - 200; i > 0; i -= 200)
                sum += quint8(rec[4 + i]);
            if (sum != bigEndian(rec, record - 4))
                return r;
            if (page == 1)
                r.page1 = rec.mid(4, r.pageSize);
            r.back.insert(page, at - record + 4);
        }
    }
}

QString native(const QString &name)
{
    return QDir::toNativeSeparators(name);
}

// The file that the rollback would leave, as SQLite reads it: each page that the journal gives
// back read from the journal, every other one from the file, only when SQLite asks for it (no
// image of the file is made). A read that fails is said with its cause once SQLite gives up.
class RollbackView {
public:
    RollbackView(const Rollback &r, const Journal &journal, const QString &journalName, const LocalDb::SqliteFile &file,
                 const QString &path)
        : m_r(r), m_journal(journal), m_journalName(journalName), m_file(file), m_path(path), m_fileSize(file.size())
    {
    }

    // An older file of ours: one without our application id, with its schema version and its two
    // saved-query tables, as the opening knows one.
    bool olderOfOurs()
    {
        Current current(this);
        sqlite3 *db = nullptr;
        sqlite3_stmt *q = nullptr;
        bool older = false;
        int rc = sqlite3_open_v2("file:orv-rollback?immutable=1", &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs()->zName);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db,
                                    "SELECT application_id = 0 AND user_version >= 1 AND (SELECT count(*) FROM sqlite_master "
                                    "WHERE type = 'table' AND name IN ('Consultas', 'ConsultaParametros')) = 2 "
                                    "FROM pragma_user_version, pragma_application_id",
                                    -1, &q, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(q)) == SQLITE_ROW)
            older = sqlite3_column_int(q, 0) != 0;
        sqlite3_finalize(q);
        sqlite3_close(db);
        if (m_failure)
            throw *m_failure;
        if (m_outOfMemory || (rc & 0xff) == SQLITE_NOMEM)
            throw std::bad_alloc();
        return older;
    }

private:
    struct File {
        sqlite3_file base;
        RollbackView *view;
    };
    // The view that the file layer opens now (one at a time, on the thread that asks).
    static thread_local RollbackView *t_current;
    struct Current {
        explicit Current(RollbackView *v) { t_current = v; }
        ~Current() { t_current = nullptr; }
    };

    int read(char *into, int n, sqlite3_int64 at)
    {
        const qint64 pageSize = m_r.pageSize;
        const qint64 size = qint64(m_r.pages) * pageSize;
        int rc = SQLITE_OK;
        if (at + n > size) {
            const qint64 inside = std::clamp<qint64>(size - at, 0, n);
            std::memset(into + inside, 0, size_t(n - inside));
            n = int(inside);
            rc = SQLITE_IOERR_SHORT_READ;
        }
        try {
            while (n > 0) {
                const quint32 page = quint32(at / pageSize) + 1;
                const qint64 within = at % pageSize;
                const int part = int(std::min<qint64>(n, pageSize - within));
                const auto it = m_r.back.constFind(page);
                if (it != m_r.back.cend()) {
                    if (!m_journal.read(*it + within, part, into))
                        throw FileFailure(EIO, QStringLiteral("Não foi possível ler o arquivo"), m_journalName,
                                          FileError::MissingFile);
                } else if (at < m_fileSize) {
                    const int got = m_file.read(into, part, at);
                    if (got != SQLITE_OK && got != SQLITE_IOERR_SHORT_READ)
                        throw FileFailure(EIO, QStringLiteral("Não foi possível ler o arquivo"), m_path, FileError::MissingFile);
                } else {
                    std::memset(into, 0, size_t(part));
                }
                into += part;
                at += part;
                n -= part;
            }
        } catch (const OrvError &e) {
            m_failure = e;
            return SQLITE_IOERR_READ;
        } catch (const std::bad_alloc &) {
            m_outOfMemory = true;
            return SQLITE_IOERR_NOMEM;
        }
        return rc;
    }

    static RollbackView *of(sqlite3_file *f) { return reinterpret_cast<File *>(f)->view; }
    // the default file layer, for what a view does not do itself
    static sqlite3_vfs *system(sqlite3_vfs *) { return sqlite3_vfs_find(nullptr); }

    static int open(sqlite3_vfs *, sqlite3_filename, sqlite3_file *f, int flags, int *outFlags)
    {
        f->pMethods = nullptr;
        if (!t_current || !(flags & SQLITE_OPEN_MAIN_DB))
            return SQLITE_CANTOPEN;
        static const sqlite3_io_methods methods = {
            1,
            [](sqlite3_file *) { return SQLITE_OK; },
            [](sqlite3_file *f, void *into, int n, sqlite3_int64 at) { return of(f)->read(static_cast<char *>(into), n, at); },
            [](sqlite3_file *, const void *, int, sqlite3_int64) { return SQLITE_READONLY; },
            [](sqlite3_file *, sqlite3_int64) { return SQLITE_READONLY; },
            [](sqlite3_file *, int) { return SQLITE_OK; },
            [](sqlite3_file *f, sqlite3_int64 *size) {
                *size = sqlite3_int64(of(f)->m_r.pages) * of(f)->m_r.pageSize;
                return SQLITE_OK;
            },
            [](sqlite3_file *, int) { return SQLITE_OK; },
            [](sqlite3_file *, int) { return SQLITE_OK; },
            [](sqlite3_file *, int *reserved) {
                *reserved = 0;
                return SQLITE_OK;
            },
            [](sqlite3_file *, int, void *) { return SQLITE_NOTFOUND; },
            [](sqlite3_file *) { return 512; },
            [](sqlite3_file *) { return SQLITE_IOCAP_IMMUTABLE; },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        reinterpret_cast<File *>(f)->view = t_current;
        f->pMethods = &methods;
        if (outFlags)
            *outFlags = SQLITE_OPEN_READONLY;
        return SQLITE_OK;
    }

    // A file layer of the program's own, registered once beside the default one (which stays the
    // default): the files that SQLite opens through it are views, and nothing else.
    static sqlite3_vfs *vfs()
    {
        static sqlite3_vfs *const v = [] {
            static sqlite3_vfs view{};
            view.iVersion = 1;
            view.szOsFile = int(sizeof(File));
            view.mxPathname = sqlite3_vfs_find(nullptr)->mxPathname;
            view.zName = "orv-rollback-view";
            view.xOpen = open;
            view.xDelete = [](sqlite3_vfs *, const char *, int) { return SQLITE_IOERR_DELETE; };
            view.xAccess = [](sqlite3_vfs *, const char *, int, int *out) {
                *out = 0;
                return SQLITE_OK;
            };
            view.xFullPathname = [](sqlite3_vfs *, const char *name, int n, char *out) {
                sqlite3_snprintf(n, out, "%s", name);
                return SQLITE_OK;
            };
            view.xDlOpen = [](sqlite3_vfs *v, const char *name) { return system(v)->xDlOpen(system(v), name); };
            view.xDlError = [](sqlite3_vfs *v, int n, char *out) { system(v)->xDlError(system(v), n, out); };
            view.xDlSym = [](sqlite3_vfs *v, void *h, const char *name) -> void (*)() {
                return system(v)->xDlSym(system(v), h, name);
            };
            view.xDlClose = [](sqlite3_vfs *v, void *h) { system(v)->xDlClose(system(v), h); };
            view.xRandomness = [](sqlite3_vfs *v, int n, char *out) { return system(v)->xRandomness(system(v), n, out); };
            view.xSleep = [](sqlite3_vfs *v, int us) { return system(v)->xSleep(system(v), us); };
            view.xCurrentTime = [](sqlite3_vfs *v, double *t) { return system(v)->xCurrentTime(system(v), t); };
            view.xGetLastError = [](sqlite3_vfs *v, int n, char *out) { return system(v)->xGetLastError(system(v), n, out); };
            sqlite3_vfs_register(&view, 0);
            return &view;
        }();
        return v;
    }

    const Rollback &m_r;
    const Journal &m_journal;
    const QString m_journalName;
    const LocalDb::SqliteFile &m_file;
    const QString m_path;
    const qint64 m_fileSize;
    std::optional<OrvError> m_failure;
    bool m_outOfMemory = false;
};

thread_local RollbackView *RollbackView::t_current = nullptr;

// Whether the rollback is of a save on this very file. A journal does not name its file, so the
// file is known by what the rollback would write into it, against the file as it lies on the
// disk now (its first page and its size):
// - the page size: SQLite rolls back with the journal's;
// - the page count: the header that the rollback leaves (page 1 as the journal gives it back, or
//   the file's) counts the pages the rollback leaves, where its count counts (its "valid for"
//   number is its change counter), and no page is left that neither the file nor the journal
//   holds (the file lengthened with empty pages);
// - page 1: every save of the program writes page 1 first, so a journal that writes pages holds
//   it; one that does not is another program's (or a copy's) and is taken only when its rollback
//   changes nothing;
// - page 1 as the save found it. A save counts itself in the change counter of the header
//   (offset 24) whenever it writes page 1 into the file: so the file's counter is the journal's,
//   and then page 1 is still the journal's byte for byte, or one more, and then page 1 holds what
//   no save changes and another file would not share: the fixed part of the header (up to offset
//   24), the schema format (44) and the text encoding (56), the application id (68: only the
//   upgrade of an older file of ours gives a file one, ours, and then the rollback leaves such a
//   file), and, while the schema cookie (40) is the same, the start of the schema's table past
//   the header (page 1 changes there only with the schema, unless the file moves its pages
//   itself, auto-vacuum).
bool rollbackIsThisFiles(const Rollback &r, const QByteArray &page1, qint64 fileSize,
                         const std::function<bool()> &restoresOlderOfOurs)
{
    if (!r.writes)
        return true; // SQLite writes nothing from it
    if (page1.size() < 100 || pageSizeOf(page1) != r.pageSize)
        return false;
    const QByteArray &left = r.page1.isEmpty() ? page1 : r.page1;
    if (bigEndian(left, 92) == bigEndian(left, 24) && bigEndian(left, 28) != r.pages)
        return false;
    const qint64 filePages = fileSize / r.pageSize;
    if (r.pages > filePages) {
        qint64 beyond = 0;
        for (auto it = r.back.cbegin(); it != r.back.cend(); ++it)
            beyond += it.key() > filePages;
        if (beyond < r.pages - filePages)
            return false;
    }
    if (r.page1.isEmpty())
        return r.back.isEmpty() && qint64(r.pages) * r.pageSize == fileSize;
    const QByteArray &found = r.page1;
    const quint32 before = bigEndian(found, 24);
    const quint32 now = bigEndian(page1, 24);
    if (now == before)
        return page1 == found;
    const auto same = [&](qsizetype at, qsizetype n) { return page1.mid(at, n) == found.mid(at, n); };
    const quint32 idBefore = bigEndian(found, 68);
    const quint32 idNow = bigEndian(page1, 68);
    if (now != before + 1 || !same(0, 24) || !same(44, 4) || !same(56, 4))
        return false;
    const bool autoVacuum = bigEndian(found, 52) != 0 || bigEndian(page1, 52) != 0;
    if (same(40, 4) && !autoVacuum && !same(100, found.size() - 100))
        return false;
    return idNow == idBefore || (idBefore == 0 && idNow == quint32(Schema::applicationId) && restoresOlderOfOurs());
}

} // namespace

namespace LocalDb {

QString companionBase(const QString &path)
{
    // SQLite's own file layer follows every link along the name before it opens a database, so a
    // database under a link is the file the link points to, and its journal lies beside that file
    // under that file's name. Where path itself is no link, the files beside it are named after it
    // (the same files, whatever links lead to its folder).
    if (!QFileInfo(path).isSymLink())
        return path;
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    QByteArray full(vfs->mxPathname + 1, '\0');
    if ((vfs->xFullPathname(vfs, QFile::encodeName(path).constData(), int(full.size()), full.data()) & 0xff) != SQLITE_OK) {
        // The system says why it cannot follow the link; where it can, the name the link leads
        // to is longer than SQLite takes.
        checkLinkLeadsToAFile(path);
        throw FileFailure(ENAMETOOLONG, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    }
    return QFile::decodeName(full.constData());
}

void checkLinkLeadsToAFile(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        // a folder along the name that is a loop of links
        if (errno == ELOOP)
            throw FileFailure(ELOOP, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
        return;
    }
    if (!S_ISLNK(st.st_mode) || ::stat(name.constData(), &st) == 0)
        return;
    const int e = errno;
    throw FileFailure(e == ENOENT ? FileError::DanglingLink : e, QStringLiteral("Não foi possível ler o arquivo"), path,
                      FileError::MissingFile);
}

bool hotJournal(const QString &base)
{
    // SQLite takes a journal for one only when its first byte is not zero. A journal whose header
    // was never written (a process killed before it synced the journal) is nothing to roll back.
    const QByteArray first = Journal(base + QStringLiteral("-journal")).read(0, 1);
    return first.size() == 1 && first[0] != '\0';
}

bool walBeside(const QString &base)
{
    // SQLite takes an empty regular file under the name for no log at all, and leaves it so.
    struct stat st;
    if (::lstat(QFile::encodeName(base + QStringLiteral("-wal")).constData(), &st) != 0)
        return false;
    return !S_ISREG(st.st_mode) || st.st_size > 0;
}

void checkCompanionNames(const QString &path, const QString &base, const QByteArray &header)
{
    // Only a regular file may stand under these names: SQLite opens neither through a link (every
    // save fails), and a named pipe or a folder would hold it for ever when it looks for a save to
    // roll back. A file that another program put in write-ahead-log mode (its header's format
    // versions, offsets 18 and 19) has its shared-memory file beside it too.
    QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal")};
    if (header.size() >= 20 && (header[18] == 2 || header[19] == 2))
        suffixes << QStringLiteral("-shm");
    for (const QString &suffix : std::as_const(suffixes)) {
        const QString name = base + suffix;
        struct stat st;
        int e = 0;
        if (::lstat(QFile::encodeName(name).constData(), &st) != 0)
            e = errno == ENOENT ? 0 : errno;
        else if (S_ISLNK(st.st_mode))
            e = FileError::SymbolicLink;
        else if (S_ISDIR(st.st_mode))
            e = EISDIR;
        else if (!S_ISREG(st.st_mode))
            e = FileError::NotRegular;
        if (e != 0)
            throw FileFailure(e,
                              QStringLiteral("Não foi possível abrir a base de dados %1 por causa de")
                                  .arg(QDir::toNativeSeparators(path)),
                              name, FileError::MissingFile);
    }
}

void refuseWal(const QString &path, const QString &base, const QByteArray &header)
{
    // The program never puts a file in write-ahead-log mode, so a "-wal" beside a file in
    // rollback mode (its header's format versions, offsets 18 and 19) is another program's or
    // another copy's: SQLite would apply it to this file (whatever file it came from) and leave
    // the file in that mode. A file that another program did put in that mode keeps its log,
    // which may hold its last saves.
    if (header.size() >= 20 && (header[18] == 2 || header[19] == 2))
        return;
    if (!walBeside(base))
        return;
    const QString wal = base + QStringLiteral("-wal");
    throw OrvError(LocalDatabase::NotOurs,
                   QStringLiteral("O arquivo %1, ao lado da base de dados %2, não é deste sistema, que não usa esse tipo "
                                  "de arquivo: aplicado, ele mudaria a base de dados. Mova o arquivo %1 para outra pasta "
                                  "e abra o sistema de novo.")
                       .arg(QDir::toNativeSeparators(wal), QDir::toNativeSeparators(path)));
}

void checkJournalIsThisFiles(const QString &path, const QString &base)
{
    // Looked at under a shared lock, as SQLite looks for a journal to roll back: no save writes
    // into the file or into a journal meanwhile. A journal that a save holds now (its connection
    // holds the file for writing) is that save's, being written; it is nothing to check.
    const QString journal = base + QStringLiteral("-journal");
    try {
        SqliteFile f(base);
        if (!f.isOpen() || !f.lockShared() || f.saveUnderWay() || !hotJournal(base))
            return;
        const QByteArray header = f.head(100);
        if (header.size() < 100)
            return; // unread, SQLite's own reading fails on it too
        const Journal j(journal);
        const Rollback r = readRollback(j, pageSizeOf(header));
        if (rollbackIsThisFiles(r, f.head(int(pageSizeOf(header))), f.size(),
                                [&] { return RollbackView(r, j, journal, f, path).olderOfOurs(); }))
            return;
    } catch (const std::bad_alloc &) {
        // every file stays as it was, and the treasurer is told why
        throw OrvError(7, QStringLiteral("Out of memory checking %1").arg(journal),
                       QStringLiteral("Não foi possível conferir o arquivo %1, ao lado da base de dados %2: memória "
                                      "insuficiente.")
                           .arg(native(journal), native(path)));
    }
    throw OrvError(LocalDatabase::NotOurs,
                   QStringLiteral("O arquivo %1, ao lado da base de dados %2, guarda uma gravação interrompida de outro "
                                  "arquivo: aplicado, ele danificaria a base de dados. Mova o arquivo %1 para outra pasta "
                                  "e abra o sistema de novo.")
                       .arg(native(journal), native(path)));
}

} // namespace LocalDb
