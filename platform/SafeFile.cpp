// The program's safe file writes: a new file beside the final one, synced and renamed over it.
#include "SafeFile.h"

#include "FileError.h"
#include "OrvError.h"
#include "TempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int openForWriting(int heldFd)
{
    return ::fcntl(heldFd, F_DUPFD_CLOEXEC, 0);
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

// The names in the folder open as dir, "." and ".." left out (empty when it cannot be read).
QList<QByteArray> namesIn(int dir)
{
    QList<QByteArray> names;
    const int listing = ::fcntl(dir, F_DUPFD_CLOEXEC, 0); // closedir() closes it
    DIR *d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0)
            ::close(listing);
        return names;
    }
    while (const dirent *e = ::readdir(d))
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    ::closedir(d);
    return names;
}

// Why a file of that kind is not read: 0 for a regular file, EISDIR for a folder, NotRegular
// for a named pipe, a device or a socket.
int notRegular(const struct stat &st)
{
    return S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : FileError::NotRegular;
}

// Reads the whole of the regular file `named` was taken from (opened again by name, with the
// extra open flags), at most maxBytes, into *bytes: the errno value of a failure, else 0.
// Nothing but a regular file is even opened (a device may act on its opening), and the
// opening never waits: a named pipe put under the name meanwhile is found out by its
// descriptor and never read (NotRegular), nor, when sameFile, any other file that took the
// name.
int readWhole(const QByteArray &name, int flags, const struct stat &named, bool sameFile, qint64 maxBytes,
              QByteArray *bytes)
{
    if (const int e = notRegular(named))
        return e;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0)
        return errno;
    struct stat st;
    int e = ::fstat(fd, &st) != 0 ? errno : notRegular(st);
    if (e == 0 && sameFile && (st.st_dev != named.st_dev || st.st_ino != named.st_ino))
        e = FileError::NotRegular;
    if (e == 0)
        bytes->reserve(qsizetype(qMin<qint64>(st.st_size, maxBytes)));
    char buffer[1 << 16];
    while (e == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            e = n == 0 ? 0 : errno;
            break;
        }
        bytes->append(buffer, qsizetype(n));
        if (bytes->size() > maxBytes) // a file that grew meanwhile
            e = EFBIG;
    }
    ::close(fd);
    return e;
}

// Removes the folder `name` of the folder parentFd when it is a private copy's folder as one is
// made: a real folder of this user (opened without following a link) that holds nothing but
// the regular file `file`, or nothing at all. Anything else stays as it is.
bool removeCopyFolder(int parentFd, const QByteArray &name, const QByteArray &file)
{
    const int dir = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return false;
    struct stat folder;
    bool ours = ::fstat(dir, &folder) == 0 && S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid();
    bool hasFile = false;
    for (const QByteArray &entry : ours ? namesIn(dir) : QList<QByteArray>()) {
        struct stat st;
        if (entry == file && ::fstatat(dir, file.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid())
            hasFile = true;
        else
            ours = false;
    }
    bool removed = false;
    if (ours && (!hasFile || ::unlinkat(dir, file.constData(), 0) == 0)) {
        // the name still stands for the folder looked at
        struct stat named;
        if (::fstatat(parentFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == folder.st_dev
            && named.st_ino == folder.st_ino)
            removed = ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
    }
    ::close(dir);
    return removed;
}

// The same, by the folder's path.
void removeCopyFolder(const QString &folder, const QString &file)
{
    const QFileInfo info(folder);
    const int parent = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return;
    removeCopyFolder(parent, QFile::encodeName(info.fileName()), QFile::encodeName(file));
    ::close(parent);
}

} // namespace

QByteArray SafeFile::read(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named;
    QByteArray bytes;
    const int e = ::stat(name.constData(), &named) == 0
                      ? readWhole(name, 0, named, false, std::numeric_limits<qint64>::max(), &bytes)
                      : errno;
    if (e != 0)
        throw FileFailure(e, QStringLiteral("Não foi possível ler o arquivo"), path, FileError::MissingFile);
    return bytes;
}

int SafeFile::whyNotRegular(const QString &path)
{
    struct stat named;
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 ? notRegular(named) : errno;
}

std::optional<QByteArray> SafeFile::readRegular(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named;
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size > maxBytes)
        return std::nullopt;
    QByteArray bytes;
    if (readWhole(name, O_NOFOLLOW, named, true, maxBytes, &bytes) != 0)
        return std::nullopt;
    return bytes;
}

int SafeFile::removeLeftovers(const QString &folder, const QStringList &names)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    int removed = 0;
    for (const QString &name : names) {
        const QByteArray n = QFile::encodeName(name);
        struct stat st;
        if (::fstatat(dir, n.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::unlinkat(dir, n.constData(), 0) == 0)
            ++removed;
    }
    ::close(dir);
    return removed;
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
    m_fd = g_opener(m_temp->fd());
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

namespace {

// A private copy's folder is ".<fileName>.orvtmp-" and six letters or digits: the marker says it
// is the program's, as the temporary files' does. (Earlier versions named it ".<fileName>-" and
// six letters, which a user's own folder may be: those are left alone.)
QString copyPrefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName + QLatin1Char('.') + TempFile::marker();
}

} // namespace

SafeFile::PrivateCopy::PrivateCopy(const QByteArray &bytes, const QString &parent, const QString &fileName,
                                   QFileDevice::Permissions permissions)
{
    QByteArray templ = QFile::encodeName(QDir(parent).filePath(copyPrefix(fileName) + QStringLiteral("XXXXXX")));
    if (!::mkdtemp(templ.data())) { // 0700: nobody else can add, remove or rename in it
        const int e = errno;
        fail(e, QStringLiteral("Não foi possível criar uma pasta em"), parent);
    }
    m_folder = QFile::decodeName(templ);
    m_fileName = fileName;
    const QByteArray file = QFile::encodeName(QDir(m_folder).filePath(fileName));
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    if (fd < 0) {
        const int e = errno;
        removeCopyFolder(m_folder, fileName);
        fail(e, QStringLiteral("Não foi possível criar o arquivo"), QFile::decodeName(file));
    }
    ::fchmod(fd, modeOf(permissions) & ~mode_t(S_IWGRP | S_IWOTH));
    int err = writeAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    if (err != 0) {
        removeCopyFolder(m_folder, fileName);
        fail(err, kWrite, QFile::decodeName(file));
    }
    m_path = QFile::decodeName(file);
}

SafeFile::PrivateCopy::~PrivateCopy()
{
    if (!m_keep && !m_folder.isEmpty())
        removeCopyFolder(m_folder, m_fileName);
}

int SafeFile::PrivateCopy::removeKept(const QString &parent, const QString &fileName)
{
    const QByteArray prefix = QFile::encodeName(copyPrefix(fileName));
    const int dir = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    int removed = 0;
    for (const QByteArray &name : namesIn(dir)) {
        // mkdtemp's six letters or digits after the prefix
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix)
            && std::all_of(name.cbegin() + prefix.size(), name.cend(), [](char c) { return std::isalnum(uchar(c)); }))
            removed += removeCopyFolder(dir, name, QFile::encodeName(fileName));
    }
    ::close(dir);
    return removed;
}
