#pragma once

// The field check of a save: a box, combo box or list checked by a kind, with the message that
// asks to fill it correctly.

#include <QString>

class QLabel;
class QWidget;

bool Confere_Campo(QWidget *ctl, QLabel *rotulo, const QString &tipo, const QString &mostra);
