// The program's safe file writes: a new file beside the final one, synced and renamed over it.
#include "SafeFile.h"

#include "FileError.h"
#include "OrvError.h"
#include "TempFile.h"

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

int openForWriting(const QByteArray &tempPath)
{
    return ::open(tempPath.constData(), O_WRONLY | O_CLOEXEC);
}

SafeFile::Opener g_opener = openForWriting;

mode_t modeOf(QFileDevice::Permissions p)
{
    return mode_t(TempFile::mode(p));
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

void SafeFile::setOpener(Opener opener)
{
    g_opener = opener ? std::move(opener) : Opener(openForWriting);
}

SafeFile::Writer::Writer(const QString &path, QFileDevice::Permissions permissions)
    : m_path(path), m_temp(std::make_unique<TempFile>(path, permissions))
{
    if (!m_temp->isOpen())
        fail(m_temp->error(), kCreateIn, QFileInfo(path).absolutePath());
    m_fd = g_opener(m_temp->nativePath());
    if (m_fd < 0) {
        const int e = errno;
        m_temp.reset();
        fail(e, kCreateIn, QFileInfo(path).absolutePath());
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
    m_temp.reset();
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
    int err = m_fd < 0 || !m_temp ? EBADF : ::fsync(m_fd) == 0 ? 0 : errno;
    if (m_fd >= 0 && ::close(m_fd) != 0 && err == 0)
        err = errno;
    m_fd = -1;
    if (err != 0) {
        discard();
        fail(err, kWrite, m_path);
    }
    if (check && !check(m_temp->path())) {
        discard();
        throw OrvError(75, QStringLiteral("Cannot write %1: the written file does not read back").arg(m_path),
                       QStringLiteral("O arquivo gravado %1 não pôde ser lido de volta.").arg(QDir::toNativeSeparators(m_path)));
    }
    if (const int e = m_temp->renameOver(m_path)) {
        discard();
        fail(e, kWrite, m_path);
    }
    m_temp.reset();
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
