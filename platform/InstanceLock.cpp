// An exclusive hold between the program's running instances, through a held hidden file.
#include "InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

InstanceLock::InstanceLock(const QString &folder, const QString &name)
    : m_path(QDir(folder).filePath(name)), m_name(QFile::encodeName(name))
{
    m_dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dir < 0) {
        m_error = errno;
        return;
    }
    // The holder removes the file as it lets go: a file locked just after its holder removed it
    // is no longer the hold, and the name is looked up again.
    for (int tries = 0; tries < 100; ++tries) {
        // read-only: a lock needs no write, and a file already there opens in a folder this user
        // cannot write
        const int fd = ::openat(m_dir, m_name.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = errno == ELOOP ? EEXIST : errno;
            return;
        }
        struct stat open;
        if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode) || open.st_uid != ::geteuid()) {
            ::close(fd);
            m_error = EEXIST;
            return;
        }
        int r;
        while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (r != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EWOULDBLOCK)
                m_state = Busy;
            else
                m_error = e;
            return;
        }
        struct stat named;
        if (::fstatat(m_dir, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev
            && named.st_ino == open.st_ino) {
            m_fd = fd;
            m_state = Held;
            return;
        }
        ::close(fd);
    }
    m_error = EBUSY;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0) {
        // only the file held goes (nobody else removes it while it is held)
        struct stat named, held;
        if (::fstatat(m_dir, m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(m_fd, &held) == 0
            && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlinkat(m_dir, m_name.constData(), 0);
        ::close(m_fd); // the lock goes last
    }
    if (m_dir >= 0)
        ::close(m_dir);
}
