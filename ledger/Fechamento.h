#pragma once

// The monthly closing of the cash book.

#include "Transmissao.h" // Tem_Tabela

// The monthly closing of the cash book: the remittance base of a sector congregation, the
// lines of the closing list, their totals, the reads of the month (entries, sector totals,
// remittances, transmission) and the printed closing over the blank form.

#include "MotorFechamento.h"
#include "Money.h"
#include "PeriodoJanela.h"

#include <QString>
#include <QVector>
#include <optional>

class RecordSet;

// A sector congregation's month totals (a row of TotIgrejas), with its name and rule as
// ProcImpTotIgrejas gives them.
struct TotaisIgreja {
    QString nome;
    int codCongrega = 0;
    std::optional<int> calculo; // none when the row comes without its congregation's rule
    Money entradas = {}, saidas = {}, aluguel = {}, agua = {}, luz = {}, prebenda = {};
};

// The six amounts of a month-totals row (Entradas, Saidas, Aluguel, Agua, Luz, Prebenda) at the
// current row of a read that selects them, as stored, to the cent (a NULL amount is zero); the
// name, code and rule are left to the caller. Every read of such a row goes through it: the
// closing, the month totals window and the statement.
TotaisIgreja Le_Totais_Igreja(const RecordSet &rs);

// The remittance base by the congregation's rule:
// 1 income; 2 income - expense; 3 income - rent - water - light; 4 as 3 - prebend; 5 zero;
// 6 income - 1.000,00 while the income is at most 1.000,01, else as 4.
// A rule outside 1 to 6 has no base.
std::optional<Money> Base_Remessa(int calculo, const TotaisIgreja &t);

// One line of the closing list: the 76-column text and the amounts it shows.
struct LinhaFechamento {
    QString texto;
    QString tipo; // the first character: "O", "D", "S", "I"
    Money entrada; // income column (zero where the line shows "----")
    Money saida;   // expense column
    Money base;    // sector lines: the base column (zero when blank)

    bool operator==(const LinhaFechamento &) const = default;
};

// The line of an entry row ("O", "D", "S").
LinhaFechamento Linha_Fechamento(const QString &tipo, int dia, const QString &historico, Money valor);
// The line of a sector congregation ("I"): day 01, then name, "(", code "0000", "~", rule,
// ")" cut to 38 columns, the base in 10, two blanks, income and expense. Without a rule the
// text shows none ("(0099~)") and the base column stays blank.
LinhaFechamento Linha_Igreja_Setor(const TotaisIgreja &t);

struct TotaisFechamento {
    Money entradas, saidas, remessas, saldo;
};
// "S" counts its expense; "I" its income and expense; any other kind its income. The
// balance is previous balance + (income - expense) - remittances.
TotaisFechamento Calcula_Totais(const QVector<LinhaFechamento> &linhas, Money saldoAnterior, Money remessas);

// The reads of a month of a congregation; a failure raises.
QVector<LinhaFechamento> Le_Lancamentos(const QString &tipo, const PeriodoJanela &periodo);
QVector<LinhaFechamento> Le_Igrejas(const PeriodoJanela &periodo);
Money Valor_Remessa(const PeriodoJanela &periodo);
// Whether the month has its Transmissao row (false too without the table). A failed read goes
// through the common error dialog; given up, there is no answer.
std::optional<bool> Transmitiu(const PeriodoJanela &periodo);

// A typed amount: the number of a numeric text, zero otherwise.
Money Valor_Digitado(const QString &texto);

// The checks of the print button, in order, the transmission of the month the window lists
// among them; true when the closing is to be printed. A transmission that could not be read
// ends the checks with no message of its own.
bool Confirma_Impressao(Money saldo, Money saldoAnterior, const PeriodoJanela &periodo);

// The printed closing of the cash book: the lines of a month, headed and closed with that
// month's congregation, control number and remittances.
class ImpressaoLivroCaixa : public MotorFechamento {
public:
    ImpressaoLivroCaixa(QVector<LinhaFechamento> linhas, Money saldoAnterior, PeriodoJanela periodo);

protected:
    QString Nome_Documento() const override;
    void Prepara() override;
    void Imprime_Cabec(int pag) override;
    void Imprime_Corpo() override;
    void Imprime_Rodape() override;

private:
    void Fecha_Setor(Money somaBases, Money somaEntradasSetor);
    void Fecha_Sem_Setor();

    QVector<LinhaFechamento> m_linhas;
    Money m_saldoAnterior;
    PeriodoJanela m_periodo;
    Money m_remessas;
};
