// The hidden temporary file a write fills before it takes its final name, and the sweep of
// what killed runs left.
#include "TempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

unsigned TempFile::mode(QFileDevice::Permissions p)
{
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

namespace {

const QByteArray kJournal = "-journal";
// What makes a hidden name the program's own: nothing a person types.
const QString kMarker = QStringLiteral("orvtmp-");

// ".<one of the names>.orvtmp-XXXXXX", with SQLite's journal of such a file; names are already
// expressions.
QRegularExpression leftoverName(const QStringList &names)
{
    return QRegularExpression(QStringLiteral("^\\.(?:%1)\\.%2[A-Za-z0-9]{6}(?:%3)?$")
                                  .arg(names.join(QLatin1Char('|')), kMarker, QString::fromLatin1(kJournal)),
                              QRegularExpression::DotMatchesEverythingOption);
}

// A folder held for as long as this object lives (flock on the folder itself): shared while a
// temporary file is named and locked where the file system cannot make it unnamed first,
// exclusive while a sweep looks at the names. Holds last a moment, so a busy folder is waited
// for, two seconds at most unless told otherwise (Forever: until it is free); a folder that
// cannot be held then (or on a file system without locks) is not held.
class FolderHold {
public:
    static constexpr int Forever = -1;
    FolderHold(const QString &folder, int how, int waitMs = 2000)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        if (waitMs == Forever) {
            int r;
            while ((r = ::flock(m_fd, how)) != 0 && errno == EINTR) {
            }
            m_held = r == 0;
            return;
        }
        for (int tries = 0; tries <= waitMs / 2; ++tries) {
            if (::flock(m_fd, how | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || tries == waitMs / 2)
                return;
            ::usleep(2000);
        }
    }
    ~FolderHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHold(const FolderHold &) = delete;
    FolderHold &operator=(const FolderHold &) = delete;
    bool held() const { return m_held; }
    int fd() const { return m_fd; }

private:
    int m_fd;
    bool m_held = false;
};

// What this run swept: for each folder, the final names (as expressions) whose leftovers went.
// A killed run's leftovers are there when a run starts, so a folder is looked through for a
// name once in a run; what another instance leaves meanwhile waits for the next run. A folder
// is known by its path and by itself (device and inode), so a folder made anew under the same
// path is new.
struct Swept {
    dev_t dev = 0;
    ino_t ino = 0;
    QStringList names;
    QRegularExpression whole; // any of the names, matched whole
};
QMutex g_sweptLock;
QHash<QString, Swept> g_swept;

QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

// The run's record of the folder, when it is still the folder it was made for.
const Swept *sweptIn(const QString &key)
{
    struct stat st;
    const auto it = g_swept.constFind(key);
    if (it == g_swept.cend() || ::stat(QFile::encodeName(key).constData(), &st) != 0 || st.st_dev != it->dev
        || st.st_ino != it->ino)
        return nullptr;
    return &*it;
}

// Notes that the leftovers of names went from the folder held open as fd.
void noteSwept(const QString &folder, int fd, const QStringList &names)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return;
    const QMutexLocker lock(&g_sweptLock);
    Swept &s = g_swept[folderKey(folder)];
    if (s.dev != st.st_dev || s.ino != st.st_ino)
        s = Swept{st.st_dev, st.st_ino, {}, {}};
    for (const QString &n : names)
        if (!s.names.contains(n))
            s.names << n;
    s.whole = QRegularExpression(QStringLiteral("^(?:%1)$").arg(s.names.join(QLatin1Char('|'))),
                                 QRegularExpression::DotMatchesEverythingOption);
}

// Whether this run swept the leftovers of the file name in the folder.
bool sweptAlready(const QString &folder, const QString &fileName)
{
    const QMutexLocker lock(&g_sweptLock);
    const Swept *s = sweptIn(folderKey(folder));
    return s && s->whole.match(fileName).hasMatch();
}

// The names (expressions) that this run has not swept in the folder; a literal name counts
// as swept when a pattern swept covers it.
QStringList notSweptYet(const QString &folder, const QStringList &names, const QStringList &literals)
{
    const QMutexLocker lock(&g_sweptLock);
    const Swept *s = sweptIn(folderKey(folder));
    if (!s)
        return names;
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (!s->names.contains(names[i]) && !(!literals[i].isEmpty() && s->whole.match(literals[i]).hasMatch()))
            out << names[i];
    return out;
}

// A regular file of this user, under that name in the folder.
bool ownFile(int dir, const char *name, struct stat *st)
{
    return ::fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode) && st->st_uid == ::geteuid();
}

