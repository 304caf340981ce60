#pragma once

// What the update's files share: the download of one file.

#include "Atualizacao.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace SafeFile {
class Writer;
}

namespace Atualizacao {

struct Baixado {
    enum Fim {
        Inteiro,      // the whole body arrived: `dados`
        Desistencia,  // the treasurer gave it up
        GrandeDemais, // past the size limit (`motivo` says so)
        Falha,        // `motivo` says why
    };
    Fim fim = Falha;
    QByteArray dados;
    QString motivo;
    // A whole body that ended where the connection ended (no length announced, not in chunks):
    // one cut short looks the same, so only its signature tells.
    bool semFim = false;
};

// What is said of a body without an end of its own whose signature does not check.
QString Talvez_Incompleto();

// Downloads `url`: the bytes (expanded, when the server sent them compressed) go into `destino`
// as they arrive, so that a full disk is seen at once, and are kept in `dados`. Nothing is
// committed: the caller gives the file its name once the bytes are checked. The download ends
// by itself past `limite` bytes and past its deadline (prazoDoDownload), and `andamento`, when
// given, hears of its progress and may give it up. Every end but a whole body says its cause.
Baixado Baixa_Arquivo(const QUrl &url, SafeFile::Writer &destino, qint64 limite, Andamento *andamento, bool assinatura);

} // namespace Atualizacao
