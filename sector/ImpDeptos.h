#pragma once

// The printed month closing of a department and its window.

#include "Janela.h"
#include "MotorFechamento.h"
#include "PeriodoJanela.h"
#include "Setor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace Kit {
class ListaOrdenada;
class Pisca;
}

// The printed month closing of one department over the blank closing form.
class ImpressaoDeptos : public MotorFechamento {
public:
    // The movements in the order of the list, the department's code and name, and the month
    // they are of.
    ImpressaoDeptos(QVector<Movimento> movimentos, qint64 codDepto, QString nomeDepto, PeriodoJanela periodo);

protected:
    QString Nome_Documento() const override;
    void Prepara() override;
    void Imprime_Cabec(int pag) override;
    void Imprime_Corpo() override;
    void Imprime_Rodape() override;

private:
    QVector<Movimento> m_movimentos;
    qint64 m_codDepto;
    QString m_nome;
    PeriodoJanela m_periodo;
};

// The movements in the order the sorted list shows them.
QVector<Movimento> Ordem_Da_Lista(QVector<Movimento> movimentos);

// " Lançamento de Departamentos" (printing): a department's month, its totals and its closing.
class ImpDeptos : public Janela {
    Q_OBJECT
public:
    ImpDeptos();

    // The handlers, also driven by the tests.
    void CboDepto_Click();
    void CmdImprime_Click();
    void Timer_Timer();

    QComboBox *CboMesAno, *CboDepto;
    Kit::ListaOrdenada *LstDeptos;
    QLineEdit *TxtEntradas, *TxtSaidas, *TxtSaldo, *TxtTop, *TxtLeft;
    QPushButton *CmdImprime;
    QLabel *Label13, *LblRegs, *LblOrv;
    Kit::Pisca *Timer;

protected:
    void Form_Load() override;

private:
    void Carrega_Lancamentos();
    void Calcula_Saldo();
    void Imprime_Mov_Mensal();
    void Cor_Saldo(const QColor &cor);

    // The month listed from now on, named by the month box.
    void definePeriodo(const PeriodoJanela &periodo);

    // The month listed: read from the parameters with the lines at each choice of a
    // department, named by the month box and printed.
    PeriodoJanela m_periodo;
    qint64 m_depto = 0; // the department listed (0: none)
    QVector<Movimento> m_movimentos; // in the order of the list
    QColor m_corSaldo;
};
