#pragma once

// The parameters window.

#include "Janela.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;

// Stores the parameters row from the eleven positional parameters of the save: inserted when
// there is none, else the first row rewritten and any other removed (the one row that is read),
// all in one write transaction.
void gravaParametros(const QStringList &params);

// The parameters window: the single row of Parametros (congregation, kind, working month
// and year, bank data).
class Parametr : public Janela {
    Q_OBJECT
public:
    Parametr();

    QLineEdit *TxtRazao, *TxtCodigo, *TxtSetor, *TxtCongregacao, *TxtAno, *TxtBanco, *TxtAgencia, *TxtConta;
    QComboBox *CboTipo, *CboMes;
    bool Salvo = true;

    void CmdGrava_Click();
    // The eleven positional parameters of the save, as the queries receive them.
    QStringList Parametros_Salvar() const;

protected:
    void Form_Load() override;
    void Form_Unload(bool &cancel) override;

private:
    void Carrega_Combo_Param();
    void Carrega_Combo_Mes();
    // False when the row could not be read and the user gave up.
    bool Carrega_Campos();
    void Posiciona_Combo(QComboBox *combo, const QString &valor);
    bool Valida_Campos() const;
    // True when the row was stored.
    bool Salva_Campos();
};
