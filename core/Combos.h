#pragma once

// Combo boxes filled from a query, and an item chosen by its identity or the start of its text.

#include <QString>
#include <QVariant>

class QComboBox;

// ordenada: the box keeps its items sorted; they are sorted before the remembered text is looked
// for again, so "the first item that begins with it" is the first one the box shows.
// False when the read failed and the user gave up (the error dialog told it): the box then keeps
// the items and the text it had.
bool Carrega_Combo(QComboBox *combo, const QString &sql, const QString &campoTexto, const QString &campoId,
                   const QVariantList &binds = {}, bool ordenada = false);
void Seleciona_Combo(QComboBox *combo, const QVariant &valor);
