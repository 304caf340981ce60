// Key filters: the modes that turn or drop a typed key, and the one road every text into a box
// takes to its handler (keys, pastes, input methods), with the typing limit and Alt's access keys.
#include "Funcoes.h"

#include "DialogService.h"
#include "VbText.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

bool isDigit(int k) { return k >= '0' && k <= '9'; }

int capital(int k)
{
    const QChar c(k);
    const QChar u = c.toUpper();
    return u.unicode();
}

} // namespace

int Filtra_Tecla(int keyAscii, const QString &modo)
{
    const int k = keyAscii;
    const bool backspace = k == 8;
    if (modo == QStringLiteral("A"))
        return (isDigit(k) || backspace) ? k : capital(k);
    if (modo == QStringLiteral("L"))
        return isDigit(k) ? 0 : k;
    if (modo == QStringLiteral("M"))
        return backspace ? k : capital(k);
    if (modo == QStringLiteral("V")) {
        if (isDigit(k) || k == '-' || k == ',' || backspace)
            return k;
        return k == '.' ? ',' : 0;
    }
    if (modo == QStringLiteral("I"))
        return (isDigit(k) || k == '-' || backspace) ? k : 0;
    if (modo == QStringLiteral("H"))
        return (isDigit(k) || k == ':' || backspace) ? k : 0;
    if (modo == QStringLiteral("D"))
        return (isDigit(k) || k == '/' || backspace) ? k : 0;
    return 0;
}

namespace {

// Gives a box's typed keys to a key-press handler, as the old key-press event did. Every way
// text gets into the box goes the same road: a key with or without Ctrl, Alt or Meta, a paste
// (keyboard, context menu, middle button), the text an input method or a dead key commits.
// Text that arrives in one piece is handed to the handler character by character, and what
// the handler returns is typed in its place, so the box ends as if the user had typed it.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget *ctl, std::function<int(int)> handler)
        : QObject(ctl), m_ctl(ctl), m_handler(std::move(handler))
    {
        setObjectName(QStringLiteral("orvTeclas"));
        // A drop would put text in past the handler.
        if (QLineEdit *e = alvo())
            e->setAcceptDrops(false);
    }

    void setHandler(std::function<int(int)> handler) { m_handler = std::move(handler); }
    void setLimite(int limite) { m_limite = limite; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_reentry)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: return tecla(static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod: return metodo(static_cast<QInputMethodEvent *>(event));
        case QEvent::ContextMenu: return menu(static_cast<QContextMenuEvent *>(event));
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection() || !editavel())
                return false;
            cola(QClipboard::Selection);
            return true;
        }
        default: return false;
        }
    }

