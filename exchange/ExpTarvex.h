#pragma once

// The window of the send to the central system.

#include "Envio.h"
#include "Janela.h"
#include "Kit.h"

#include <QColor>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The export of the working month to the central system: the month's lines, their totals,
// the validation pass and the sending. The window reads its congregation and month once, when
// it opens, with its lines: its month box names that month, and the validation and the send
// (its checks, the central rows it replaces and the month it marks) are of it, whatever the
// working month becomes while the window is open.
class ExpTarvex : public Janela, private PainelEnvio {
    Q_OBJECT
public:
    ExpTarvex();

    QComboBox *CboMesAno, *CboCaixa;
    QLabel *LblMensagem, *LblCaixa, *LblRegs, *LblRegAnd, *LblAndam, *LblProgresso;
    QPushButton *CmdValida, *CmdExcel, *CmdCancela;
    QListWidget *LstLivroCx, *LstIrregulares;
    QLineEdit *TxtEntradas, *TxtSaidas, *TxtSaldo;
    Kit::Pisca *Timer;
    bool Validado = false;

    void CmdValida_Click();
    void CmdExcel_Click();
    void Valida_Lancamentos();
    // True only when every line reached the central ledger and the month is registered.
    bool Envia_Dados_Tarvex(const QString &tabela);

    // Fills CboCaixa with the sector's cash boxes and shows it to pick from.
    void Carrega_Caixas(const QString &codigo);

protected:
    void Form_Load() override;

private:
    // The month's entries from the local database: offerings, tithes, expenses.
    QVector<LinhaFechamento> Le_Lancamentos();
    // The entries listed, in the list's order.
    void listaLinhas(const QVector<LinhaFechamento> &linhas);
    // Lists the month's lines; false, the list as it was, when they could not be read.
    bool Carrega_Lancamentos();
    void Calcula_Saldo();
    void Conta_Regs();
    void Mensag(const QString &texto);
    void Progresso(qint64 i, qint64 n);
    bool Cancelado() const;
    void Timer_Timer();
    void Cor_Saldo(const QColor &cor);
    Ocupacao emExecucao();

    // What the send shows here and asks of the window.
    void mensagem(const QString &texto) override;
    void limpaMensagem() override;
    std::optional<qint64> caixaEscolhido() override;
    void carregaCaixas(const QString &codigo) override;
    void linhaAtual(int i) override;
    void progresso(int i, int n) override;
    bool cancelado() const override;

    PeriodoJanela m_periodo; // the month the window lists, validates and sends
    // The entries the list shows, with their amounts as read: the totals and the send take
    // them (a line's ten columns cut an amount stored wider by another tool).
    QVector<LinhaFechamento> m_linhas;
    QVector<LinhaFechamento> m_validadas; // the entries the last validation pass accepted
    QColor m_corSaldo;
};

void Registra_ExpTarvex();
