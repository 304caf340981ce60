#include "SafeFile.h"

#include "OrvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int g_failWith = 0;

mode_t modeOf(QFileDevice::Permissions p)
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

[[noreturn]] void fail(int err, const QString &what, const QString &path)
{
    throw OrvError(SafeFile::errorNumber(err),
                   QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

// Writes all of bytes to fd; the errno value of the failure, else 0.
int writeAll(int fd, const QByteArray &bytes)
{
    if (g_failWith != 0)
        return g_failWith;
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// A new file "<folder>/.<name>.XXXXXX" created exclusively with the given mode.
int createTemp(const QString &folder, const QString &name, mode_t mode, QByteArray *tempPath)
{
    QByteArray templ = QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + name + QStringLiteral(".XXXXXX")));
    const int fd = ::mkstemp(templ.data()); // 0600 from the start
    if (fd < 0)
        return -1;
    *tempPath = templ;
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(templ.constData());
        errno = e;
        return -1;
    }
    return fd;
}

} // namespace

int SafeFile::errorNumber(int e)
{
    switch (e) {
    case ENOSPC:
    case EDQUOT: return 61;
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case ENOENT:
    case ENOTDIR: return 76;
    default: return 75;
    }
}

void SafeFile::failWritesForTesting(int errorNumber)
{
    g_failWith = errorNumber;
}

void SafeFile::write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
                     const std::function<bool(const QString &)> &check)
{
    const QFileInfo info(path);
    QByteArray temp;
    const int fd = createTemp(info.absolutePath(), info.fileName(), modeOf(permissions), &temp);
    if (fd < 0)
        fail(errno, QStringLiteral("Cannot create a file in"), info.absolutePath());
    const int err = writeAll(fd, bytes);
    if (::close(fd) != 0 && err == 0) {
        const int e = errno;
        ::unlink(temp.constData());
        fail(e, QStringLiteral("Cannot write"), path);
    }
    if (err != 0) {
        ::unlink(temp.constData());
        fail(err, QStringLiteral("Cannot write"), path);
    }
    if (check && !check(QFile::decodeName(temp))) {
        ::unlink(temp.constData());
        throw OrvError(75, QStringLiteral("Cannot write %1: the written file does not read back").arg(path));
    }
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        fail(e, QStringLiteral("Cannot write"), path);
    }
    // the new name reaches the disk too
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

SafeFile::PrivateCopy::PrivateCopy(const QByteArray &bytes, const QString &parent, const QString &fileName,
                                   QFileDevice::Permissions permissions)
{
    QByteArray templ = QFile::encodeName(QDir(parent).filePath(QLatin1Char('.') + fileName + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(templ.data())) // 0700: nobody else can add, remove or rename in it
        fail(errno, QStringLiteral("Cannot create a folder in"), parent);
    m_folder = QFile::decodeName(templ);
    const QByteArray file = QFile::encodeName(QDir(m_folder).filePath(fileName));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    if (fd < 0) {
        const int e = errno;
        QDir(m_folder).removeRecursively();
        fail(e, QStringLiteral("Cannot create"), QFile::decodeName(file));
    }
    ::fchmod(fd, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    const int err = writeAll(fd, bytes);
    ::close(fd);
    if (err != 0) {
        QDir(m_folder).removeRecursively();
        fail(err, QStringLiteral("Cannot write"), QFile::decodeName(file));
    }
    m_path = QFile::decodeName(file);
}

SafeFile::PrivateCopy::~PrivateCopy()
{
    if (!m_keep && !m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}
