// Key filters and field checks.
#include "Funcoes.h"

#include "DialogService.h"
#include "VbText.h"

#include <QComboBox>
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

QString textoDe(QWidget *ctl)
{
    if (auto *e = qobject_cast<QLineEdit *>(ctl))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(ctl))
        return c->currentText();
    if (auto *l = qobject_cast<QLabel *>(ctl))
        return l->text();
    return QString();
}

bool isDate(const QString &texto)
{
    const QString t = texto.trimmed();
    for (const char *fmt : {"d/M/yyyy", "d/M/yy", "d-M-yyyy", "d-M-yy", "d.M.yyyy"}) {
        if (QDate::fromString(t, QString::fromLatin1(fmt)).isValid())
            return true;
    }
    return false;
}

} // namespace

bool Confere_Campo(QWidget *ctl, QLabel *rotulo, const QString &tipo, const QString &mostra)
{
    const QString texto = textoDe(ctl);
    bool ok = true;
    if (tipo == QStringLiteral("T")) {
        ok = !texto.trimmed().isEmpty();
    } else if (tipo == QStringLiteral("D")) {
        if (qobject_cast<QLineEdit *>(ctl))
            ok = isDate(texto);
    } else if (tipo == QStringLiteral("N")) {
        ok = Vb::isNumeric(texto);
    } else if (tipo == QStringLiteral("0")) {
        ok = Vb::val(texto) != 0;
    } else if (tipo == QStringLiteral("L")) {
        if (auto *c = qobject_cast<QComboBox *>(ctl))
            ok = c->currentIndex() != -1;
        else if (auto *l = qobject_cast<QListWidget *>(ctl))
            ok = l->currentRow() != -1;
    } else if (tipo == QStringLiteral("H")) {
        const double h = Vb::val(texto.left(2));
        const double m = Vb::val(texto.right(2));
        ok = !(h < 0 || h > 23 || m < 0 || m > 59);
    } else if (tipo == QStringLiteral("%")) {
        const double p = Vb::val(texto);
        ok = !(p < 0 || p > 100);
    }
    if (!ok && mostra == QStringLiteral("S")) {
        Msg::box(QStringLiteral("Preencha ") + (rotulo ? rotulo->text() : QString()) + QStringLiteral(" Corretamente."),
                 Msg::Ok, Msg::Exclamation, Titulo());
    }
    return ok;
}

namespace {

// Gives a box's typed keys to a key-press handler, as the old key-press event did.
class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget *ctl, std::function<int(int)> handler)
        : QObject(ctl), m_ctl(ctl), m_handler(std::move(handler)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_reentry)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        int code = 0;
        switch (ke->key()) {
        case Qt::Key_Backspace: code = 8; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 13; break;
        case Qt::Key_Escape: code = 27; break;
        default:
            if (ke->text().isEmpty())
                return false; // arrows, Delete, function keys: no key-press
            code = ke->text().at(0).unicode();
            if (code < 32 && code != 8 && code != 13 && code != 27)
                return false;
        }
        const int result = m_handler(code);
        if (result == code)
            return false;
        if (result == 0)
            return true;
        // A changed key: deliver the new character in its place.
        QKeyEvent changed(QEvent::KeyPress, result == 8 ? int(Qt::Key_Backspace) : 0, ke->modifiers(),
                          result == 8 ? QString() : QString(QChar(result)));
        m_reentry = true;
        QWidget *target = m_ctl;
        if (auto *c = qobject_cast<QComboBox *>(m_ctl); c && c->lineEdit())
            target = c->lineEdit();
        QCoreApplication::sendEvent(target, &changed);
        m_reentry = false;
        return true;
    }

private:
    QWidget *m_ctl;
    std::function<int(int)> m_handler;
    bool m_reentry = false;
};

} // namespace

void Instala_KeyPress(QWidget *ctl, std::function<int(int)> keyPress)
{
    auto *f = new KeyPressFilter(ctl, std::move(keyPress));
    // An editable combo box takes its keys in its line edit; while the combo box itself has
    // the focus it hands typed keys straight to the line edit, past any event filter, so the
    // combo box is watched too.
    if (auto *c = qobject_cast<QComboBox *>(ctl); c && c->lineEdit()) {
        c->lineEdit()->installEventFilter(f);
        c->installEventFilter(f);
    } else
        ctl->installEventFilter(f);
}
