#pragma once

// The window of the sector's statement ("Termo de Constatação").

#include "Janela.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
namespace Kit {
class Pisca;
class SeletorArquivo;
}

// The sector's statement ("Termo de Constatação") of the working month: the month's entries
// and the sector congregations' lines with their remittance bases, the totals, the choice of
// the workbook and its fill.
class ExpTermo : public Janela {
    Q_OBJECT
public:
    ExpTermo();

    QComboBox *CboMesAno;
    QListWidget *LstLivroCx;
    QLabel *LblRegs, *LblOrv;
    QLineEdit *TxtEntradas, *TxtSaidas, *TxtSaldo, *TxtArq, *TxtCodigo;
    QPushButton *CmdExcel, *Cmd_Transp, *Cmd_Fechar;
    QGroupBox *Fra_Igrejas;
    Kit::SeletorArquivo *File_Termo;
    Kit::Pisca *Timer;

    void CmdExcel_Click();
    void Cmd_Transp_Click();
    bool Tem_Igreja() const;
    // The fill of the workbook named in TxtArq; true when it was saved.
    bool Transp_Excel();
    // This congregation's own row among the sector's and its month totals, in one transaction.
    void Lanca_Valores_Regional();

protected:
    void Form_Load() override;

private:
    bool Preenche_Planilha(); // Transp_Excel without its guard against a memory failure
    void Carrega_Lancamentos(const QString &tipo);
    void Carrega_Igrejas();
    void Calcula_Saldo();
    void Conta_Regs();
    void Timer_Timer(bool aceso);
};

void Registra_ExpTermo();
