#pragma once

// The window of the tithers' list and grid.

#include "Janela.h"
#include "Kit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// " Impressão da Relação de Dizimistas": the month's tithers, with or without their office,
// printed as the month's list, and the twelve-month grid of every registered tither.
class Dizimistas : public Janela {
    Q_OBJECT
public:
    Dizimistas();

    // The handlers, also driven by the tests.
    void ChkCargo_Click();
    void CmdImprime_Click();
    void CmdMes_Click();

    // The month's list (ProcDizimistas) and the register of every tither (ProcPesqDizimos).
    // False when the read failed and the user gave up: the list is then empty, and nothing
    // that would print it as the month's (or the register's) content goes on.
    bool Carrega_Lancamentos();
    bool Carrega_Dados();

protected:
    void Form_Load() override;

private:
    // A printout runs while the guard lives: its buttons and the check box wait, and the
    // closing waits for it.
    Ocupacao Ocupa();
    QString Setor_Congregacao() const;

    QComboBox *CboMesAno;
    Kit::ListaOrdenada *LstDizimistas;
    QLabel *LblRegs;
    QCheckBox *ChkCargo;
    QPushButton *CmdImprime;
    QPushButton *CmdMes;
    QLabel *LblOrv;
};
