#pragma once

// The backup of the program's files, and its window.

#include "Janela.h"

#include <QDateTime>
#include <QStringList>

class QLabel;
class QPushButton;
namespace Kit {
class ListaOrdenada;
}

// The backup of the program's files into a folder of the program folder named by the date
// and time ("ddmmyyhhnn").

// The backup folder of a moment.
QString Pasta_Backup(const QDateTime &agora);
// Why an existing backup folder is not used (a link to another place, or not a folder);
// empty when it is a folder or does not exist.
QString Pasta_Recusada(const QString &pasta);
// Copies the local database, read as every other read is (a save cut short rolled back first),
// with SQLite's online backup into a temporary file of the
// destination's folder, checks the copy (quick_check) and renames it over the destination.
// Throws OrvError (53 when the database is missing) whose detail names the file and the cause.
void Copia_Banco(const QString &origem, const QString &destino);
// Copies a file through a temporary file renamed over the destination; throws OrvError.
void Copia_Arquivo(const QString &origem, const QString &destino);
// Removes from every backup folder of the program folder the hidden temporary files that a
// backup killed in the middle of a copy left there (a folder swept once in a run, not again).
void Remove_Sobras_Backup();

class Backup : public Janela {
    Q_OBJECT
public:
    Backup();

    Kit::ListaOrdenada *LstBackup;
    QPushButton *CmdValida;
    QLabel *LblProgresso, *LblAndam, *LblOrv;

    // The run of 72 steps; false when the user stopped it at an error.
    bool Efetua_Backup();
    // The files that the last run did not copy.
    QStringList naoCopiados() const { return m_falhas; }

signals:
    // After the labels of a step were set.
    void passoConcluido(int passo);

protected:
    void Form_Load() override;
    bool recolheAoFechar() const override { return false; }

private:
    QStringList m_falhas;
};

void Registra_Backup();
