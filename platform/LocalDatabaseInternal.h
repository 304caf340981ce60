#pragma once

// What the local database's files share and its callers never see: the damaged files of this
// run, SQLite's result code of a failure, the names a statement may use bare, and the built-in
// catalog of saved queries.

#include "LocalDatabase.h"

#include <QHash>
#include <QSqlError>

namespace LocalDb {

// The damaged files (LocalDatabaseErrors.cpp).
bool reportedDamage(const QString &path);
OrvError damaged(const QString &path);
int resultCode(const QSqlError &error);

inline OrvError sqlFailure(const QSqlError &error, const QString &what, const QString &path)
{
    return sqliteFailure(error, what, path);
}

// A table or saved query named bare (LocalDatabaseSql.cpp).
bool isBareName(const QString &text);

// The built-in catalog by name (LocalDatabaseSaved.cpp).
const QHash<QString, SavedQuery> &catalogoEmbutido();

} // namespace LocalDb
