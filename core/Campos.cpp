// The field check of a save: a box, combo box or list checked by a kind (filled, a date, a number,
// not zero, chosen, an hour, a percentage), with the message that asks to fill it correctly.
#include "Funcoes.h"

#include "DialogService.h"
#include "VbText.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

// The text a check reads: a line edit's text, a combo box's shown text or a label's text; any
// other widget, a list among them, gives an empty text.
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
    // A date passes in any of these day-first forms; "31/2/2024" fails them all, as QDate finds no
    // such day.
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
    // A kind not named below leaves the check passing.
    bool ok = true;
    if (tipo == QStringLiteral("T")) {
        ok = !texto.trimmed().isEmpty();
    } else if (tipo == QStringLiteral("D")) {
        // Only a line edit is checked as a date; a "D" check of any other widget passes.
        if (qobject_cast<QLineEdit *>(ctl))
            ok = isDate(texto);
    } else if (tipo == QStringLiteral("N")) {
        ok = Vb::isNumeric(texto);
    } else if (tipo == QStringLiteral("0")) {
        ok = Vb::val(texto) != 0;
    } else if (tipo == QStringLiteral("L")) {
        // A combo box or list passes only with an item chosen; any other widget passes.
        if (auto *c = qobject_cast<QComboBox *>(ctl))
            ok = c->currentIndex() != -1;
        else if (auto *l = qobject_cast<QListWidget *>(ctl))
            ok = l->currentRow() != -1;
    } else if (tipo == QStringLiteral("H")) {
        // The hour is the text's first two characters and the minutes its last two: "14:30" reads
        // "14" and "30", and the separator is never read.
        const double h = Vb::val(texto.left(2));
        const double m = Vb::val(texto.right(2));
        ok = !(h < 0 || h > 23 || m < 0 || m > 59);
    } else if (tipo == QStringLiteral("%")) {
        const double p = Vb::val(texto);
        ok = !(p < 0 || p > 100);
    }
    // The message is shown only when asked with "S"; the label's text names the field.
    if (!ok && mostra == QStringLiteral("S")) {
        Msg::box(QStringLiteral("Preencha ") + (rotulo ? rotulo->text() : QString()) + QStringLiteral(" Corretamente."),
                 Msg::Ok, Msg::Exclamation, Titulo());
    }
    return ok;
}
