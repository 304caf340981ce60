#pragma once

// The window of a department's movements.

#include "Kit.h"
#include "Setor.h"

#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// " Lançamento de Departamentos": a department's movements of the working month, with the
// balance carried from its earlier months.
class Movto_Deptos : public Kit::JanelaRegistro {
    Q_OBJECT
public:
    Movto_Deptos();

    // The handlers, also driven by the tests.
    void CboDepto_Click();
    void CmdEnvia_Click();
    void OptEntrada_Click();
    void OptSaida_Click();
    void Timer_Timer();
    // The description box offers the descriptions of a kind ("E" or "S"). False when the read
    // failed and the user gave up: the box keeps its items and its text, and the option of the
    // kind they are is chosen again.
    bool Carrega_Historico(const QString &tipo);
    QString EntSai() const;

    QComboBox *CboMesAno, *CboDepto, *CboHistorico;
    QRadioButton *OptEntrada, *OptSaida;
    QLineEdit *TxtDia, *TxtValor, *TxtEntradas, *TxtSaidas, *TxtSaldo, *TxtCodigo;
    QPushButton *CmdEnvia;
    QLabel *Label11, *Label13, *Label1, *Label2, *Label3, *LblRegs, *LblOrv;
    Kit::Pisca *Timer;

protected:
    void Form_Load() override;
    std::optional<Gravado> Grava(const QVariant &antigo) override;
    bool Le(const QVariant &id) override;
    RegistroLido Lido(const QVariant &id) const override;
    void Esquece(const QVariant &id) override { m_movimentos.remove(id.toLongLong()); }
    void Limpa_Campos() override;
    bool Dados_Em_Edicao() const override;
    void Depois_Da_Mudanca() override { Calcula_Saldo(); }
    QString Pergunta_Remocao(const QListWidgetItem *item) const override;
    bool eventFilter(QObject *obj, QEvent *event) override;
    bool Relista() override;

private:
    bool Carrega_Lancamentos();
    // Lists a department's movements read (the row under edit, if any, kept out).
    void listaMovimentos(QVector<Movimento> movs);
    void Saldo_Anterior();
    void Calcula_Saldo();
    // Chooses a kind as its option's click does; false when its descriptions could not be read
    // (the kind offered before stays chosen).
    bool Escolhe_Tipo(QRadioButton *opcao);
    void Cor(QWidget *w, const QColor &cor);

    QHash<qint64, Movimento> m_movimentos; // by Codigo
    qint64 m_depto = 0;                    // the department listed
    QString m_historicos = QStringLiteral("E"); // the kind of the descriptions the box offers
    bool m_lancandoSaldo = false;          // the save under way carries the balance forward
    QHash<QWidget *, QColor> m_cores;
};
