#pragma once

// Key filters: the modes that turn or drop a typed key, and the one road every text into a box
// takes to its handler (keys, pastes, input methods), with the typing limit and Alt's access keys.

#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

int Filtra_Tecla(int keyAscii, const QString &modo);
// Routes the typed keys of a text or combo box through a key-press handler: the handler gets
// the key code and returns the code to use (0 drops the key).
// A box has one handler: installing another replaces it.
void Instala_KeyPress(QWidget *ctl, std::function<int(int)> keyPress);
// The most characters a text or combo box takes from the keyboard and from a paste (0: no
// limit); text set by the program is never cut. Keys go through the box's handler first, if
// it has one.
void Limita_Digitacao(QWidget *ctl, int limite);
// Alt (with or without Shift) and a character: an access key, never typing. AltGr, and Ctrl
// with Alt where a layout makes AltGr of them, type.
bool Tecla_De_Acesso(const QKeyEvent *ke);
