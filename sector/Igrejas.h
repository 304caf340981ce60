#pragma once

// The window of the sector's congregations.

#include "Kit.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " Igrejas que compoem o setor": the congregations of the sector with their remittance rule.
class Igrejas : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    Igrejas();

    void CmdEnvia_Click();

    QLineEdit *TxtDescricao;
    QLineEdit *TxtCodigo;
    QComboBox *CboTipo;
    QPushButton *CmdEnvia;
    QLabel *LblText, *LblCodigo, *LblTipo, *LblList, *LblRegs;

protected:
    void Form_Load() override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    void Esquece(const QVariant &id) override { m_linhas.remove(id.toInt()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    // One congregation a code: a refusal by a row stored meanwhile offers to
    // replace that row, as it is stored now.
    bool Um_Registro_Por_Chave() const override { return true; }
    QVariant Registro_Da_Chave() const override;
    QString Nome_Do_Registro(const QVariant &id) const override;
    QString Pergunta_Sobrepor() const override { return QStringLiteral("Existem dados em edição. Confirma sobrepor ?"); }
    bool Relista() override;

private:
    struct Linha {
        QString nome;
        int calculo = 0;
    };
    // False when the read failed and the user gave up (the list stays empty).
    bool Carrega_Igrejas();
    // The sector's congregations as stored; false when the read failed (nothing changes).
    bool leIgrejas(QVector<std::pair<QString, QVariant>> &linhas);

    QHash<int, Linha> m_linhas; // by CodCongrega
    RegistroLido lida(int codCongrega, const QVariant &nome, const QVariant &calculo) const;
};
