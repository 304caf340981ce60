// The register of the months sent to the central system (table Transmissao).
#include "Transmissao.h"

#include "Clock.h"
#include "Funcoes.h"

const char *const Criacao_Transmissao = "Create Table Transmissao (Mes integer,Ano integer,Data Datetime,Usuario varchar(50))";

// The probe's rows are not used; the table's existence is judged only by whether the query throws.
bool Tem_Tabela()
{
    try {
        Abre_Consulta(QStringLiteral("Select Usuario From Transmissao"));
        return true;
    } catch (const OrvError &e) {
        // only a missing table is an answer; any other failure (busy, damaged, unreadable)
        // goes to the caller's error dialog
        if (e.number() == 3078)
            return false;
        throw;
    }
}

void Cria_Tabela()
{
    Executa_SQL(QString::fromLatin1(Criacao_Transmissao));
}

namespace {

const QString kInsere = QStringLiteral("Insert into Transmissao (Mes,Ano,Data,Usuario) Values (?,?,?,?)");

// The values follow kInsere's column order: month, year, the current moment as "yyyy-MM-dd
// HH:mm:ss" text, and the user.
QVariantList linhaDoMes(int mes, int ano)
{
    return {mes, ano, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Usuario};
}

void deletaMes(int mes, int ano)
{
    Executa_SQL(QStringLiteral("Delete From Transmissao Where Mes = ? And Ano = ?"), {mes, ano});
}

} // namespace

// Does not check for the table; Registra_Transmissao creates it first when it is missing.
void Grava_Transmissao()
{
    Executa_SQL(kInsere, linhaDoMes(Param(9).toInt(), Param(10).toInt()));
}

void Deleta_Transmissao()
{
    deletaMes(Param(9).toInt(), Param(10).toInt());
}

void Registra_Transmissao()
{
    if (!Tem_Tabela())
        Cria_Tabela();
    Grava_Transmissao();
}

void Cria_Tabela(LocalDatabase &db)
{
    // The check and the creation run on db itself, so both stay inside the caller's transaction.
    if (!db.tableExists(QStringLiteral("Transmissao")))
        db.execute(QString::fromLatin1(Criacao_Transmissao));
}

void Registra_Transmissao(LocalDatabase &db, int mes, int ano)
{
    Cria_Tabela(db);
    db.execute(kInsere, linhaDoMes(mes, ano));
}

void Elimina_Transmissao(int mes, int ano)
{
    // Skipping the delete when the table is missing keeps this call from failing on a fresh
    // database.
    if (Tem_Tabela())
        deletaMes(mes, ano);
}

void Elimina_Transmissao()
{
    Elimina_Transmissao(Param(9).toInt(), Param(10).toInt());
}

bool Mes_Transmitido()
{
    // False without the table; otherwise true when any row matches the working month Param(9) and
    // year Param(10).
    if (!Tem_Tabela())
        return false;
    return !Abre_Consulta(QStringLiteral("Select Usuario From Transmissao Where Mes = ? And Ano = ?"),
                          {Param(9).toInt(), Param(10).toInt()})
                .isEmpty();
}
