// The program's safe file writes: a new file beside the final one, synced and renamed over it.
#include "SafeFile.h"

#include "FileError.h"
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

const QString kCreateIn = QStringLiteral("Não foi possível criar um arquivo na pasta");
const QString kWrite = QStringLiteral("Não foi possível gravar o arquivo");

[[noreturn]] void fail(int err, const QString &what, const QString &path)
{
    throw FileFailure(err, what, path, FileError::MissingFolder);
}

// Writes all of bytes to fd (not synced); the errno value of the failure, else 0.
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
    return 0;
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

QByteArray SafeFile::read(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    }
    QByteArray bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(qsizetype(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

void SafeFile::failWritesForTesting(int errorNumber)
{
    g_failWith = errorNumber;
}

SafeFile::Writer::Writer(const QString &path, QFileDevice::Permissions permissions) : m_path(path)
{
    const QFileInfo info(path);
    m_fd = createTemp(info.absolutePath(), info.fileName(), modeOf(permissions), &m_temp);
    if (m_fd < 0) {
        const int e = errno;
        fail(e, kCreateIn, info.absolutePath());
    }
}

SafeFile::Writer::~Writer()
{
    discard();
}

void SafeFile::Writer::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
}

void SafeFile::Writer::write(const QByteArray &bytes)
{
    const int err = m_fd < 0 ? EBADF : writeAll(m_fd, bytes);
    if (err != 0) {
        discard();
        fail(err, kWrite, m_path);
    }
}

void SafeFile::Writer::commit(const std::function<bool(const QString &)> &check)
{
    int err = m_fd < 0 ? EBADF : ::fsync(m_fd) == 0 ? 0 : errno;
    if (m_fd >= 0 && ::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err != 0) {
        discard();
        fail(err, kWrite, m_path);
    }
    if (check && !check(QFile::decodeName(m_temp))) {
        discard();
        throw OrvError(75, QStringLiteral("Cannot write %1: the written file does not read back").arg(m_path),
                       QStringLiteral("O arquivo gravado %1 não pôde ser lido de volta.").arg(QDir::toNativeSeparators(m_path)));
    }
    if (::rename(m_temp.constData(), QFile::encodeName(m_path).constData()) != 0) {
        const int e = errno;
        discard();
        fail(e, kWrite, m_path);
    }
    m_temp.clear();
    // the new name reaches the disk too
    const int dir = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void SafeFile::write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions,
                     const std::function<bool(const QString &)> &check)
{
    Writer w(path, permissions);
    w.write(bytes);
    w.commit(check);
}

SafeFile::PrivateCopy::PrivateCopy(const QByteArray &bytes, const QString &parent, const QString &fileName,
                                   QFileDevice::Permissions permissions)
{
    QByteArray templ = QFile::encodeName(QDir(parent).filePath(QLatin1Char('.') + fileName + QStringLiteral("-XXXXXX")));
    if (!::mkdtemp(templ.data())) { // 0700: nobody else can add, remove or rename in it
        const int e = errno;
        fail(e, QStringLiteral("Não foi possível criar uma pasta em"), parent);
    }
    m_folder = QFile::decodeName(templ);
    const QByteArray file = QFile::encodeName(QDir(m_folder).filePath(fileName));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    if (fd < 0) {
        const int e = errno;
        QDir(m_folder).removeRecursively();
        fail(e, QStringLiteral("Não foi possível criar o arquivo"), QFile::decodeName(file));
    }
    ::fchmod(fd, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    int err = writeAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    if (err != 0) {
        QDir(m_folder).removeRecursively();
        fail(err, kWrite, QFile::decodeName(file));
    }
    m_path = QFile::decodeName(file);
}

SafeFile::PrivateCopy::~PrivateCopy()
{
    if (!m_keep && !m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}
