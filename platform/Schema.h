#pragma once

// The local database's tables and saved queries.

#include "LocalDatabase.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// The tables and saved queries of the local database, read from resources/schema.sql and
// resources/queries.sql (built into the program).
namespace Schema {

// The application id in the header of every file of ours ("ORVL").
inline constexpr int applicationId = 0x4F52564C;

// The schema version that the program writes ("-- schema-version: N" in schema.sql).
int currentVersion();
// The CREATE TABLE statements, in order.
QStringList tableStatements();
// Upgrade steps that change tables of an older file, keyed by the version they lead to.
QStringList migrationsTo(int version);
// The saved-query catalog.
QVector<SavedQuery> queries();
// Parses the text of a catalog file.
QVector<SavedQuery> parseQueries(const QString &text);

// The fingerprint of the built-in saved-query catalog; a file whose catalog differs receives
// the built-in one on open.
QString catalogSignature();
bool catalogUpToDate(QSqlDatabase &db);

// Writes the file's schema version as it stands, in the write transaction open on db: the first
// write of every write transaction of the program, so that page 1 is the first page its journal
// holds (a save cut short in the program always leaves page 1 in its journal).
void rewriteHeader(QSqlDatabase &db);

// Brings an open read-write database from `from` to the current version in one
// transaction: tables created or changed, the whole catalog written anew.
void upgrade(QSqlDatabase &db, int from);

} // namespace Schema
