#pragma once

// The forms' common routines: a form centred, collapsed when it closes and cleared, the font of
// its controls by the name the forms use, and the register of the open feature windows with the
// closing of the others.

#include <QList>
#include <QString>
#include <QVector>

class QFont;
class QWidget;

void Centraliza_Form(QWidget *form, QWidget *pai, const QString &modo);
// The heights, in twips, that the closing animation sets.
QVector<int> Alturas_Recolhe(int alturaTwips);
void Recolhe_Form(QWidget *form);
void Limpa_Controles(QWidget *form);
// Feature windows register themselves so that Fecha_Outros_Forms can close them.
void Registra_Janela(QWidget *janela);
QList<QWidget *> Janelas_Abertas();
void Fecha_Outros_Forms(const QString &exceto);
// A font by the name the forms use ("Tahoma", "Courier New"), asked for under the face that
// stands in for it, so that the font cache finds it again for every control.
QFont Fonte(const QString &familia, double pontos);
