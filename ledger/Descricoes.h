#pragma once

// The descriptions window: the congregation's offering descriptions and tithers (name,
// membership number RI and office), which the cash book offers in its description box, and
// its expense accounts, which come from the central system and are only shown here.

#include "Kit.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// A tither's line of the list, 77 columns: the office code and "." in 1-4 (blanks when the
// offices are not shown), the name in 5-55, the RI in 56-65, the office number right-aligned
// in 66-77.
QString Linha_Dizimista(bool mostraCargo, const QString &abreviado, const QString &nome, const QString &ri,
                        const QString &cargo);

class Descricoes : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    Descricoes();

    // Handlers.
    void OptOfertas_Click();
    void OptDizimos_Click();
    void OptSaidas_Click();
    void Opt_MouseDown();
    void CmdEnvia_Click();
    void CboCargo_LostFocus();
    void LstDescricao_DblClick();
    void LstDescricao_KeyUp(int tecla);
    void TxtDescricao_KeyUp();
    void ChkCargos_Click();
    void Timer_Timer();

    // Procedures of the window.
    // False when the list could not be read and the user gave up: the list, its count and the
    // congregation it lists stay as they were.
    bool Carrega_Dados();
    // False when the chosen kind's list could not be read and the user gave up: the window goes
    // back to the kind it showed (its option, headings, fields and list).
    bool Seta_Label();
    void Seta_Tela(bool dizimos);
    void Conta_Regs();
    // Asks to save what is typed before the kind changes or the window closes; false when its
    // save did not complete (at the closing, only when what another window or instance stored
    // refused it: the window then stays open).
    bool Valida_Saida(bool fechando = false);
    void Deleta_Historico(const QString &modo);

    // The code of the record taken into the fields by a double click (0: none). Its stored
    // row stays until the corrected one is saved.
    qint64 codigoEmEdicao() const { return emEdicao().toLongLong(); }

protected:
    void Form_Load() override;
    void Form_Unload(bool &cancel) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

    // The record window: an offering description or a tither, saved, read back, removed.
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    bool Pode_Apagar(const QVariant &id) override;
    QString Pergunta_Sobrepor() const override { return QStringLiteral("Existe dado em edição. Confirma sobrepor?"); }
    bool Sobrepor_Por_Padrao() const override { return true; }
    bool Relista() override;

private:
    void monta();
    // The descriptions of the chosen kind (the options and "Mostra Cargos" as they stand) of a
    // congregation as stored: their lines and their rows as read. False when the read failed.
    struct Dados {
        QVector<std::pair<QString, QVariant>> linhas;
        QVector<std::pair<qint64, RegistroLido>> lidos;
    };
    bool leDados(const Periodo &p, Dados &dados) const;
    // Lists them in place of the list's (the line under edit kept out), as the period's.
    void mostraDados(const Periodo &p, Dados dados);
    // Reads the shown kind's lines of a period and lists them; false when the read was given up
    // (the list stays as it was).
    bool listaDados(const Periodo &p);
    std::optional<Gravado> gravaOferta(const QVariant &antigo);
    std::optional<Gravado> gravaDizimista(const QVariant &antigo);
    // The expense accounts are only shown: "Este Histórico não pode ser modificado".
    bool somenteLeitura() const;

    QRadioButton *OptOfertas, *OptDizimos, *OptSaidas;
    QLabel *LblText, *LblRI, *LblCargo, *LblList, *LblRegs, *LblOrv;
    QLineEdit *TxtDescricao, *TxtRI, *TxtCodigo;
    QComboBox *CboCargo;
    QPushButton *CmdEnvia;
    QCheckBox *ChkCargos;
    Kit::ListaOrdenada *LstDescricao;
    Kit::Pisca *Timer;

    QRadioButton *m_tipo = nullptr; // the option of the kind the window shows
    bool m_pisca = false;
};
