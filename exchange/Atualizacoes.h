#pragma once

// The support-table refresh window.

#include "Janela.h"
#include "Refresh.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The support-table refresh window: one box per refresh item, the start and cancel buttons,
// and the progress of the item at work.
class Atualizacoes : public Janela, public PainelAtualizacao {
    Q_OBJECT
public:
    Atualizacoes();

    QCheckBox *ChkAtualiza[10] = {}; // 1 to 9; 9 is hidden
    QPushButton *CmdAtualiza;
    QPushButton *CmdCancela;
    QLabel *LblRegAnd;
    QLabel *LblProgresso;
    QLabel *LblAndam;
    QLabel *LblOrv;
    QLineEdit *TxtCodigo;

    // The run of the refresh; how it ended.
    Atualizador::Fim CmdAtualiza_Click();

    // PainelAtualizacao
    void mostraProgresso(const TextoProgresso &texto) override;
    bool marcado(int item) const override;
    void inicioItem(int item) override;
    void fimItem(int item) override;
    bool cancelaAtivo() const override;
    void mostraCodigo(const QString &codigo) override;

protected:
    void Form_Load() override;
    bool recolheAoFechar() const override { return false; }

private:
    void aparencia(int item, bool destacado);
};