// The sweep itself, in one listing of the folder: the hidden names that `marked` matches and,
// when given, the visible names of earlier versions that `earlier` matches. The caller holds
// the folder exclusively.
int sweepHeld(const QString &folder, const QRegularExpression &marked, const QRegularExpression *earlier = nullptr)
{
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return 0;
    const int dir = ::dirfd(d);
    const QByteArray marker = QFile::encodeName(kMarker);
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(d)) {
        // a name without the marker is no leftover of ours, and is not decoded at all
        const bool ours = e->d_name[0] == '.' && std::strstr(e->d_name, marker.constData())
            && marked.match(QFile::decodeName(e->d_name)).hasMatch();
        if (ours || (earlier && e->d_name[0] != '.' && earlier->match(QFile::decodeName(e->d_name)).hasMatch()))
            names << QByteArray(e->d_name);
    }
    int removed = 0;
    for (const QByteArray &name : names) {
        struct stat st;
        if (name.endsWith(kJournal)) {
            // a journal goes with its file; alone, it is what is left of one
            struct stat main;
            if (::fstatat(dir, name.chopped(kJournal.size()).constData(), &main, AT_SYMLINK_NOFOLLOW) != 0
                && ownFile(dir, name.constData(), &st) && ::unlinkat(dir, name.constData(), 0) == 0)
                ++removed;
            continue;
        }
        if (!ownFile(dir, name.constData(), &st))
            continue;
        const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A running writer holds its file: only a file nobody holds is a leftover, and only
        // the file that was looked at goes.
        struct stat held;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && held.st_dev == st.st_dev
            && held.st_ino == st.st_ino && ::unlinkat(dir, name.constData(), 0) == 0) {
            ++removed;
            const QByteArray journal = name + kJournal;
            if (ownFile(dir, journal.constData(), &st) && ::unlinkat(dir, journal.constData(), 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(d);
    return removed;
}

// Sweeps the leftovers of the names (expressions) from the folder, with the earlier versions'
// visible names when given, and notes the names as swept in this run. A folder that cannot be
// held within waitMs is not swept (nor noted).
int sweepNames(const QString &folder, const QStringList &names, const QRegularExpression *earlier = nullptr,
               int waitMs = 2000)
{
    if (names.isEmpty() && !earlier)
        return 0;
    const FolderHold hold(folder, LOCK_EX, waitMs);
    if (!hold.held())
        return 0;
    const int removed = sweepHeld(folder, leftoverName(names.isEmpty() ? QStringList{QStringLiteral("(?!)")} : names), earlier);
    if (!names.isEmpty())
        noteSwept(folder, hold.fd(), names);
    return removed;
}

// Final names, where "*" stands for any text, as expressions; *literals gets each name that
// has no "*" (an empty text for a pattern).
QStringList expressions(const QStringList &finalNames, QStringList *literals = nullptr)
{
    QStringList names;
    for (const QString &n : finalNames) {
        QStringList parts = n.split(QLatin1Char('*'));
        for (QString &p : parts)
            p = QRegularExpression::escape(p);
        names << parts.join(QStringLiteral(".*"));
        if (literals)
            *literals << (parts.size() == 1 ? n : QString());
    }
    return names;
}

// Whether the name in the folder is still the file open as fd.
bool sameFile(const QByteArray &path, int fd)
{
    struct stat named, open;
    return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev
        && named.st_ino == open.st_ino;
}

// Six letters or digits, as mkstemp picks them.
QByteArray randomLetters()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out(6, 'X');
    for (char &c : out)
        c = kLetters[QRandomGenerator::system()->bounded(62)];
    return out;
}

// A new file, locked before it has a name: made unnamed (O_TMPFILE), locked, then linked in
// under prefix and six letters or digits. -1 when this file system cannot (the caller then
// makes it another way); *path is its name.
int createLockedUnnamed(const QByteArray &folder, const QByteArray &prefix, QByteArray *path)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = folder + '/' + prefix + randomLetters();
        // linked by the descriptor itself where this user may, else through /proc
        if (::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0
            || (errno != EEXIST && ::linkat(AT_FDCWD, self, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)) {
            *path = name;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    ::close(fd);
    return -1;
}

} // namespace

TempFile::TempFile(const QString &finalPath, QFileDevice::Permissions permissions)
{
    const QFileInfo info(finalPath);
    const QString folder = info.absolutePath();
    // What a killed run left of this name, unless this run swept it already (the start-up
    // sweeps the program folder's names): a folder is never listed again for it. A folder
    // another program is sweeping is left to it.
    if (!sweptAlready(folder, info.fileName()))
        sweepNames(folder, {QRegularExpression::escape(info.fileName())}, nullptr, 0);
    const QByteArray prefix = QFile::encodeName(QLatin1Char('.') + info.fileName() + QLatin1Char('.') + kMarker);
    // No sweep, this program's or another instance's, ever sees the file before its lock.
    m_fd = createLockedUnnamed(QFile::encodeName(folder), prefix, &m_path);
    if (m_fd < 0) {
        // Where a file cannot be made unnamed, it is named and locked while the folder is held
        // shared, which no sweep does. A folder busy with a sweep is waited for, however long
        // it takes: a file named unheld could be taken by that sweep. (Where the file system
        // has no locks, no sweep holds the folder, so none runs there at all.)
        const FolderHold hold(folder, LOCK_SH, FolderHold::Forever);
        QByteArray templ = QFile::encodeName(folder) + '/' + prefix + "XXXXXX";
        m_fd = ::mkostemp(templ.data(), O_CLOEXEC); // 0600 from the start
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        m_path = templ;
        // (on a file system without locks the file is still ours to write, unheld)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    if (::fchmod(m_fd, mode_t(mode(permissions))) != 0) {
        m_error = errno;
        ::unlink(m_path.constData());
        ::close(m_fd);
        m_fd = -1;
        m_path.clear();
    }
}

TempFile::~TempFile()
{
    // Only the file this object made goes: a name that now holds another file stays.
    if (!m_renamed && !m_path.isEmpty() && m_fd >= 0 && sameFile(m_path, m_fd)) {
        ::unlink(m_path.constData());
        struct stat st;
        const QByteArray journal = m_path + kJournal;
        if (::lstat(journal.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(journal.constData());
    }
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes last
}

const QString &TempFile::marker()
{
    return kMarker;
}

QString TempFile::path() const
{
    return QFile::decodeName(m_path);
}

namespace {

// Makes a new name of folder reach the disk.
void syncFolderOf(const QByteArray &path)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// rename() without replacing: 0 or the errno value.
int renameNoReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system that cannot rename without replacing: a second name made by link() never
    // replaces either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP))
        return errno;
    // nor link: the name was free a moment ago
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

int TempFile::renameNoReplace(const QString &from, const QString &to)
{
    return renameNoReplacing(QFile::encodeName(from), QFile::encodeName(to));
}

int TempFile::renameOver(const QString &finalPath)
{
    return takeName(finalPath, true);
}

int TempFile::renameNoReplace(const QString &finalPath)
{
    return takeName(finalPath, false);
}

int TempFile::takeName(const QString &finalPath, bool replace)
{
    if (m_fd < 0)
        return EBADF;
    // a file deleted under us would leave nothing to rename: said as it is
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && st.st_nlink == 0)
        return Removed;
    const QByteArray target = QFile::encodeName(finalPath);
    const int e = replace ? (::rename(m_path.constData(), target.constData()) == 0 ? 0 : errno)
                          : renameNoReplacing(m_path, target);
    if (e != 0)
        return e == ENOENT && ::fstat(m_fd, &st) == 0 && st.st_nlink == 0 ? Removed : e;
    m_renamed = true;
    syncFolderOf(target); // the new name reaches the disk too
    ::close(m_fd);
    m_fd = -1;
    return 0;
}

int TempFile::sweep(const QString &folder, const QStringList &finalNames)
{
    return sweepNames(folder, expressions(finalNames));
}

int TempFile::sweep(const QString &folder, const QStringList &finalNames, const QRegularExpression &earlierNames)
{
    return sweepNames(folder, expressions(finalNames), &earlierNames);
}

int TempFile::sweepOnce(const QString &folder, const QStringList &finalNames)
{
    QStringList literals;
    const QStringList names = expressions(finalNames, &literals);
    return sweepNames(folder, notSweptYet(folder, names, literals));
}
