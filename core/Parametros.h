#pragma once

// The program's shared state: the parameters array, the user, the program's version, the
// parameters read from the database and the INI file, the working period, and the main window.

#include <QString>

class QWidget;

// Param(1 To 99): 1 congregation code "0000", 2 corporate name, 3 sector, 4 congregation,
// 8 kind ("C", "S", "R"), 9 working month, 10 working year, 11 central host, 99 caption.
class ParamArray {
public:
    QString &operator()(int slot);
    const QString &operator()(int slot) const;
    // Empties every slot, and forgets what the last load found.
    void clear();
    // Whether the last Carrega_Parametros found no parameters row: the slots then hold the
    // defaults (this month of today's year), which name no working month.
    bool semRegistro() const { return m_semRegistro; }
    void defineSemRegistro(bool sem) { m_semRegistro = sem; }

private:
    QString m_slots[100];
    bool m_semRegistro = false;
};
extern ParamArray Param;

// The name typed at login.
extern QString Usuario;

// "Atenção " + Usuario, the title of the program's message boxes.
QString Titulo();

// The program's revision and version text ("1.0." + revision).
int Revisao();
QString Versao_Programa();

// Fills Param from the parameters row (or the defaults without one) and the INI file. False
// when the row could not be read and the user gave up: Param then keeps what it held.
bool Carrega_Parametros();
QString Le_Ini(const QString &arquivo, const QString &secao);
// Writes the default INI file (seven lines, CR LF, Latin-1).
void Grava_Ini_Padrao(const QString &arquivo);
QString Caminho_Ini(); // program folder + \OrvLumedra.ini
// Names a window's month ("MARÇO / 2026") in its month box: the period the window read with its
// lines (PeriodoJanela::Le, the month of this instance's parameters, which its windows list and
// save into; another instance may have moved the stored row since). It reads nothing: a period
// read while the program had no parameters row names no month, and the box keeps its text.
struct PeriodoJanela;
void Mostra_Periodo(QWidget *ctl, const PeriodoJanela &periodo);
// The one main window: the windows centre on it, Abre_Janela opens windows in it and
// Habilita_Menus sets its sector-level menu items.
void Define_Principal(QWidget *principal);
QWidget *Principal();
void Habilita_Menus();
// A message on the main window's status line (it stays until a menu's tip replaces it).
void Mensagem_Principal(const QString &texto);
