// The keys of the program's windows, before any shortcut: Enter on a focused button, a feature
// window's access keys, the main menu's shared letters, Ctrl+F4 and Alt with a character that
// nothing takes.
#include "Kit.h"

#include "Funcoes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace Kit {

namespace {

class EnterNoBotao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->isAutoRepeat()
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *b = qobject_cast<QAbstractButton *>(obj);
        // Keys reach the widget that has the focus.
        if (!b || !(qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b)) || !b->isEnabled())
            return false;
        b->click();
        return true;
    }
};

// The menu bar whose shared letters the kit drives, and the command of it that such a letter
// highlighted last.
QPointer<QMenuBar> g_barra;
QPointer<QAction> g_destacada;
QPointer<QWidget> g_focoAntes; // where the focus was when the letter first came

// The keys of the program's windows, before any shortcut: the access keys of the active feature
// window win over the main menu's (Alt with a letter that one of the window's buttons or
// captions underlines goes to that control); a letter that several entries of the menu bar
// underline moves between them; Ctrl+F4 closes the active child window; and Alt with a
// character that nothing takes types nothing.
class TeclasDaJanela : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        const QEvent::Type tipo = event->type();
        if (tipo == QEvent::MouseButtonPress && g_destacada)
            apagaDestaque(); // a click ends the highlight and goes on
        if ((tipo != QEvent::ShortcutOverride && tipo != QEvent::KeyPress) || !obj->isWidgetType())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(obj);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        // The key is taken: its shortcut override is accepted, so that it comes as a key press,
        // and the press acts.
        const auto toma = [&](const std::function<void()> &acao) {
            ke->accept();
            if (tipo == QEvent::KeyPress && !ke->isAutoRepeat())
                acao();
            return true;
        };

        // Ctrl+F4 closes the active child window through its closing step, on every platform
        // (Qt binds it only where the platform's keys are Windows' own); a child without a
        // title bar (the QR code) has no close box, and the key leaves it alone.
        if (mods == Qt::ControlModifier && ke->key() == Qt::Key_F4)
            if (QMdiSubWindow *sub = filhaAtiva(w))
                return toma([sub] {
                    if (!sub->windowFlags().testFlag(Qt::FramelessWindowHint))
                        sub->close();
                });

        // Alt in a menu of the bar is the start of Alt with a letter: the menu stays open for it.
        if (tipo == QEvent::KeyPress && ke->key() == Qt::Key_Alt && menuDaBarra(w))
            return true;
        if (mods == Qt::AltModifier) {
            if (QWidget *alvo = controleDaTecla(w, ke->key()))
                return toma([alvo] {
                    apagaDestaque();
                    aciona(alvo);
                });
            const QList<QAction *> entradas = entradasDaLetra(w, ke->key());
            if (entradas.size() > 1)
                return toma([entradas] { avanca(entradas); });
        }

        if (g_destacada && (!g_barra || g_barra->activeAction() != g_destacada))
            g_destacada = nullptr; // the mouse moved on
        if (g_destacada) {
            if (mods == Qt::NoModifier && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter))
                return toma([] {
                    const QPointer<QAction> comando = g_destacada;
                    apagaDestaque();
                    if (comando)
                        comando->trigger();
                });
            if (mods == Qt::NoModifier && ke->key() == Qt::Key_Escape)
                return toma([] { apagaDestaque(); });
            if (tipo == QEvent::KeyPress && !modificadora(ke->key()))
                apagaDestaque(); // and the key goes on
        }

        // What no control and no menu took types nothing into a box.
        if (tipo == QEvent::KeyPress && Tecla_De_Acesso(ke) && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            return true;
        return false;
    }

