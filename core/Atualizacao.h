#pragma once

// The self-update of the about box: version comparison, the download of the updater from the
// update server, the check of its detached Ed25519 signature, and its start.
//
// Files in the program folder:
//   \Atualiza.xxx       the package being downloaded (removed once copied)
//   \Atualiza.exe       the updater that is started
//   \Atualiza.exe.sig   its detached signature (64 bytes), kept so that a leftover updater
//                       is checked again before it is started
//   \.Atualiza.exe.orvtmp-XXXXXX\Atualiza.exe
//                       the checked bytes, copied into a folder only this user can enter;
//                       this copy is what starts (the next start-up removes it)
//   \.Atualiza.orvtmp-trava
//                       held (InstanceLock) by the instance whose update is under way, from
//                       its first look at the updater to the updater's start: no other
//                       instance updates meanwhile, and no start-up removes these files
// The server publishes "<update/server>/Atualiza.xxx" and "<update/server>/Atualiza.xxx.sig";
// the signing key's public half is the base64 text of the settings key "update/public_key".

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Atualizacao {

// Replaceable steps, so that tests can observe them.
// The version published by the central system (default: Versao_Sistema).
extern std::function<QString()> fonteVersaoSistema;
// Starts the updater, detached, from the given folder; false when it could not be started
// (default: QProcess::startDetached with an empty argument list).
extern std::function<bool(const QString &programa, const QString &pasta)> iniciaAtualizador;
// Ends the program at once, without any window's closing step (default: Encerra_Programa).
extern std::function<void()> encerraPrograma;

// Restores the defaults above.
void restauraPadroes();

// True when `nossa` is older than `publicada`, both read as whole numbers between dots and
// compared part by part from the left (a missing part counts as 0). A text that is not made of
// whole numbers between dots is never newer, so it never triggers an update.
bool Versao_Mais_Antiga(const QString &nossa, const QString &publicada);

// The public key of the settings file (32 bytes), or empty when it is missing or malformed.
QByteArray Chave_Publica();
// Whether `assinatura` is a valid detached Ed25519 signature of `dados` under `chave`.
bool Assinatura_Valida(const QByteArray &dados, const QByteArray &assinatura, const QByteArray &chave);

// The address of the package ("<server>/Atualiza.xxx"); invalid when the server address of the
// settings is not an https address with a host.
QUrl Endereco_Atualizacao();

// Downloads `url` into the file `arquivo`. The file is written only when the server answered
// 200 and the body arrived whole and within the size limit of the settings (update/max_mb,
// 200 MB by default); otherwise `motivo` says why in Portuguese.
bool Baixa_Arquivo(const QUrl &url, const QString &arquivo, QString *motivo = nullptr);

// The update of the about box: compares the versions, downloads and checks the updater when
// needed, asks "O sistema será fechado para atualização. OK ?", starts the updater and ends the
// program. Messages go through the dialog service.
void Atualiza_Versao();

// Removes a leftover updater and its signature (start-up), unless another instance's update
// is under way.
void Remove_Atualizador();

// The 67 lines of the news list.
QStringList Novidades();

} // namespace Atualizacao
