#pragma once

// The page of the month's tithers for a TV set or a monitor, and its window.

#include "Janela.h"
#include "PeriodoJanela.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace Kit {
class ListaOrdenada;
class SeletorPasta;
}

// The page of the month's tithers for a TV set or a monitor.

// The list item of a stored tithe description ("NAME RI:nnnnnnnn XX"): with the office code
// in front ("XX. NAME RI:nnnnnnnn") or without it ("NAME RI:nnnnnnnn").
QString Item_Dizimista(const QString &historico, bool comCargo);
// The page's lines, without their line ends: N items give N + 19 lines. The items are
// written trimmed, with "&", "<" and ">" escaped.
QStringList Linhas_Pagina(const QStringList &itens, const QString &mesAno);
// "<code>-<MM><YYYY>.html" of a congregation code and a month.
QString Nome_Pagina(const QString &codigo, const QString &mes, const QString &ano);
// The page's bytes: each line ended by CR LF, in Latin-1 (a letter outside it, and a control
// character, becomes its numeric character reference).
QByteArray Texto_Pagina(const QStringList &linhas);
// Writes the page through a temporary file renamed over the final name; throws OrvError.
void Grava_Pagina(const QString &caminho, const QStringList &linhas);

// The list is of the congregation and month read with it, at the opening and at every read
// again (the office codes shown or hidden): the month box names that month, and the page's
// heading and file name are of it. A list that cannot be read at the opening closes the window;
// read again, it stays as it was.
class ExpWeb : public Janela {
    Q_OBJECT
public:
    ExpWeb();

    QComboBox *CboMesAno;
    QCheckBox *ChkCargo;
    QPushButton *CmdGrava, *Cmd_Transp, *Cmd_Fechar;
    Kit::ListaOrdenada *LstExpWeb;
    QLabel *LblRegs, *LblOrv;
    QGroupBox *Fra_Igrejas;
    Kit::SeletorPasta *Dir_Termo;
    QLineEdit *TxtArq;

    // Reads the list again; false, the list as it was, when it could not be read.
    bool Carrega_Lancamentos();
    // Writes the page into the folder of Dir_Termo; the full name written, or empty.
    QString Exporta_ExpWeb();

protected:
    void Form_Load() override;

private:
    PeriodoJanela m_periodo; // the month the list holds
    bool m_comCargo = false;  // whether its items begin with the office code
};

void Registra_ExpWeb();
