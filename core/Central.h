#pragma once

// The central database of the ministry (Tarvex): reachability, the connection with the
// account of the configured host, one-statement snapshots, and the published version.

#include "CentralDatabase.h"
#include "RecordSet.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// A hold on a central connection: it closes (rolling back what it did not commit) when its
// last hold goes, so a run that holds one never loses it to what another window does meanwhile.
using BancoCentral = std::shared_ptr<CentralDatabase>;

// The shared variable of the old routines: Abre_Banco_Central connects into it and
// Fecha_Banco_Central releases that hold (and no other).
extern BancoCentral DbCentral;

// A known central host with its account (from the settings file).
struct HostCentral {
    QString host;
    QString user;
    QString password;
    QString database;
    int port = 0;
};
// The account of a host named exactly as one of the two known hosts.
std::optional<HostCentral> Host_Conhecido(const QString &host);
// "Driver={...};Server=...;User=...;Password=...;Database=...;Port=...;Option=3;"
QString String_Conexao(const HostCentral &h);

// Whether the computer is online: a network interface other than loopback is up with an
// address. Tests replace the test.
bool Tem_Internet();
void Define_Tem_Internet(std::function<bool()> teste);

// Whether the host answers (a TCP connection to its database port); with Mostra "S" a
// negative result is explained in a message box.
bool Testa_Conexao(const QString &host, const QString &mostra);
// A connection of its own with the account of the configured host, held by the caller alone;
// nothing when the host cannot be reached (the test said so) or is not a known host.
BancoCentral Abre_Conexao_Central(bool readOnly);
bool Abre_Banco_Central(bool readOnly);
void Fecha_Banco_Central();
// A snapshot of one statement on a fresh connection; nothing when there is no connection.
std::optional<RecordSet> Abre_Consulta_Central(const QString &sql, const QVariantList &binds = {});
// The version the central system publishes, or the program's own when it cannot be read.
QString Versao_Sistema();
