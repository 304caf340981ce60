/*
 * Declares the window of the month's remittances to the headquarters and their sum, a record
 * window built on Kit::JanelaRegistro. Each row is kept in m_linhas by its code as a day and an
 * amount. Esquece drops a row from that map, and the Depois_Da_Mudanca hook recomputes the balance
 * through Calcula_Saldo. lida builds a row as read from its code, day and amount.
 */
#pragma once

// The remittances window.

#include "Kit.h"
#include "Money.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " Remessas enviadas à Matriz": the month's remittances to the headquarters and their sum.
class Remessas : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    Remessas();

    void CmdEnvia_Click();
    void Carrega_Lancamentos();

    QComboBox *CboMesAno;
    QLineEdit *TxtDia, *TxtValor, *TxtSaldo, *TxtCodigo;
    QPushButton *CmdEnvia;
    QLabel *Label11, *Label1, *Label3, *LblRegs, *LblOrv;

protected:
    void Form_Load() override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    void Esquece(const QVariant &id) override { m_linhas.remove(id.toLongLong()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    void Depois_Da_Mudanca() override { Calcula_Saldo(); }
    bool Le_Mes(QVector<std::pair<QString, QVariant>> &linhas) override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;

private:
    struct Linha {
        int dia = 0;
        Money valor;
    };
    void Calcula_Saldo();

    QHash<qint64, Linha> m_linhas; // by Codigo
    RegistroLido lida(qint64 codigo, const QVariant &dia, const QVariant &valor) const;
};
