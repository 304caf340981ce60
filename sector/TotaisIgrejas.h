#pragma once

// The window of the sector congregations' month totals.

#include "Fechamento.h"
#include "Kit.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Lançamento Financeiro de Igrejas do Setor": the month totals of the sector's congregations.
class TotaisIgrejas : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    TotaisIgrejas();

    void CmdEnvia_Click();
    bool Existe_na_Lista() const;
    bool Valida_Valores();

    QComboBox *CboMesAno;
    QComboBox *CboIgreja;
    QLineEdit *TxtEntradas, *TxtSaidas, *TxtAluguel, *TxtAgua, *TxtLuz, *TxtPrebenda;
    QLineEdit *TxtCodigo;
    QPushButton *CmdEnvia;
    QLabel *Label2, *LblSetor, *Label4, *Label5, *Label6, *Label7, *Label8, *Label1, *LblList, *LblRegs;

protected:
    void Form_Load() override;
    bool Le_Mes(QVector<std::pair<QString, QVariant>> &linhas) override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    void Esquece(const QVariant &id) override { m_linhas.remove(id.toLongLong()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    // One row a congregation and month: a refusal by a row stored meanwhile offers to
    // replace that row, as it is stored now.
    bool Um_Registro_Por_Chave() const override { return true; }
    QVariant Registro_Da_Chave() const override;
    QString Nome_Do_Registro(const QVariant &id) const override;

private:
    void Carrega_Lancamentos();
    QVector<QLineEdit *> caixas() const;
    QVector<QLabel *> rotulos() const;

    QHash<qint64, TotaisIgreja> m_linhas; // by Codigo
    RegistroLido lida(qint64 codigo, const QVariant &codCongrega, const QVariantList &valores) const;
};
