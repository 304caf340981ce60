#pragma once

// The local database routines: each piece of work opens a connection of its own to the file and
// releases it, and a window's load step reads through one shared connection.

#include "LocalDatabase.h"
#include "RecordSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QLineEdit;
class QSqlQuery;

// A hold on a connection to the file. The connection closes when its last hold goes, so what
// another window opens and releases meanwhile never closes a connection that a run still holds.
using BancoLocal = std::shared_ptr<LocalDatabase>;

QString Caminho_Banco(); // program folder + \OrvLumedra.orv
// A connection of its own to the file for one piece of work, held by the caller alone. A run
// that gives the screen a turn while it works on the file holds its connection this way.
BancoLocal Abre_Conexao(bool readOnly);
// The shared variable of the old routines: Abre_Banco opens a connection into it and Fecha_Banco
// releases that hold (and no other). Only for work that gives the screen no turn in between.
extern BancoLocal DbLocal;
void Abre_Banco(bool readOnly);
void Fecha_Banco();
// A snapshot of a select text (values bound to its "?" marks) or of a saved query without
// parameters named by its name; readable after the file is released.
RecordSet Abre_Consulta(const QString &sql, const QVariantList &binds = {});
// Runs an action text; a failing statement raises and changes nothing.
void Executa_SQL(const QString &sql, const QVariantList &binds = {});
// Saved queries with positional text parameters.
void Executa_Proc(const QString &nome, const QStringList &params);
RecordSet Abre_Proc(const QString &nome, const QStringList &params);
// Reads a saved query row by row: each row goes to the step as it is read, with nothing kept.
// Returns the rows read.
int Percorre_Proc(const QString &nome, const QStringList &params, const std::function<void(const QSqlQuery &)> &linha);
// While it lives, the snapshots and row-by-row reads (Abre_Consulta, Abre_Proc, Percorre_Proc)
// read through one connection, opened at the first of them: a window's load step makes several
// small reads, and opening and checking the file for each costs more than the reads. The
// connection goes with the last of these guards. It is one step for the treasurer, asked one
// question: once a read of it failed because the file as a whole cannot be read (busy with
// another save, or damaged) and the common dialog was answered No, every other read of the step
// fails at once with LeituraDesistida, without waiting for the file and without a dialog.
class LeituraUnica {
public:
    LeituraUnica();
    ~LeituraUnica();
    LeituraUnica(const LeituraUnica &) = delete;
    LeituraUnica &operator=(const LeituraUnica &) = delete;
};
// A read of a load step after the treasurer gave up on the file in that step: the number and
// texts of the failure told, which Trata_Erro (and Tenta) take as No without showing it again.
class LeituraDesistida : public OrvError {
public:
    explicit LeituraDesistida(const OrvError &causa) : OrvError(causa.number(), causa.description(), causa.detail()) {}
};
// The common dialog was answered No to this failure: when it is a failure of the whole file
// inside a LeituraUnica, the step's other reads give up (Trata_Erro calls it).
void Desiste_Da_Leitura(const OrvError &erro);
// One piece of work on the file opened read-write, committed whole or not at all. The file's
// write lock is taken at its start (BEGIN IMMEDIATE): what the work reads before it writes (the
// next code, the row it replaces) stays so until the commit, and a second instance's save waits
// for it instead of failing midway.
void Na_Transacao(const std::function<void(LocalDatabase &)> &trabalho);
// Puts the next free code of a table into a text box; "1" for an empty table or a null.
// Returns false when the look-up failed and the user gave up (the box keeps its text).
bool Proximo_Codigo(QLineEdit *ctl, const QString &consulta);
// The next free code of a table, read inside the save's own transaction, so that no other
// save (of this window, another window or another instance) takes it meanwhile; 1 for an empty
// table or a null.
qint64 Proximo_Codigo(LocalDatabase &db, const QString &consulta);

// A save refused by what its own transaction found stored (a row changed elsewhere, a code or
// a month another window or instance took meanwhile): the transaction is rolled back and the
// record window says the detail, keeps the typed values and reads its list again, so that the
// user sees what is stored now. Tenta lets it pass: trying the same save again cannot succeed.
class GravacaoRecusada : public OrvError {
public:
    explicit GravacaoRecusada(const QString &texto);
};
// The row that a save was to replace is no longer stored: another window or another instance
// of the program changed or removed it since it was read into the fields.
class RegistroAlterado : public GravacaoRecusada {
public:
    RegistroAlterado();
};
// A replacing save's deletion of the row it replaces: `apagadas` rows went. None raises
// RegistroAlterado.
void Confere_Substituido(int apagadas);

// A stored row as a window read it: its table and the values of its columns as stored, its key
// (or the columns that name it) first. A code alone does not name a row for long: another
// instance may remove it and a new row take the freed code, or a row keep its code under a new
// name.
struct RegistroLido {
    QString tabela;
    QVector<std::pair<QString, QVariant>> campos;
    bool valido() const { return !tabela.isEmpty() && !campos.isEmpty(); }
};
// Deletes the one row that still holds every value read; returns the rows deleted (none: it
// was changed or removed elsewhere since it was read).
int Apaga_Lido(LocalDatabase &db, const RegistroLido &registro);
// Whether the row is still stored with every value read (false: it was changed or removed
// elsewhere since it was read). Inside a save's write transaction, it stays so until the commit.
bool Existe_Lido(LocalDatabase &db, const RegistroLido &registro);
// A working period's parameter text ("0012", "2026", "3") as the number stored.
qint64 Numero_Param(const QString &texto);
