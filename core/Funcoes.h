#pragma once

// The common module of the program: shared state (Param, Usuario), the local database
// routines, the INI file, the error dialog, the text, number and date routines, the key
// filters and field checks, and the window, list and printing routines.

#include "LocalDatabase.h"
#include "Money.h"
#include "OrvError.h"
#include "PrintJob.h"
#include "RecordSet.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFont;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

// ---- shared state

// Param(1 To 99): 1 congregation code "0000", 2 corporate name, 3 sector, 4 congregation,
// 8 kind ("C", "S", "R"), 9 working month, 10 working year, 11 central host, 99 caption.
class ParamArray {
public:
    QString &operator()(int slot);
    const QString &operator()(int slot) const;
    void clear();

private:
    QString m_slots[100];
};
extern ParamArray Param;

// The name typed at login.
extern QString Usuario;
// Number of the error last handled by Trata_Erro.
extern double Num_Erro;

// "Atenção " + Usuario, the title of the program's message boxes.
QString Titulo();

// The program's revision and version text ("1.0." + revision).
int Revisao();
QString Versao_Programa();

// ---- local database

// A hold on a connection to the file. The connection closes when its last hold goes, so what
// another window opens and releases meanwhile never closes a connection that a run still holds.
using BancoLocal = std::shared_ptr<LocalDatabase>;

QString Caminho_Banco(); // program folder + \OrvLumedra.orv
// A connection of its own to the file for one piece of work, held by the caller alone. A run
// that gives the screen a turn while it works on the file holds its connection this way.
BancoLocal Abre_Conexao(bool readOnly);
// The shared variable of the old routines: Abre_Banco opens a connection into it and Fecha_Banco
// releases that hold (and no other). Only for work that gives the screen no turn in between.
extern BancoLocal DbLocal;
void Abre_Banco(bool readOnly);
void Fecha_Banco();
// A snapshot of a select text (values bound to its "?" marks) or of a saved query without
// parameters named by its name; readable after the file is released.
RecordSet Abre_Consulta(const QString &sql, const QVariantList &binds = {});
// Runs an action text; a failing statement raises and changes nothing.
void Executa_SQL(const QString &sql, const QVariantList &binds = {});
// Saved queries with positional text parameters.
void Executa_Proc(const QString &nome, const QStringList &params);
RecordSet Abre_Proc(const QString &nome, const QStringList &params);
// Reads a saved query row by row: each row goes to the step as it is read, with nothing kept.
// Returns the rows read.
int Percorre_Proc(const QString &nome, const QStringList &params, const std::function<void(const QSqlQuery &)> &linha);
// While it lives, the snapshots and row-by-row reads (Abre_Consulta, Abre_Proc, Percorre_Proc)
// read through one connection, opened at the first of them: a window's load step makes several
// small reads, and opening and checking the file for each costs more than the reads. The
// connection goes with the last of these guards.
class LeituraUnica {
public:
    LeituraUnica();
    ~LeituraUnica();
    LeituraUnica(const LeituraUnica &) = delete;
    LeituraUnica &operator=(const LeituraUnica &) = delete;
};
// One piece of work on the file opened read-write, committed whole or not at all.
void Na_Transacao(const std::function<void(LocalDatabase &)> &trabalho);
// Puts the next free code of a table into a text box; "1" for an empty table or a null.
// Returns false when the look-up failed and the user gave up (the box keeps its text).
bool Proximo_Codigo(QLineEdit *ctl, const QString &consulta);

// ---- parameters and INI file

void Carrega_Parametros();
QString Le_Ini(const QString &arquivo, const QString &secao);
// Writes the default INI file (seven lines, CR LF, Latin-1).
void Grava_Ini_Padrao(const QString &arquivo);
QString Caminho_Ini(); // program folder + \OrvLumedra.ini
void Mostra_Periodo(QWidget *ctl);
// The one main window: the windows centre on it, Abre_Janela opens windows in it and
// Habilita_Menus sets its sector-level menu items.
void Define_Principal(QWidget *principal);
QWidget *Principal();
void Habilita_Menus();
// A message on the main window's status line (it stays until a menu's tip replaces it).
void Mensagem_Principal(const QString &texto);

// ---- error dialog

// Shows the error in Portuguese and asks "Continua Tentando ?": true to run the failing step
// again, false to leave through the procedure's exit point.
bool Trata_Erro(const OrvError &erro);
// The text of the message table for a number (the standard description outside it).
QString Texto_Erro(int numero, const QString &descricao = QString());
// The runtime's own description of a number, from the number alone.
QString Descricao_Padrao(int numero);
// The error tail: runs a step; on a failure Trata_Erro decides: Yes runs it again, No
// returns false so that the caller goes to its exit point.
bool Tenta(const std::function<void()> &passo);

