#pragma once

// The register of the months sent to the central system: a month counts as transmitted while
// its row exists in the local table Transmissao, which the program creates when it is missing.

// The statement the program creates the table with.
extern const char *const Criacao_Transmissao;

bool Tem_Tabela();
void Cria_Tabela();
// The working month's row (Param(9), Param(10)) with the moment and the user.
void Grava_Transmissao();
void Deleta_Transmissao();
// Marks the working month as transmitted (creating the table when it is missing).
void Registra_Transmissao();
// Marks a month as transmitted on a connection, inside the caller's transaction.
class LocalDatabase;
void Registra_Transmissao(LocalDatabase &db, int mes, int ano);
// Creates the table on a connection, inside the caller's transaction, when it is missing.
void Cria_Tabela(LocalDatabase &db);
// Unmarks a month, or the working month (nothing when the table is missing).
void Elimina_Transmissao(int mes, int ano);
void Elimina_Transmissao();
// Whether the working month has its row.
bool Mes_Transmitido();
