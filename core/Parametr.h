#pragma once

// The parameters window.

#include "BancoLocal.h"
#include "Janela.h"

#include <QStringList>
#include <QVariantList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class RecordSet;

// The parameters row as it is stored (the columns ProcPesqParametros reads, NULLs kept), or none.
using ParametrosGravados = std::optional<QVariantList>;
ParametrosGravados Parametros_Do_Registro(const RecordSet &rs);

// The parameters row stored since a window read it is no longer the one it read: nothing was
// written. Carries the row as stored now, read in the refused save's transaction.
class ParametrosAlterados : public GravacaoRecusada {
public:
    explicit ParametrosAlterados(ParametrosGravados atuais);
    ParametrosGravados atuais;
};

// Stores the parameters row from the eleven positional parameters of the save: inserted when
// there is none, else the first row rewritten and any other removed (the one row that is read),
// all in one write transaction. With `lidos`, only while the stored row is still the one read
// (ParametrosAlterados otherwise). Returns the row as stored by the save.
ParametrosGravados gravaParametros(const QStringList &params, const ParametrosGravados *lidos = nullptr);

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
    // How a save ended: stored; stopped by the fields' check; given up at the error dialog (the
    // file busy, an error); refused because the stored row was changed since it was read.
    enum class Gravacao { Gravada, NaoConferida, Desistida, Recusada };

    void Carrega_Combo_Param();
    void Carrega_Combo_Mes();
    // False when the row could not be read and the user gave up.
    bool Carrega_Campos();
    // The boxes show a stored row (empty boxes for none), and the bank fields are locked or
    // not by it.
    void Mostra_Campos(const ParametrosGravados &row);
    void Posiciona_Combo(QComboBox *combo, const QString &valor);
    bool Valida_Campos() const;
    Gravacao Salva_Campos();
    // The save button's steps; how its save ended.
    Gravacao Grava();

    // The row as this window read it, or as its last save stored it: a save writes only while
    // the stored row is still this one.
    ParametrosGravados m_lidos;
};
