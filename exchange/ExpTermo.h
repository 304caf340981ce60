#pragma once

// The window of the sector's statement ("Termo de Constatação").

#include "Fechamento.h"
#include "Janela.h"
#include "PeriodoJanela.h"
#include "Termo.h"

#include <QHash>

#include <memory>
#include <optional>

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
// the workbook and its fill. The window reads its congregation and month once, when it opens,
// with its lines: its month box names that month, and the fill (the month's sheet and name,
// the remittances, this congregation's own row among the sector's) is of it, whatever the
// working month becomes while the window is open.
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
    // This congregation's own row among the sector's and its month totals, in one transaction;
    // its month figures as stored.
    std::optional<TotaisIgreja> Lanca_Valores_Regional();

protected:
    void Form_Load() override;

private:
    bool Preenche_Planilha(); // Transp_Excel without its guard against a memory failure
    // The steps of the fill, each false (or empty, or null) when it refused or was given up, its
    // message told. The workbook named in TxtArq, when it is a file of the statement's format.
    QString arquivoDoTermo() const;
    // The workbook opened and checked as the fill will use it, with the codes of its month's
    // sheet.
    std::unique_ptr<Workbook> abreTermo(const QString &caminho, int mes, QVector<CodigoTermo> &codigos) const;
    // The newspaper's and the system's costs, asked of the treasurer.
    bool pedeCustos(DadosTermo &d) const;
    // The month figures of the sheet's other congregations, by code (none: the month has no row).
    using TotaisDoSetor = QHash<qint64, std::optional<TotaisIgreja>>;
    // The month's remittances and the month figures of the sheet's other congregations.
    bool leSetor(const QVector<CodigoTermo> &codigos, DadosTermo &d, TotaisDoSetor &totais) const;
    // The workbook saved; a failure asks "Continua Tentando ?".
    bool salvaTermo(Workbook &wb) const;
    // The end of a saved fill: the remittances left out of the sheet, the file opened and named.
    void concluiTermo(const QString &caminho, int deixadas) const;
    // Add the month's lines; false when they could not be read.
    bool Carrega_Lancamentos(const QString &tipo);
    bool Carrega_Igrejas();
    void Calcula_Saldo();
    void Conta_Regs();
    void Timer_Timer(bool aceso);
    // The positional parameters of a congregation's month totals in the window's month.
    QStringList mesDe(const QString &codigo) const;

    PeriodoJanela m_periodo; // the month the window lists and fills
    // The lines listed, with their amounts as read: the totals and this congregation's own
    // month figures take them (a line's ten columns cut an amount stored wider by another tool).
    QVector<LinhaFechamento> m_linhas;
};

void Registra_ExpTermo();
