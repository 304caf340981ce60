#pragma once

// The self-update of the about box: version comparison, the download of the updater from the
// update server, the check of its detached Ed25519 signature, and its start.
//
// Files in the program folder:
//   \.Atualiza.orvtmp-trava
//                       held (InstanceLock) by the instance whose update is under way, from
//                       its first look at the updater to the updater's start: no other
//                       instance updates meanwhile, and no start-up removes the files below
//   \.Atualiza.exe.orvtmp-XXXXXX, \.Atualiza.exe.sig.orvtmp-XXXXXX
//                       the package and its signature while they download (TempFile names,
//                       held by this run alone); they take the names below only once checked
//   \Atualiza.exe       the checked updater, kept for the next click after a No
//   \Atualiza.exe.sig   its detached signature (64 bytes): a leftover updater is checked
//                       again before it is started
//   \.Atualiza.exe.orvtmp-XXXXXX\Atualiza.exe
//                       the checked bytes, copied into a folder only this user can enter;
//                       this copy is what starts (the next start-up removes it)
// The server publishes "<update/server>/Atualiza.xxx" and "<update/server>/Atualiza.xxx.sig";
// the signing key's public half is the base64 text of the settings key "update/public_key".

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Atualizacao {

// Replaceable steps, so that tests can observe them.
// The version published by the central system (default: Versao_Sistema).
extern std::function<QString()> fonteVersaoSistema;
// Starts the updater, detached, from the given folder: 0, or the errno value of the failed
// start (default: startDetached).
extern std::function<int(const QString &programa, const QString &pasta)> iniciaAtualizador;
// Ends the program at once, without any window's closing step (default: Encerra_Programa).
extern std::function<void()> encerraPrograma;
// The deadline of a whole download in ms, given the largest size accepted (default:
// Prazo_Download).
extern std::function<qint64(qint64 tamanhoMaximo)> prazoDoDownload;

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

// The deadline of a whole download of at most `tamanhoMaximo` bytes, in ms: what a slow line
// (1 Mbit/s) takes for that size, and never less than five minutes.
qint64 Prazo_Download(qint64 tamanhoMaximo);

// What the window shows of a download under way ("Baixando a atualização: 25% (512 KB de
// 2,0 MB)"); `total` is -1 when the server did not say.
QString Texto_Andamento(qint64 recebidos, qint64 total, bool assinatura);

// The window's side of a download under way: the update tells it when the download begins, how
// far it is and when it ends; the window's button, Esc or its closing give it up.
class Andamento : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool desistiu() const { return m_desistiu; }

public slots:
    // The treasurer gives the download up: it stops at once, and the update ends saying so.
    void desiste();

signals:
    void inicio();
    void progresso(qint64 recebidos, qint64 total, bool assinatura);
    void fim();
    void desistencia();

private:
    bool m_desistiu = false;
};

// The update of the about box: compares the versions, downloads and checks the updater when
// needed (showing its progress through `andamento`, which may give it up), asks "O sistema
// será fechado para atualização. OK ?", starts the updater and ends the program. One update at
// a time in the program folder: another instance's is said as such. Messages go through the
// dialog service.
void Atualiza_Versao(Andamento *andamento = nullptr);

// Removes a leftover updater, its signature and what earlier versions left of a download
// (start-up), unless another instance's update is under way: only regular files of this user,
// never through a link.
void Remove_Atualizador();

// The 67 lines of the news list.
QStringList Novidades();

} // namespace Atualizacao
