#pragma once

#include <QProcess>
#include <QString>
#include <memory>

#include "TestSupport.h"

// A MariaDB server of the tests' own on 127.0.0.1: a fresh data folder, a free port, the
// central fixture (tests/fixtures/tarvex.sql) in the database `tarvex`, and the program's
// least-privilege account. Stopped when the object goes; the server ends with the test however
// the test ends (it is killed when the test process dies), and the folder of a test that died
// is removed by the next one.
class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer();

    bool start(QString *error = nullptr);
    // Stops the server and starts it again on the same port and data: every connection it had
    // is gone.
    bool restart(QString *error = nullptr);
    int port() const { return m_port; }
    // The server's folder (data, socket), and its process id while it runs, else 0.
    QString folder() const { return m_dir.path(); }
    qint64 pid() const { return m_server.processId(); }
    QString database() const { return QStringLiteral("tarvex"); }
    QString user() const { return QStringLiteral("orvlumedra"); }
    QString password() const { return QStringLiteral("senha-de-teste"); }

    // Runs SQL as the server's root (through its socket) in the database `tarvex`; false on
    // failure (error says why). The output, tab-separated, goes to *output.
    bool root(const QString &sql, QString *output = nullptr, QString *error = nullptr);
    // Points the program's host A (settings file) at this server.
    void useAsHostA();

private:
    bool launch(QString *error);
    bool client(const QStringList &args, const QString &sql, QString *output, QString *error);
    PastaDeTeste m_dir{QStringLiteral("mariadb")}; // held while this test lives
    QProcess m_server;
    int m_port = 0;
};
