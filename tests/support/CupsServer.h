#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include "TestSupport.h"

// A CUPS scheduler of the tests' own on 127.0.0.1: a fresh configuration folder, a free port,
// queues that write what they print into a file of that folder (the generic PDF printer, so
// the file is the printed pages), and this process's print calls pointed at it. Stopped, and
// the print calls pointed back, when the object goes. The scheduler ends with the test in every
// case (it is killed when the test process dies, a kill -9 included), and the folder of an
// earlier test that died is removed when the next one begins.
class CupsServer {
public:
    CupsServer();
    ~CupsServer();

    // Starts the scheduler; after stop(), starts it again on the same port with its queues.
    bool start(QString *error = nullptr);
    // Stops the scheduler; the print calls stay pointed at it (a print system that does not
    // answer).
    void stop();
    int port() const { return m_port; }
    // The scheduler's folder (configuration, spool, logs, and the queues' files).
    QString folder() const { return m_dir.path(); }
    // The scheduler's process id while it runs, else 0.
    qint64 pid() const { return m_cupsd.processId(); }

    // How many requests the scheduler has had (its access log's lines).
    int requests() const;

    // Adds an enabled queue that accepts jobs and writes each one into outputFile(name).
    bool addQueue(const QString &name, QString *error = nullptr);
    QString outputFile(const QString &queue) const;
    // Runs one of CUPS's administration commands (lpadmin, cupsreject, cupsdisable, ...)
    // against this scheduler; false on failure (error says why).
    bool admin(const QString &program, const QStringList &args, QString *error = nullptr);

    struct Job {
        int id = 0;
        QString queue;
        QString title;
        int state = 0; // IPP job state: 3 pending, 4 held, 5 processing, 9 completed, ...
    };
    // Every job the scheduler knows, finished ones included, oldest first.
    QVector<Job> jobs() const;
    // Waits until the job has one of the finished states; its last state.
    int waitFinished(int id, int ms = 30000) const;

private:
    bool inicia(const QString &conf, const QString &files, QString *error);

    PastaDeTeste m_dir{QStringLiteral("cups")}; // held while this test lives
    QProcess m_cupsd;
    int m_port = 0;
};
