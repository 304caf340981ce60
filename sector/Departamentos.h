#pragma once

// The departments window.

#include "Kit.h"

#include <QHash>

class QLabel;
class QLineEdit;
class QPushButton;

// " Cadastro de Departamentos": the congregation's departments.
class Departamentos : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    Departamentos();

    void CmdEnvia_Click();

    QLineEdit *TxtDepto, *TxtCodigo;
    QPushButton *CmdEnvia;
    QLabel *LblText, *LblList, *LblRegs, *LblOrv;

protected:
    void Form_Load() override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    void Esquece(const QVariant &id) override { m_nomes.remove(id.toLongLong()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    QString Pergunta_Sobrepor() const override { return QStringLiteral("Existem dados em edição. Deseja sobrepor ?"); }
    bool Sobrepor_Por_Padrao() const override { return true; }

    bool Relista() override;

private:
    // False when the read failed and the user gave up (the list stays empty).
    bool Carrega_Departamentos();
    // The departments as stored; false when the read failed (nothing changes).
    bool leDepartamentos(QVector<std::pair<QString, QVariant>> &linhas);

    QHash<qint64, QString> m_nomes; // by Codigo
    RegistroLido lido(qint64 codigo, const QVariant &nome) const;
};
