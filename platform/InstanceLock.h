#pragma once

// An exclusive hold between the running instances of the program on one piece of work in a
// folder (the update of the program folder): a hidden empty file of the program's, named by the
// caller, held under an exclusive lock (flock) for as long as this object lives and removed
// when it goes. Nothing waits: a hold that another instance has is said as busy at once. A
// killed run's lock goes with it, and its file is taken over by the next hold.

#include <QByteArray>
#include <QString>

class InstanceLock {
public:
    enum State {
        Held,        // this object holds it
        Busy,        // another running instance holds it
        Unavailable, // no hold could be made (error() says why); nobody else has one either
    };

    // Takes the hold on "<folder>/<name>", making the file when it is not there (mode 0600).
    // Only a regular file of this user is taken: a link (never followed), a folder or another
    // user's file under that name leaves the hold unavailable (EEXIST).
    InstanceLock(const QString &folder, const QString &name);
    // Removes the file while still holding it, then lets the hold go.
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }
    int error() const { return m_error; } // the errno value when Unavailable
    QString path() const { return m_path; }

private:
    QString m_path;
    QByteArray m_name;
    int m_dir = -1;
    int m_fd = -1;
    State m_state = Unavailable;
    int m_error = 0;
};