private:
    static bool modificadora(int tecla)
    {
        return (tecla >= Qt::Key_Shift && tecla <= Qt::Key_ScrollLock) || tecla == Qt::Key_AltGr
            || tecla == Qt::Key_Super_L || tecla == Qt::Key_Super_R;
    }

    // The child window the key is for: the one the focus is in, or the main window's active
    // child when the focus is elsewhere in the main window. None when a dialog or a menu has
    // the keys.
    static QMdiSubWindow *filhaAtiva(QWidget *foco)
    {
        for (QWidget *w = foco; w; w = w->parentWidget()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
                return sub;
            if (w->isWindow())
                break;
        }
        auto *area = foco->window()->findChild<QMdiArea *>();
        return area ? area->activeSubWindow() : nullptr;
    }

    // Whether a widget is one of the bar's menus, open.
    static bool menuDaBarra(QWidget *w)
    {
        auto *menu = qobject_cast<QMenu *>(w);
        return menu && g_barra && g_barra->actions().contains(menu->menuAction());
    }

    // The entries of the menu bar that Alt with the key names, in the bar's order; none when the
    // key is not for the bar's window or one of its menus.
    static QList<QAction *> entradasDaLetra(QWidget *foco, int tecla)
    {
        QList<QAction *> entradas;
        if (!g_barra || !g_barra->isVisible())
            return entradas;
        if (foco->window() != g_barra->window() && !menuDaBarra(foco))
            return entradas;
        const QKeySequence procurada(QKeyCombination(Qt::AltModifier, Qt::Key(tecla)));
        for (QAction *a : g_barra->actions())
            if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == procurada)
                entradas << a;
        return entradas;
    }

    // The next entry of a shared letter: a menu opens with its first item highlighted; a
    // command is highlighted, and runs only on Enter.
    static void avanca(const QList<QAction *> &entradas)
    {
        const int atual = entradas.indexOf(g_barra->activeAction());
        if (atual < 0)
            g_focoAntes = QApplication::focusWidget();
        QAction *proxima = entradas.at((atual + 1) % entradas.size());
        g_destacada = nullptr;
        g_barra->setActiveAction(proxima);
        if (QMenu *menu = proxima->menu()) {
            for (QAction *a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    menu->setActiveAction(a);
                    break;
                }
        } else {
            g_destacada = proxima;
        }
    }

    // Takes the highlight off the command, leaving the bar as a click elsewhere leaves it.
    static void apagaDestaque()
    {
        const bool destacada = g_destacada && g_barra && g_barra->activeAction() == g_destacada;
        g_destacada = nullptr;
        if (destacada) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(g_barra, &esc);
        }
        // The bar took the focus when its menu closed: it goes back where it was.
        if (g_barra && g_barra->hasFocus()) {
            if (g_focoAntes && g_focoAntes->window() == g_barra->window())
                g_focoAntes->setFocus(Qt::OtherFocusReason);
            else
                g_barra->clearFocus();
        }
    }

    static QWidget *controleDaTecla(QWidget *foco, int tecla)
    {
        // The feature window the focus is in; a dialog of its own is none.
        Janela *janela = nullptr;
        for (QWidget *w = foco; w && !(janela = qobject_cast<Janela *>(w)); w = w->parentWidget())
            if (w->isWindow())
                break;
        if (!janela)
            return nullptr;
        const QKeySequence procurada(QKeyCombination(Qt::AltModifier, Qt::Key(tecla)));
        const auto pronto = [janela](QWidget *w) { return w->isEnabled() && w->isVisibleTo(janela); };
        for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
            if (pronto(b) && QKeySequence::mnemonic(b->text()) == procurada)
                return b;
        for (QLabel *l : janela->findChildren<QLabel *>())
            if (l->buddy() && pronto(l) && pronto(l->buddy()) && QKeySequence::mnemonic(l->text()) == procurada)
                return l->buddy();
        return nullptr;
    }

    // The control of an access key: it takes the focus where it is a stop of Tab (an option:
    // where its group is one), then a button is clicked, so that what its click does with
    // the focus comes last. The option already chosen is not clicked again: its click step
    // (which may empty what was typed and read the list again) is for a new choice.
    static void aciona(QWidget *alvo)
    {
        auto *b = qobject_cast<QAbstractButton *>(alvo);
        auto *opcao = qobject_cast<QRadioButton *>(alvo);
        if (opcao ? Opcao_Na_Ordem(opcao) : (!b || (b->focusPolicy() & Qt::TabFocus)))
            alvo->setFocus(Qt::ShortcutFocusReason);
        if (b && !(opcao && opcao->isChecked()))
            b->click();
    }
};

} // namespace

void Letras_Comuns(QMenuBar *barra)
{
    Teclado_Botoes();
    g_barra = barra;
}

void Teclado_Botoes()
{
    static QPointer<EnterNoBotao> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new EnterNoBotao(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
    QCoreApplication::instance()->installEventFilter(new TeclasDaJanela(filtro));
}

} // namespace Kit
