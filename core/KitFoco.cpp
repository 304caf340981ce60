// Where the focus goes: a box's leaving step, the control that takes the focus on every
// activation, and a window's Tab order.
#include "Kit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QRadioButton>

#include <algorithm>

namespace Kit {

namespace {

// Set on an option whose window's Tab order leaves it out.
const char *const kForaDaOrdem = "orvForaDaOrdemTab";

// The options of an option's group: the options of its parent that choose one another, in the
// order they were made (a raise() changes the order of a parent's children, not this one).
QList<QRadioButton *> grupoDe(QRadioButton *opcao)
{
    QWidget *pai = opcao->parentWidget();
    if (!opcao->autoExclusive() || !pai)
        return {opcao};
    QList<QRadioButton *> grupo;
    for (QRadioButton *o : pai->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (o->autoExclusive())
            grupo << o;
    std::stable_sort(grupo.begin(), grupo.end(), [](const QRadioButton *a, const QRadioButton *b) {
        return Ordem_Da_Opcao(a) < Ordem_Da_Opcao(b);
    });
    return grupo;
}

class FiltroSaida : public QObject {
public:
    FiltroSaida(QObject *pai, std::function<void()> passo) : QObject(pai), m_passo(std::move(passo)) {}

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        // A drop-down list opening and a switch to another program are no leaving of the box.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                m_passo();
        }
        return QObject::eventFilter(obj, event);
    }

private:
    std::function<void()> m_passo;
};

} // namespace

void Foco_Ao_Ativar(QWidget *janela, QWidget *campo)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, campo, [campo] { campo->setFocus(); });
}

bool Opcao_Na_Ordem(const QRadioButton *opcao)
{
    return !opcao->property(kForaDaOrdem).toBool();
}

bool Passo_Das_Opcoes(QRadioButton *opcao, int passo)
{
    const QList<QRadioButton *> grupo = grupoDe(opcao);
    const qsizetype n = grupo.size();
    const qsizetype daqui = grupo.indexOf(opcao);
    for (qsizetype k = 1; k < n; ++k) {
        QRadioButton *o = grupo[((daqui + passo * k) % n + n) % n];
        if (!o->isEnabled() || !o->isVisibleTo(opcao->window()))
            continue;
        // The focus first, then the choice (as Qt does when the option it leaves was chosen):
        // the option's click step may send the focus elsewhere (the day box), and it stays there.
        const bool escolhe = opcao->isChecked();
        if (Opcao_Na_Ordem(o))
            o->setFocus(passo > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        if (escolhe)
            o->click();
        return true;
    }
    return false;
}

void Parada_Das_Opcoes(QRadioButton *opcao)
{
    const QList<QRadioButton *> grupo = grupoDe(opcao);
    const bool naOrdem = Opcao_Na_Ordem(opcao);
    const bool escolhida = std::any_of(grupo.cbegin(), grupo.cend(), [](const QRadioButton *o) { return o->isChecked(); });
    for (QRadioButton *o : grupo) {
        // With none chosen yet, each option of the group is a stop.
        const bool parada = naOrdem && (o->isChecked() || !escolhida);
        const Qt::FocusPolicy politica = parada ? Qt::FocusPolicy(o->focusPolicy() | Qt::TabFocus)
                                                : Qt::FocusPolicy(o->focusPolicy() & ~Qt::TabFocus);
        if (politica != o->focusPolicy())
            o->setFocusPolicy(politica);
    }
}

void Ordem_Tab(QWidget *janela, std::initializer_list<QWidget *> ordem)
{
    const auto naOrdem = [&](const QWidget *w) {
        for (; w && w != janela; w = w->parentWidget())
            if (std::find(ordem.begin(), ordem.end(), w) != ordem.end())
                return true;
        return false;
    };
    const QList<QRadioButton *> opcoes = janela->findChildren<QRadioButton *>();
    for (QRadioButton *o : opcoes)
        o->setProperty(kForaDaOrdem, !naOrdem(o));
    for (QWidget *w : janela->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !naOrdem(w))
            w->setFocusPolicy((w->focusPolicy() & Qt::ClickFocus) ? Qt::ClickFocus : Qt::NoFocus);
    QWidget *antes = nullptr;
    for (QWidget *w : ordem) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::StrongFocus);
        if (antes)
            QWidget::setTabOrder(antes, w);
        antes = w;
    }
    for (QRadioButton *o : opcoes)
        Parada_Das_Opcoes(o);
    if (ordem.size() > 0)
        (*ordem.begin())->setFocus();
}

void AoSair(QWidget *w, std::function<void()> passo)
{
    w->installEventFilter(new FiltroSaida(w, std::move(passo)));
}

} // namespace Kit
