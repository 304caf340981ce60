// The feature windows: their base (the load step, the closing step, the closing deferred while a
// long run works) and the register that makes them by name.
#include "Janela.h"

#include "Funcoes.h"
#include "Kit.h"

#include <QCloseEvent>
#include <QHash>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QTimer>

#include <exception>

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

void Janela::fecha()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

Janela::Ocupacao::Ocupacao(Janela *janela, std::function<void()> fim)
    : m_janela(janela), m_fim(std::move(fim)), m_excecoes(std::uncaught_exceptions())
{
    ++janela->m_ocupacoes;
}

Janela::Ocupacao::~Ocupacao()
{
    const bool erro = std::uncaught_exceptions() > m_excecoes;
    if (!m_janela)
        return;
    if (m_fim)
        m_fim();
    m_janela->libera(erro);
}

void Janela::libera(bool depois)
{
    if (--m_ocupacoes > 0 || !m_fecharPedido)
        return;
    m_fecharPedido = false;
    QWidget *alvo = this;
    if (QWidget *w = qobject_cast<QWidget *>(parent()); w && w->inherits("QMdiSubWindow"))
        alvo = w;
    if (depois) {
        QTimer::singleShot(0, alvo, [alvo] { alvo->close(); });
        return;
    }
    try {
        alvo->close();
    } catch (...) {
        // an error that escaped the closing step keeps the window open; the guard's end never throws
    }
}

void Janela::closeEvent(QCloseEvent *event)
{
    if (m_ocupacoes > 0) {
        m_fecharPedido = true; // closes when the run ends
        event->ignore();
        return;
    }
    if (m_fechando) {
        event->ignore();
        return;
    }
    // Closing until the window goes; a closing step that refused, or whose error escaped,
    // leaves it closable again.
    QScopedValueRollback<bool> fechando(m_fechando, true);
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel) {
        event->ignore();
        return;
    }
    if (recolheAoFechar())
        Recolhe_Form(this);
    m_fechada = true;
    fechando.commit();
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
