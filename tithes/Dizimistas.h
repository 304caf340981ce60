#pragma once

// The window of the tithers' list and grid.

#include "Janela.h"
#include "Kit.h"
#include "PeriodoJanela.h"

#include <optional>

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

    // The month's list (ProcDizimistas, the working month as the parameters give it when it is
    // read; the month box then names it) and the register of every tither (ProcPesqDizimos).
    // False when the read failed and the user gave up: the list, its count and its month stay
    // as they were, and nothing that would print them as what was asked goes on.
    bool Carrega_Lancamentos();
    bool Carrega_Dados();

protected:
    void Form_Load() override;

private:
    // A printout runs while the guard lives: its buttons and the check box wait, and the
    // closing waits for it.
    Ocupacao Ocupa();
    std::optional<PeriodoJanela> m_periodo; // the month of the tithers listed

    QComboBox *CboMesAno;
    Kit::ListaOrdenada *LstDizimistas;
    QLabel *LblRegs;
    QCheckBox *ChkCargo;
    QPushButton *CmdImprime;
    QPushButton *CmdMes;
    QLabel *LblOrv;
};