private:
    // The line edit that takes the text (a text box, or the edit of an editable combo box).
    QLineEdit *alvo() const
    {
        if (auto *e = qobject_cast<QLineEdit *>(m_ctl))
            return e;
        if (auto *c = qobject_cast<QComboBox *>(m_ctl))
            return c->lineEdit();
        return nullptr;
    }

    bool editavel() const
    {
        QLineEdit *e = alvo();
        return e && !e->isReadOnly() && e->isEnabled();
    }

    bool tecla(QKeyEvent *ke)
    {
        if (ke->matches(QKeySequence::Paste)) {
            if (editavel())
                cola(QClipboard::Clipboard);
            return true;
        }
        if (ke->matches(QKeySequence::Cut)) {
            if (editavel())
                corta();
            return true;
        }
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        int code = 0;
        switch (ke->key()) {
        case Qt::Key_Backspace: code = 8; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 13; break;
        case Qt::Key_Escape: code = 27; break;
        default: {
            const QString texto = ke->text();
            if (texto.isEmpty())
                return false; // arrows, Delete, function keys: no key-press
            // Ctrl and Ctrl+Shift are the box's own commands (copy, select all, undo), not
            // typing; Alt with a character is an access key and types nothing; Meta and AltGr
            // (Ctrl+Alt) type.
            if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))
                return false;
            if (Tecla_De_Acesso(ke))
                return true;
            if (texto.size() > 1) {
                insere(texto);
                return true;
            }
            code = texto.at(0).unicode();
            if (code < 32 || texto.at(0).isSurrogate())
                return false;
        }
        }
        const int result = m_handler(code);
        if (result == 0 || !cabe(result))
            return true;
        // An unchanged key typed with no modifier goes on as it came; a typed character with
        // Meta is typed plain, so that no shortcut takes it on the way.
        if (result == code && (code < 32 || mods == Qt::NoModifier || mods == Qt::ShiftModifier))
            return false;
        entrega(result);
        return true;
    }

    // Text committed by an input method (a dead key, compose, IBus): the commit is typed
    // through the handler; the text still being composed stays as the method shows it.
    bool metodo(QInputMethodEvent *ie)
    {
        QLineEdit *e = alvo();
        if (!e || (ie->commitString().isEmpty() && ie->replacementLength() == 0))
            return false;
        const QString commit = ie->commitString();
        const QString preedit = ie->preeditString();
        const QList<QInputMethodEvent::Attribute> atributos = ie->attributes();
        {
            // Ends the composition shown so far and applies a replacement, if any.
            const QScopedValueRollback<bool> reentrada(m_reentry, true);
            QInputMethodEvent fim;
            if (ie->replacementLength() != 0)
                fim.setCommitString(QString(), ie->replacementStart(), ie->replacementLength());
            QCoreApplication::sendEvent(e, &fim);
        }
        if (editavel())
            insere(commit);
        if (!preedit.isEmpty()) {
            QInputMethodEvent segue(preedit, atributos);
            const QScopedValueRollback<bool> reentrada(m_reentry, true);
            QCoreApplication::sendEvent(e, &segue);
        }
        return true;
    }

    // The box's own menu, with paste, cut and delete going through the handler.
    bool menu(QContextMenuEvent *ce)
    {
        QLineEdit *e = alvo();
        if (!e)
            return false;
        QMenu *m = e->createStandardContextMenu();
        m->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction *a : m->actions()) {
            // The standard actions, known by their texts (the box's own translations).
            QString nome;
            if (a->text().startsWith(QLineEdit::tr("&Paste")))
                nome = QStringLiteral("edit-paste");
            else if (a->text().startsWith(QLineEdit::tr("Cu&t")))
                nome = QStringLiteral("edit-cut");
            else if (a->text().startsWith(QLineEdit::tr("Delete")))
                nome = QStringLiteral("edit-delete");
            else
                continue;
            a->setObjectName(nome);
            if (nome == QLatin1String("edit-paste") || nome == QLatin1String("edit-cut")
                || nome == QLatin1String("edit-delete")) {
                QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
                QPointer<KeyPressFilter> eu(this);
                connect(a, &QAction::triggered, this, [eu, nome] {
                    if (!eu || !eu->editavel())
                        return;
                    if (nome == QLatin1String("edit-paste"))
                        eu->cola(QClipboard::Clipboard);
                    else if (nome == QLatin1String("edit-cut"))
                        eu->corta();
                    else
                        eu->apagaSelecao();
                });
            }
        }
        m->popup(ce->globalPos());
        return true;
    }

    void cola(QClipboard::Mode modo)
    {
        insere(QGuiApplication::clipboard()->text(modo));
    }

    // A cut is a copy and a Backspace over the selection.
    void corta()
    {
        QLineEdit *e = alvo();
        if (!e->hasSelectedText() || e->echoMode() != QLineEdit::Normal)
            return;
        e->copy();
        apagaSelecao();
    }

    void apagaSelecao()
    {
        QLineEdit *e = alvo();
        if (!e->hasSelectedText())
            return;
        if (const int r = m_handler(8); r != 0 && cabe(r))
            entrega(r);
    }

    // Types a text character by character through the handler. Line breaks and tabs are no
    // typing into one line.
    void insere(const QString &texto)
    {
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto.at(i);
            if (c.isSurrogate() || c.unicode() < 32)
                continue;
            const int r = m_handler(c.unicode());
            if (r != 0 && cabe(r))
                entrega(r);
        }
    }

    // The typing limit: a character goes in only while the text, less what it replaces, is
    // shorter than the limit. Backspace and Enter always go. Text set by the program is
    // never cut.
    bool cabe(int code) const
    {
        if (m_limite <= 0 || code == 8 || code == 13 || code == 27)
            return true;
        const QLineEdit *e = alvo();
        return !e || e->text().size() - e->selectedText().size() < m_limite;
    }

    // Types one key into the box.
    void entrega(int code)
    {
        QWidget *target = alvo();
        if (!target)
            target = m_ctl;
        QKeyEvent changed(QEvent::KeyPress, code == 8 ? int(Qt::Key_Backspace) : code == 13 ? int(Qt::Key_Return) : 0,
                          Qt::NoModifier, code == 8 ? QString() : QString(QChar(code)));
        const QScopedValueRollback<bool> reentrada(m_reentry, true);
        QCoreApplication::sendEvent(target, &changed);
    }

    QWidget *m_ctl;
    std::function<int(int)> m_handler;
    int m_limite = 0;
    bool m_reentry = false;
};

} // namespace

namespace {

KeyPressFilter *filtroDe(QWidget *ctl)
{
    return dynamic_cast<KeyPressFilter *>(ctl->findChild<QObject *>(QStringLiteral("orvTeclas"), Qt::FindDirectChildrenOnly));
}

} // namespace

void Instala_KeyPress(QWidget *ctl, std::function<int(int)> keyPress)
{
    // One filter per box: a second handler takes the place of the first.
    if (KeyPressFilter *f = filtroDe(ctl)) {
        f->setHandler(std::move(keyPress));
        return;
    }
    auto *f = new KeyPressFilter(ctl, std::move(keyPress));
    // An editable combo box takes its keys in its line edit; while the combo box itself has
    // the focus it hands typed keys and input-method text straight to the line edit, past any
    // event filter, so the combo box is watched too.
    if (auto *c = qobject_cast<QComboBox *>(ctl); c && c->lineEdit()) {
        c->lineEdit()->installEventFilter(f);
        c->installEventFilter(f);
    } else
        ctl->installEventFilter(f);
}

bool Tecla_De_Acesso(const QKeyEvent *ke)
{
    const Qt::KeyboardModifiers mods = ke->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    return (mods == Qt::AltModifier || mods == (Qt::AltModifier | Qt::ShiftModifier)) && !ke->text().isEmpty()
        && ke->text().at(0).isPrint();
}

void Limita_Digitacao(QWidget *ctl, int limite)
{
    if (!filtroDe(ctl))
        Instala_KeyPress(ctl, [](int k) { return k; });
    filtroDe(ctl)->setLimite(limite);
}
