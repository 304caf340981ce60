/*
 * The agenda's record window, built on Kit::JanelaRegistro: the overrides below save, read, forget
 * and clear one appointment, answer whether the boxes hold unsaved text, word the removal question
 * and read the month's lines. Each listed row's day and text is cached in m_linhas under the row's
 * identity.
 */
#pragma once

// The agenda window.

#include "Kit.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " Agenda de Compromissos": the appointments of the working month.
class Agenda : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    // One cached appointment: its day of the month and its text.
    struct Linha {
        int dia = 0;
        QString texto;
    };
    Agenda();

    void CmdEnvia_Click();
    void Carrega_Lancamentos();

    QComboBox *CboMesAno;
    QLineEdit *TxtDia, *TxtCompromisso;
    QPushButton *CmdEnvia;
    QLabel *Label11, *Label1, *Label3, *LblRegs, *LblOrv;

protected:
    void Form_Load() override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    // Drops a row from the cache under the same qint64 key that m_linhas uses.
    void Esquece(const QVariant &id) override { m_linhas.remove(id.toLongLong()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    bool Le_Mes(QVector<std::pair<QString, QVariant>> &linhas) override;

private:
    QHash<qint64, Linha> m_linhas; // by the row's identity
    // The RegistroLido that describes one row as it was read.
    RegistroLido lida(qint64 id, const QVariant &dia, const QVariant &texto) const;
};
