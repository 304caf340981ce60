// Where the focus goes: a box's leaving step, the control that takes the focus on every
// activation, and a window's Tab order.
#include "Kit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMdiSubWindow>

#include <algorithm>

namespace Kit {

namespace {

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

void Ordem_Tab(QWidget *janela, std::initializer_list<QWidget *> ordem)
{
    const auto naOrdem = [&](const QWidget *w) {
        for (; w && w != janela; w = w->parentWidget())
            if (std::find(ordem.begin(), ordem.end(), w) != ordem.end())
                return true;
        return false;
    };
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
    if (ordem.size() > 0)
        (*ordem.begin())->setFocus();
}

void AoSair(QWidget *w, std::function<void()> passo)
{
    w->installEventFilter(new FiltroSaida(w, std::move(passo)));
}

} // namespace Kit
