// The hidden temporary file a write fills before it takes its final name, and the sweep of
// what killed runs left.
#include "TempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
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

// ".<one of the names>.XXXXXX", with SQLite's journal of such a file; names are already
// expressions.
QRegularExpression leftoverName(const QStringList &names)
{
    return QRegularExpression(QStringLiteral("^\\.(?:%1)\\.[A-Za-z0-9]{6}(?:%2)?$")
                                  .arg(names.join(QLatin1Char('|')), QString::fromLatin1(kJournal)),
                              QRegularExpression::DotMatchesEverythingOption);
}

// A regular file of this user, under that name in the folder.
bool ownFile(int dir, const char *name, struct stat *st)
{
    return ::fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st->st_mode) && st->st_uid == ::geteuid();
}

int sweepMatching(const QString &folder, const QRegularExpression &re, bool hiddenOnly = true)
{
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return 0;
    const int dir = ::dirfd(d);
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(d))
        if ((!hiddenOnly || e->d_name[0] == '.') && re.match(QFile::decodeName(e->d_name)).hasMatch())
            names << QByteArray(e->d_name);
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

} // namespace

TempFile::TempFile(const QString &finalPath, QFileDevice::Permissions permissions)
{
    const QFileInfo info(finalPath);
    const QString folder = info.absolutePath();
    sweepMatching(folder, leftoverName({QRegularExpression::escape(info.fileName())}));
    QByteArray templ = QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".XXXXXX")));
    m_fd = ::mkostemp(templ.data(), O_CLOEXEC); // 0600 from the start
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    m_path = templ;
    ::flock(m_fd, LOCK_EX);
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
    if (!m_renamed && !m_path.isEmpty()) {
        ::unlink(m_path.constData());
        ::unlink((m_path + kJournal).constData());
    }
    if (m_fd >= 0)
        ::close(m_fd); // the lock goes last
}

QString TempFile::path() const
{
    return QFile::decodeName(m_path);
}

int TempFile::renameOver(const QString &finalPath)
{
    if (m_fd < 0)
        return EBADF;
    const QByteArray target = QFile::encodeName(finalPath);
    if (::rename(m_path.constData(), target.constData()) != 0)
        return errno;
    m_renamed = true;
    // the new name reaches the disk too
    const int dir = ::open(QFile::encodeName(QFileInfo(finalPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    ::close(m_fd);
    m_fd = -1;
    return 0;
}

int TempFile::sweep(const QString &folder, const QStringList &finalNames)
{
    QStringList names;
    for (const QString &n : finalNames) {
        QStringList parts = n.split(QLatin1Char('*'));
        for (QString &p : parts)
            p = QRegularExpression::escape(p);
        names << parts.join(QStringLiteral(".*"));
    }
    return names.isEmpty() ? 0 : sweepMatching(folder, leftoverName(names));
}

int TempFile::sweepEarlier(const QString &folder, const QRegularExpression &names)
{
    return sweepMatching(folder, names, false);
}
