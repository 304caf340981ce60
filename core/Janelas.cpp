// The forms' common routines: a form centred, collapsed when it closes and cleared, the font of
// its controls by the name the forms use, and the register of the open feature windows with the
// closing of the others.
#include "Funcoes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>

namespace {

constexpr int kTwipsPerPixel = 15;

// The frame a child window lives in: its MDI sub-window when it has one.
QWidget *moldura(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QList<QPointer<QWidget>> &registro()
{
    static QList<QPointer<QWidget>> r;
    return r;
}

} // namespace

void Centraliza_Form(QWidget *form, QWidget *pai, const QString &modo)
{
    QWidget *w = moldura(form);
    const int left = (pai->width() - w->width()) / 2;
    const int top = modo == QStringLiteral("S") ? (pai->height() - w->height()) / 2 : 100 / kTwipsPerPixel;
    w->move(qMax(0, left), qMax(0, top));
}

QVector<int> Alturas_Recolhe(int alturaTwips)
{
    QVector<int> out;
    for (int h = alturaTwips; h >= 0; h -= 100)
        out << h;
    return out;
}

void Recolhe_Form(QWidget *form)
{
    QWidget *w = moldura(form);
    if (!w->isVisible())
        return;
    w->setMinimumHeight(0);
    form->setMinimumHeight(0);
    for (int h : Alturas_Recolhe(w->height() * kTwipsPerPixel)) {
        w->resize(w->width(), h / kTwipsPerPixel);
        QCoreApplication::processEvents();
    }
}

void Limpa_Controles(QWidget *form)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (qobject_cast<QComboBox *>(e->parentWidget()))
                continue; // a combo box's own edit line: the combo box handles it
            e->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
            const bool exclusive = r->autoExclusive();
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(exclusive);
        } else if (auto *l = qobject_cast<QListWidget *>(w)) {
            l->clear();
        }
    }
}

void Registra_Janela(QWidget *janela)
{
    auto &r = registro();
    r.removeAll(nullptr);
    if (!r.contains(janela))
        r.append(janela);
}

QList<QWidget *> Janelas_Abertas()
{
    QList<QWidget *> out;
    for (const auto &p : registro())
        if (p)
            out << p.data();
    return out;
}

void Fecha_Outros_Forms(const QString &exceto)
{
    for (QWidget *w : Janelas_Abertas()) {
        const QString nome = w->objectName();
        if (nome == exceto || nome == QStringLiteral("QRCode") || nome == QStringLiteral("Principal"))
            continue;
        QWidget *m = moldura(w);
        m->close();
    }
}

QFont Fonte(const QString &familia, double pontos)
{
    QFont f(QFont::substitute(familia));
    f.setPointSizeF(pontos);
    return f;
}