// The hourglass pointer while it lives.
class Ampulheta {
public:
    Ampulheta();
    ~Ampulheta();
    Ampulheta(const Ampulheta &) = delete;
    Ampulheta &operator=(const Ampulheta &) = delete;
};

// ---- text, number and date routines

QString Alinha_Texto(const QString &texto, int largura, const QString &lado);
QString Dia_Semana(int n);
QString Nome_Mes(int n, const QString &nome);
QString Extrai_Texto(const QString &texto, const QString &inicio, const QString &fim);
bool Valida_CPF(QString &cpf);
int Ultimo_Dia(int mes, int ano);
double Valor_Num(const QVariant &valor);
// The numeric-text test and leading-number reading of the regional settings.
bool IsNumeric(const QString &texto);
double Val(const QString &texto);
// "#,##0.00" of a number.
QString Formata_Valor(double valor);

// ---- key filters and field checks

int Filtra_Tecla(int keyAscii, const QString &modo);
bool Confere_Campo(QWidget *ctl, QLabel *rotulo, const QString &tipo, const QString &mostra);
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

// ---- window, list and printing routines

void Centraliza_Form(QWidget *form, QWidget *pai, const QString &modo);
// The heights, in twips, that the closing animation sets.
QVector<int> Alturas_Recolhe(int alturaTwips);
void Recolhe_Form(QWidget *form);
void Limpa_Controles(QWidget *form);
// ordenada: the box keeps its items sorted; they are sorted before the remembered text is looked
// for again, so "the first item that begins with it" is the first one the box shows.
void Carrega_Combo(QComboBox *combo, const QString &sql, const QString &campoTexto, const QString &campoId,
                   const QVariantList &binds = {}, bool ordenada = false);
void Seleciona_Combo(QComboBox *combo, const QVariant &valor);
// Feature windows register themselves so that Fecha_Outros_Forms can close them.
void Registra_Janela(QWidget *janela);
QList<QWidget *> Janelas_Abertas();
void Fecha_Outros_Forms(const QString &exceto);
bool Abre_Link(const QString &caminho);
void Imprime_Texto(double x, double y, const QString &texto, std::optional<double> tamanho = std::nullopt);
// An amount right-aligned in a column of largura characters that begins at x (blanks before
// it up to the width); a wider amount is printed whole and ends where the column ends, growing
// to the left: a figure is never cut.
void Imprime_Valor(double x, double y, const QString &valor, int largura, std::optional<double> tamanho = std::nullopt);
// One printout on the printer of this run: the body draws the document under the common error
// handling (Yes runs it again from its start) and holds the printer until the document ends
// (PrintSession); nome is the document's name in the printer's queue ("Recibo 000012"). A
// printout asked for while another one is printing (a run that gives the screen a turn between
// its lines) is refused with a message, and the running one goes on untouched. A document
// written to a file (the PDF printer) names its file on the main window's status line; one
// written to a file because the computer has no default printer says so in a message box as
// well. False when refused, or when the user gave up at an error.
bool Imprime_Documento(const QString &nome, const std::function<void()> &corpo);
// A run of printouts (one document per envelope): while it lives, the files its documents are
// written to are kept, and informa() says them once, as Imprime_Documento says one file (the
// folder, how many, the first and the last).
class LoteImpressao {
public:
    LoteImpressao();
    ~LoteImpressao();
    LoteImpressao(const LoteImpressao &) = delete;
    LoteImpressao &operator=(const LoteImpressao &) = delete;
    void informa();
    void anota(const QString &arquivo, PrintJob::Fallback motivo);

private:
    LoteImpressao *m_anterior;
    QStringList m_arquivos;
    PrintJob::Fallback m_motivo = PrintJob::Fallback::None;
};
// The working month as a printout's name gives it: "03/2026".
QString Mes_Ano_Documento();
// The message of a printout refused because another one is printing.
extern const char *const Impressao_Em_Andamento;

// The fixed pauses of the long runs (their lengths stay in the program); tests and
// benchmarks turn them off.
void Pausa(int ms);
// A font by the name the forms use ("Tahoma", "Courier New"), asked for under the face that
// stands in for it, so that the font cache finds it again for every control.
QFont Fonte(const QString &familia, double pontos);
void Define_Pausas(bool ativas);
