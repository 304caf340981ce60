// The feature windows: their base (the load step, the closing step, the closing deferred while a
// long run works) and the register that makes them by name.
#include "Janela.h"

#include "Funcoes.h"
#include "Kit.h"

#include <QCloseEvent>
#include <QHash>

Janela::Janela(const QString &nome, QWidget *parent) : QWidget(parent)
{
    setObjectName(nome);
    setAttribute(Qt::WA_DeleteOnClose);
    Registra_Janela(this);
    Kit::Teclado_Botoes();
}

void Janela::carrega()
{
    if (m_carregada)
        return;
    m_carregada = true;
    const LeituraUnica leitura;
    Form_Load();
}

void Janela::setOcupada(bool ocupada)
{
    m_ocupada = ocupada;
    if (!ocupada && m_fecharPedido) {
        m_fecharPedido = false;
        if (QWidget *w = qobject_cast<QWidget *>(parent()); w && w->inherits("QMdiSubWindow"))
            w->close();
        else
            close();
    }
}

void Janela::closeEvent(QCloseEvent *event)
{
    if (m_ocupada) {
        m_fecharPedido = true; // closes when the run ends
        event->ignore();
        return;
    }
    if (m_fechando) {
        event->ignore();
        return;
    }
    m_fechando = true;
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        m_fechando = false;
        event->ignore();
        return;
    }
    if (recolheAoFechar())
        Recolhe_Form(this);
    m_fechada = true;
    event->accept();
}

namespace {
QHash<QString, FabricaJanela> &fabricas()
{
    static QHash<QString, FabricaJanela> f;
    return f;
}
} // namespace

void Registra_Fabrica(const QString &nome, FabricaJanela fabrica)
{
    fabricas().insert(nome, std::move(fabrica));
}

bool Tem_Fabrica(const QString &nome)
{
    return fabricas().contains(nome);
}

Janela *Cria_Janela(const QString &nome)
{
    const auto it = fabricas().constFind(nome);
    return it == fabricas().cend() ? nullptr : (*it)();
}
