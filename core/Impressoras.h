#pragma once

// The printer of this run: the printers a job can go to, the choice of one, and its window.

#include "Janela.h"

#include <QStringList>

class QComboBox;

// The PDF printer: each job becomes a PDF file in the program folder.
QString Nome_Impressora_Pdf();
// The printers a job can go to: the installed ones, in the system's order, and the PDF one.
// 484 when the print system does not answer; a computer with no print system has the PDF one
// only.
QStringList Impressoras_Instaladas();
// Makes the printer of that name the printer of every printout for the rest of the run: 482
// when no such printer is installed (any more), 484 when the print system does not answer.
bool Define_Impressora(const QString &nome);

// The printer choice window.
class Impressoras : public Janela {
    Q_OBJECT
public:
    Impressoras();
    QComboBox *CboPrinters;
    void CmdOk_Click();
    void Carrega_Impressoras();
    void Seta_Impressora(const QString &nome);

protected:
    void Form_Load() override;
};
