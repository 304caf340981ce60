#pragma once

// The envelopes window.

#include "Janela.h"
#include "Kit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// " Impressão de Envelopes de Dízimo": the congregation's tithers to tick, the layout, the
// year and the offsets, and the printout of the ticked ones.
class Envelope : public Janela {
    Q_OBJECT
public:
    Envelope();

    // The handlers, also driven by the tests.
    void ChkMarca_Click();
    void CmdImprime_Click();

    // The congregation's tithers; false when the read failed and the user gave up (the list
    // stays as it was).
    bool Carrega_Lancamentos();

protected:
    void Form_Load() override;

private:
    QLineEdit *TxtAno;
    QRadioButton *OptAmarelo;
    QRadioButton *OptPardo;
    QRadioButton *OptTirinha;
    QLineEdit *TxtLeft;
    QLineEdit *TxtTop;
    QPushButton *CmdImprime;
    QCheckBox *ChkMarca;
    QCheckBox *ChkDesmarca;
    Kit::ListaOrdenada *LstEnvelope;
    QLabel *LblRegs;
    QLabel *LblOrv;
};
