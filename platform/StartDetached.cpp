// A program started on its own, with the cause of a failed start.
#include "StartDetached.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

int startDetached(const QString &program, const QString &folder)
{
    // everything the children need is made before the fork: after it, only calls that are safe
    // in a copy of a threaded program
    QByteArray path = QFile::encodeName(program);
    const QByteArray dir = QFile::encodeName(folder);
    char *const argv[] = {path.data(), nullptr};
    sigset_t all;
    sigemptyset(&all);

    // the grandchild writes the errno value of its failed start here; a start that worked
    // closes it unwritten (close-on-exec)
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = ::fork();
    if (child < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return e;
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::sigprocmask(SIG_SETMASK, &all, nullptr);
            int e = 0;
            if (::chdir(dir.constData()) != 0)
                e = errno;
            else {
                ::execv(path.constData(), argv);
                e = errno;
            }
            while (::write(report[1], &e, sizeof e) < 0 && errno == EINTR) {
            }
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int e = errno;
            while (::write(report[1], &e, sizeof e) < 0 && errno == EINTR) {
            }
        }
        ::_exit(0); // the grandchild goes on alone
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == ssize_t(sizeof e) ? e : 0;
}
