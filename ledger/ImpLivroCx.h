#pragma once

// The window of the cash book's monthly closing.

#include "Fechamento.h"
#include "Janela.h"
#include "Kit.h"

#include <QColor>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Impressão de Livro Caixa": the month's closing of the cash book, its totals and its print.
class ImpLivroCx : public Janela {
    Q_OBJECT
public:
    ImpLivroCx();

    // The handlers, also driven by the tests.
    void TxtSalAnt_LostFocus();
    void Timer_Timer();
    void CmdImprime_Click();

protected:
    void Form_Load() override;

private:
    // False when a read failed and the user gave up (the lines, or the totals with them).
    bool Carrega_Lancamentos(const QString &tipo);
    bool Carrega_Igrejas();
    bool Adiciona(const QVector<LinhaFechamento> &linhas);
    void Conta_Regs();
    // False when the remittances could not be read: the boxes keep what they had.
    bool Calcula_Saldo();
    void Imprime_Mov_Mensal();
    void Cor_Saldo(const QColor &cor);

    QComboBox *CboMesAno;
    QLineEdit *TxtSalAnt;
    QLineEdit *TxtTop;
    QLineEdit *TxtLeft;
    QPushButton *CmdImprime;
    QListWidget *LstLivroCx;
    QLabel *LblRegs;
    QLineEdit *TxtEntradas;
    QLineEdit *TxtSaidas;
    QLineEdit *TxtRemessas;
    QLineEdit *TxtSaldo;
    QLabel *LblOrv;
    Kit::Pisca *Timer;

    PeriodoJanela m_periodo; // read with the lines: the month the window shows, totals and prints
    QVector<LinhaFechamento> m_linhas;
    QString m_salAnt; // the previous month's balance as the totals count it
    QColor m_corSaldo;
};
