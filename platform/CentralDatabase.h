#pragma once

// The connection to the central database through ODBC.

#include "OrvError.h"
#include "RecordSet.h"

#include <QString>
#include <QVariantList>
#include <map>
#include <memory>

// A failed connection (error 3151), with its cause as far as the driver tells it.
class CentralConnectError : public OrvError {
public:
    enum Cause {
        LoginRefused,  // the server answered and refused the account (user, password, database)
        Unreachable,   // no server answered at the host and port
        DriverMissing, // the ODBC driver (or Qt's ODBC plugin) could not be loaded
        Other
    };
    CentralConnectError(Cause cause, const QString &description)
        : OrvError(3151, description, causeLine(cause)), m_cause(cause)
    {
    }
    Cause cause() const { return m_cause; }
    // Whether the ODBC connector may be what is missing (the error dialog then offers it).
    bool connectorMayHelp() const { return m_cause == DriverMissing || m_cause == Other; }
    // The cause in a word ("acesso recusado", "servidor inacessível", "conector ausente",
    // "falha na conexão").
    QString causeWord() const { return causeWord(m_cause); }
    static QString causeWord(Cause cause);
    // The line the error dialog shows under the 3151 text, saying what the server or the
    // driver answered; none when the driver said nothing we know.
    static QString causeLine(Cause cause);
    // What to check for a cause that is no matter of the connector (a refused login, a server
    // that did not answer); none for the others.
    static QString checkLine(Cause cause);
    QString checkLine() const { return checkLine(m_cause); }

private:
    Cause m_cause;
};

// A connection to the central MariaDB/MySQL database through ODBC (unixODBC with MariaDB's
// Connector/ODBC). Every value is bound at one place, where Qt's ODBC driver traps are dealt
// with: text travels as UTF-8 bytes (a QString would arrive with a trailing NUL), numbers and
// dates as their own types. A failed connection is error 3151 (CentralConnectError), a failed
// statement 3146.
class CentralDatabase {
public:
    // connectString as the program builds it ("Driver={...};Server=...;...;Option=3;"); the
    // final ";" is dropped here because Qt's ODBC driver refuses it.
    static std::unique_ptr<CentralDatabase> connect(const QString &connectString, bool readOnly);
    ~CentralDatabase();
    CentralDatabase(const CentralDatabase &) = delete;
    CentralDatabase &operator=(const CentralDatabase &) = delete;

    RecordSet snapshot(const QString &sql, const QVariantList &binds = {});
    // Runs an action statement; returns the rows it changed.
    int execute(const QString &sql, const QVariantList &binds = {});
    // The same, keeping the statement prepared for the next call with the same text.
    int executePrepared(const QString &sql, const QVariantList &binds);
    void begin();
    void commit();
    void rollback();

private:
    explicit CentralDatabase(QString connection);
    QString m_connection;
    std::map<QString, std::unique_ptr<class QSqlQuery>> m_prepared;
    bool m_inTransaction = false;
};
