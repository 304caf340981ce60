#pragma once

// The window of today's notices.

#include "Janela.h"

namespace Kit {
class ListaOrdenada;
}

// Today's appointments of the agenda.
class Avisos : public Janela {
    Q_OBJECT
public:
    Avisos();
    Kit::ListaOrdenada *LstAvisos;

protected:
    void Form_Load() override;
    bool recolheAoFechar() const override { return false; }

private:
    void Carrega_Lancamentos();
};
