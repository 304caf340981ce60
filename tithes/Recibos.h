#pragma once

// Single payment receipts: the fields of a receipt as the window shows them, the checks of
// the save, the sixteen parameters of the insert and update, the amounts and the total, and
// the one-page printout over the picture of the blank receipt form (recibo.orv).

#include "BancoLocal.h"
#include "Money.h"
#include "RecordSet.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct CamposRecibo {
    bool escolhido = false; // a number of the list is chosen
    qint64 numero = 0;      // its number
    bool novo = true;       // the number was not stored when the receipt was shown
    RegistroLido lido;      // a stored one: its row as it was read or last saved
    QString textoNumero;    // as the list shows it, "000000"
    QString codIgreja;
    QString total;
    QString eu;
    QString cpf;
    QString congregacao;
    QString texto[4];
    QString valor[4];
    QString dia;
    QString mes; // the month's name in capitals
    QString ano;
};

// "000000" of a receipt number.
QString Numero_Recibo(qint64 numero);

// The amount of a box: "0" followed by its text read as a pt-BR number (an empty box is
// zero); nothing when the text is no number.
std::optional<Money> Valor_Recibo(const QString &texto);
// The lost-focus formatting of an amount box: a number in "#,##0.00", anything else as it is.
QString Formata_Valor_Recibo(const QString &texto);
// "#,##0.00" of the sum of the four boxes (a box that is no number counts as zero).
QString Total_Recibo(const QString (&valores)[4]);

// The fields of a stored receipt (a ProcPesqRecibos row), and those of a new one.
CamposRecibo Campos_Gravados(const RecordSet &rs);
// The stored row of receipt numero as a ProcPesqRecibos row gives it, its values as stored.
RegistroLido Recibo_Lido(qint64 numero, const RecordSet &rs);
CamposRecibo Campos_Novos(const QDate &hoje);

// The first box whose text the table cannot take: a day or a year that is no whole number, a
// month that is no month's name, an amount box that holds no amount; with the message that
// names it. Nothing when every box can be stored.
struct CaixaRecusada {
    enum Caixa { Dia, Mes, Ano, Valor } caixa;
    int item; // the amount box, 0 to 3
    QString mensagem;
};
std::optional<CaixaRecusada> Caixa_Recusada(const CamposRecibo &c);

// The checks of the save and print buttons, in order; a failure is told to the user (the
// CPF question may be answered Yes). False when the receipt must not be saved.
bool Confere_Recibo(const CamposRecibo &c);

// The sixteen parameters of ProcInsRecibo and ProcUpdRecibo; the copy's carry the new
// number and today's date.
QStringList Parametros_Recibo(const CamposRecibo &c);
QStringList Parametros_Copia(const CamposRecibo &c, qint64 novo, const QDate &hoje);

// What a refused update found stored, read in the transaction that refused it: the numbers of
// the congregation's receipts (ProcPesqRecibos2 of Param(1)), the receipt's row as stored now
// (ProcPesqRecibos; none when it was removed) and the next free number.
struct ReciboAgora {
    RecordSet numeros;
    RecordSet recibo;
    qint64 proximo = 0;
};

// Stores the receipt in one write transaction (raises OrvError) and gives the number it went
// under. A stored one (c.novo false) updates its row only while that row still holds every
// value of c.lido: when it was changed or removed elsewhere since, nothing is written and
// RegistroAlterado is raised, agora (when given) holding what is stored instead. A new one is
// inserted under its number; when another instance of the program stored that number since it
// was shown, the new receipt takes the next free number, read in the same transaction, and
// never replaces that receipt. gravado, when given, receives the row as the save stored it,
// read in the same transaction.
qint64 Salva_Recibo(const CamposRecibo &c, RegistroLido *gravado = nullptr, ReciboAgora *agora = nullptr);
// Stores a copy of c dated hoje under the next free number, read in the copy's own write
// transaction (raises OrvError); the number.
qint64 Salva_Copia(const CamposRecibo &c, const QDate &hoje);

// A text of a printout: position in millimetres, the text and its size (none: the size in
// force); an amount gives the width of its column, in which it is right-aligned (a wider one
// grows to the left).
struct TextoImpresso {
    double x, y;
    QString texto;
    std::optional<double> tamanho;
    int coluna = 0;
};
// The eighteen texts of the printed receipt, in print order.
QVector<TextoImpresso> Textos_Recibo(const CamposRecibo &c);
// Prints the receipt: the picture at (5, 5) in 200 x 143, then the texts. A failure (a
// missing picture is 53) aborts the job and goes to the common error dialog: Yes prints
// again from the start, No gives up. True when the page was finished.
bool Imprime_Recibo(const CamposRecibo &c);
