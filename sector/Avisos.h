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
    // False when the day's appointments could not be read and the user gave up.
    bool Carrega_Lancamentos();
};
