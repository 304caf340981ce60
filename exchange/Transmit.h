#pragma once

// The transmitted-months window.

#include "Janela.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// What the central system holds of this congregation's months, for a range of years.
class Transmit : public Janela {
    Q_OBJECT
public:
    Transmit();
    QLineEdit *TxtAnoI, *TxtAnoF;
    QPushButton *CmdConsulta;
    QListWidget *LstLivroCx;
    QLabel *LblRegs;

    void CmdConsulta_Click();

protected:
    void Form_Load() override;

private:
    void Carrega_Lancamentos(int primeiro, int ultimo);
    void Conta_Regs();
};

void Registra_Transmit();
