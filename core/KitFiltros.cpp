// A box's key filter: its keys go through Filtra_Tecla with a mode, and a length cap where
// one is given.
#include "Kit.h"

#include "Funcoes.h"

#include <QComboBox>
#include <QLineEdit>

namespace Kit {

void Filtro(QWidget *ctl, const QString &modo, std::function<void()> mudou)
{
    Instala_KeyPress(ctl, [modo, mudou = std::move(mudou)](int k) {
        if (mudou)
            mudou();
        return Filtra_Tecla(k, modo);
    });
}

QString Texto_Da_Caixa(const QWidget *ctl)
{
    if (auto *e = qobject_cast<const QLineEdit *>(ctl))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(ctl))
        return c->currentText();
    return QString();
}

void Filtro_Limitado(QWidget *ctl, const QString &modo, int limite, std::function<void()> mudou)
{
    Instala_KeyPress(ctl, [ctl, modo, limite, mudou = std::move(mudou)](int k) {
        if (mudou)
            mudou();
        if (Texto_Da_Caixa(ctl).size() >= limite)
            return 0;
        return Filtra_Tecla(k, modo);
    });
}

} // namespace Kit
