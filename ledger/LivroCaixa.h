#pragma once

// The cash-book window: the working month's tithes, offerings and expenses, entered one at
// a time, listed as entry lines with the month's totals, corrected by double click, removed
// with the Delete key, and summed day by day in the daily summary.

#include "Caixa.h"
#include "Kit.h"

#include <QHash>

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class LivroCaixa : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    LivroCaixa();

    // Handlers.
    void OptOfertas_Click();
    void OptDizimos_Click();
    void OptSaidas_Click();
    void TxtDia_LostFocus();
    void TxtValor_LostFocus();
    void CboHistorico_Click();
    void CboHistorico_KeyUp(int tecla);
    void CboHistorico_LostFocus();
    void CmdEnvia_Click();
    void LstLivroCx_DblClick();
    void LstLivroCx_KeyUp(int tecla);
    void CmdOk_Click();
    void Timer_Timer();

    // Procedures of the window.
    // The description box offers the descriptions of a kind ("O", "D", "S"). False when the read
    // failed and the user gave up: the box keeps its items and its text, and the option of the
    // kind they are is chosen again.
    bool Carrega_Historico(const QString &tipo);
    QString OfDzSd() const;
    void Limpa_Campos_LivroCx();
    void Limpa_Tudo();
    // Reads the month of the parameters and lists it, emptying the fields; false when the read
    // failed and the user gave up (nothing changes: the list still shows what it showed).
    bool Carrega_Lancamentos();
    void Calcula_Saldo();
    void Conta_Regs();
    void Carrega_Resumo();

    // The account marker of the expense item last picked.
    QString Conta_Historico;
    // The code of the entry taken into the fields by a double click (0: none). Its stored
    // row stays until the edited entry is saved.
    qint64 codigoEmEdicao() const { return emEdicao().toLongLong(); }

protected:
    void Form_Load() override;
    bool eventFilter(QObject *obj, QEvent *event) override;

    // The record window: checks and write of an entry, its line, its removal.
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    RegistroLido Lido(const QVariant &id) const override;
    void Esquece(const QVariant &id) override;
    void Ao_Apagar(LocalDatabase &db) override;
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    void Depois_Da_Mudanca() override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    bool Relista() override;

private:
    // The lines and the rows as stored of a period's entries; false when the read failed.
    bool leLancamentos(const Periodo &p, QVector<std::pair<QString, QVariant>> &linhas,
                       QHash<qint64, LancamentoLido> &lidos);
    void monta();
    int lerDia() const;
    // Chooses a kind as its option's click does; false when its descriptions could not be read
    // (the kind offered before stays chosen).
    bool escolheTipo(QRadioButton *opcao);

    QLabel *Label11, *Label1, *Label2, *Label3, *LblRegs, *LblOrv;
    QComboBox *CboMesAno, *CboHistorico;
    QRadioButton *OptOfertas, *OptDizimos, *OptSaidas;
    QPushButton *CmdOk, *CmdEnvia;
    QLineEdit *TxtDia, *TxtValor, *TxtEntradas, *TxtSaidas, *TxtSaldo, *TxtCodigo;
    Kit::ListaOrdenada *LstLivroCx;
    QListWidget *LstResumo;
    QGroupBox *FraResumo;
    Kit::Pisca *Timer;

    QHash<qint64, LancamentoLido> m_lidos; // the listed entries as stored, by code
    QString m_historicos = QStringLiteral("O"); // the kind of the descriptions the box offers
    bool m_piscaOpcao = false;
    bool m_piscaSaldo = false;
};
