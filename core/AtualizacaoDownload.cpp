// The download of the update's files: a deadline for the whole, progress and give-up for the
// window, compressed answers expanded within the size limit, and the cause of every failure.
#include "AtualizacaoInternal.h"

#include "FileError.h"
#include "SafeFile.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <limits>

#include <zlib.h>

namespace Atualizacao {

namespace {

// A stalled download gives up after this long without any data.
constexpr int kTempoLimiteMs = 30000;
// The whole download's deadline: a slow line (1 Mbit/s) brings the largest size accepted in it,
// and no deadline is shorter than five minutes.
constexpr qint64 kBytesPorSegundo = 128 * 1024;
constexpr qint64 kPrazoMinimoMs = 5 * 60 * 1000;

// A body the server sent compressed (gzip or deflate), expanded piece by piece: never more than
// the caller can still take is made at a time, so a small body that expands to gigabytes only
// ever costs the size limit.
class Expansao {
public:
    ~Expansao()
    {
        if (m_ativa)
            inflateEnd(&m_z);
    }
    bool ativa() const { return m_ativa; }
    bool inicia()
    {
        m_ativa = inflateInit2(&m_z, 15 + 32) == Z_OK; // gzip or zlib header, told apart by zlib
        return m_ativa;
    }
    // The bytes that `entrada` expands to, at most `maximo` + 1 of them (one more than that says
    // "too large"); false when the data is damaged.
    bool expande(const QByteArray &entrada, qint64 maximo, QByteArray &saida)
    {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(entrada.constData()));
        m_z.avail_in = uInt(entrada.size());
        char bloco[1 << 16];
        while (saida.size() <= maximo) {
            if (m_fim) {
                if (m_z.avail_in == 0)
                    return true;
                // another gzip member follows
                if (inflateReset(&m_z) != Z_OK)
                    return false;
                m_fim = false;
            }
            m_z.next_out = reinterpret_cast<Bytef *>(bloco);
            m_z.avail_out = sizeof bloco;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            saida.append(bloco, qsizetype(sizeof bloco - m_z.avail_out));
            if (r == Z_STREAM_END)
                m_fim = true;
            else if (r == Z_BUF_ERROR || (r == Z_OK && m_z.avail_in == 0 && m_z.avail_out != 0))
                return true; // all of this piece is in
            else if (r != Z_OK)
                return false;
        }
        return true;
    }
    // Whether the compressed data ended where it should (else it was cut short).
    bool terminou() const { return m_fim && m_z.avail_in == 0; }

private:
    z_stream m_z{};
    bool m_ativa = false;
    bool m_fim = false;
};

QString tamanhoMaximo(qint64 limite)
{
    return QStringLiteral("A atualização passa do tamanho máximo de ") + QString::number(limite / (1024 * 1024))
        + QStringLiteral(" MB (item update/max_mb do arquivo OrvLumedra.conf).");
}

QString prazoVencido(qint64 prazoMs)
{
    const qint64 minutos = qMax<qint64>(1, (prazoMs + 59999) / 60000);
    return QStringLiteral("O download não terminou em %1 %2.")
        .arg(minutos)
        .arg(minutos == 1 ? QStringLiteral("minuto") : QStringLiteral("minutos"));
}

// What a failure of the network says, once the answer's own status is known not to be it.
QString motivoDaFalha(QNetworkReply::NetworkError erro, bool respondeu)
{
    switch (erro) {
    case QNetworkReply::RemoteHostClosedError:
        return respondeu ? QStringLiteral("O download chegou incompleto.") : QStringLiteral("O download foi interrompido.");
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("O servidor de atualização não respondeu a tempo.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("O servidor de atualização não foi alcançado.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A conexão segura com o servidor de atualização falhou.");
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::ProtocolUnknownError: // a redirect to file: or another scheme
        return QStringLiteral("O servidor de atualização redirecionou para um endereço inseguro.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("O servidor de atualização redirecionou vezes demais.");
    default:
        return QStringLiteral("O download foi interrompido.");
    }
}

} // namespace

qint64 Prazo_Download(qint64 tamanhoMaximo)
{
    return qMax(kPrazoMinimoMs, tamanhoMaximo / kBytesPorSegundo * 1000);
}

std::function<qint64(qint64)> prazoDoDownload = Prazo_Download;

QString Texto_Andamento(qint64 recebidos, qint64 total, bool assinatura)
{
    if (assinatura)
        return QStringLiteral("Baixando a assinatura da atualização...");
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    auto tamanho = [&br](qint64 bytes) {
        if (bytes < 1024 * 1024)
            return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
        return br.toString(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
    };
    if (total <= 0)
        return QStringLiteral("Baixando a atualização: ") + tamanho(recebidos);
    return QStringLiteral("Baixando a atualização: %1% (%2 de %3)")
        .arg(qBound(qint64(0), recebidos * 100 / total, qint64(100)))
        .arg(tamanho(recebidos), tamanho(total));
}

void Andamento::desiste()
{
    if (m_desistiu)
        return;
    m_desistiu = true;
    emit desistencia();
}

Baixado Baixa_Arquivo(const QUrl &url, SafeFile::Writer &destino, qint64 limite, Andamento *andamento, bool assinatura)
{
    Baixado r;
    if (andamento && andamento->desistiu()) {
        r.fim = Baixado::Desistencia;
        return r;
    }

    QNetworkAccessManager rede;
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Asked here, a compressed answer reaches us as it came, and is expanded below within the
    // size limit (Qt would expand it whole in memory first).
    pedido.setRawHeader("Accept-Encoding", "gzip, deflate");
    pedido.setTransferTimeout(kTempoLimiteMs);
    QNetworkReply *resposta = rede.get(pedido);
    resposta->setReadBufferSize(1 << 20);

    // Why the download was stopped here, if it was: the first reason stands.
    enum class Parada { Nenhuma, Desistencia, Prazo, GrandeDemais, Gravacao, Formato, Danificado };
    Parada parada = Parada::Nenhuma;
    QString falhaGravacao;
    auto para = [&](Parada p) {
        if (parada != Parada::Nenhuma)
            return;
        parada = p;
        resposta->abort();
    };

    Expansao expansao;
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, [&] {
        const QVariant anunciado = resposta->header(QNetworkRequest::ContentLengthHeader);
        if (anunciado.isValid() && anunciado.toLongLong() > limite) {
            para(Parada::GrandeDemais);
            return;
        }
        const QByteArray codificacao = resposta->rawHeader("Content-Encoding").trimmed().toLower();
        if (codificacao == "gzip" || codificacao == "x-gzip" || codificacao == "deflate") {
            if (!expansao.ativa() && !expansao.inicia())
                para(Parada::Danificado);
        } else if (!codificacao.isEmpty() && codificacao != "identity") {
            para(Parada::Formato); // nothing we asked for
        }
    });
    qint64 brutos = 0;
    auto recebe = [&] {
        while (parada == Parada::Nenhuma && resposta->bytesAvailable() > 0) {
            const QByteArray parte = resposta->read(qMin<qint64>(resposta->bytesAvailable(), 1 << 20));
            brutos += parte.size();
            QByteArray bytes;
            if (!expansao.ativa())
                bytes = parte;
            else if (!expansao.expande(parte, limite - r.dados.size(), bytes)) {
                para(Parada::Danificado);
                return;
            }
            if (brutos > limite || r.dados.size() + bytes.size() > limite) {
                para(Parada::GrandeDemais);
                return;
            }
            r.dados += bytes;
            try {
                destino.write(bytes);
            } catch (const FileFailure &e) {
                falhaGravacao = e.detail();
                para(Parada::Gravacao);
            }
        }
    };
    QObject::connect(resposta, &QNetworkReply::readyRead, recebe);
    if (andamento) {
        QObject::connect(resposta, &QNetworkReply::downloadProgress, andamento,
                         [andamento, assinatura](qint64 recebidos, qint64 total) {
                             emit andamento->progresso(recebidos, total, assinatura);
                         });
        QObject::connect(andamento, &Andamento::desistencia, resposta, [&] { para(Parada::Desistencia); });
        emit andamento->progresso(0, -1, assinatura);
    }
    const qint64 prazo = prazoDoDownload(limite);
    QTimer relogio;
    relogio.setSingleShot(true);
    QObject::connect(&relogio, &QTimer::timeout, resposta, [&] { para(Parada::Prazo); });
    relogio.start(int(qMin<qint64>(prazo, std::numeric_limits<int>::max())));

    // The wait takes the treasurer's input: the window's button and Esc give the download up.
    QEventLoop espera;
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    if (!resposta->isFinished())
        espera.exec();
    relogio.stop();
    recebe();
    if (!resposta->isFinished() && parada == Parada::Nenhuma)
        para(Parada::Desistencia); // the program is ending (its event loops were told to quit)

    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant tamanho = resposta->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError erro = resposta->error();
    const bool emPartes = resposta->rawHeader("Transfer-Encoding").toLower().contains("chunked")
        || resposta->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    resposta->disconnect();
    if (andamento)
        QObject::disconnect(andamento, nullptr, resposta, nullptr);
    resposta->deleteLater();

    auto falha = [&](const QString &motivo) {
        r.fim = Baixado::Falha;
        r.motivo = motivo;
        r.dados.clear();
        return r;
    };
    switch (parada) {
    case Parada::Nenhuma:
        break;
    case Parada::Desistencia:
        r.fim = Baixado::Desistencia;
        r.dados.clear();
        return r;
    case Parada::GrandeDemais:
        r.fim = Baixado::GrandeDemais;
        r.motivo = tamanhoMaximo(limite);
        r.dados.clear();
        return r;
    case Parada::Prazo:
        return falha(prazoVencido(prazo));
    case Parada::Gravacao:
        return falha(falhaGravacao);
    case Parada::Formato:
        return falha(QStringLiteral("O servidor de atualização enviou o arquivo num formato que não foi pedido."));
    case Parada::Danificado:
        return falha(QStringLiteral("O download chegou danificado."));
    }

    // A failure of the network comes first: a redirect's own status (302) is not the cause. An
    // error status (404, 500) is the answer itself.
    const bool statusDeErro = status.isValid() && status.toInt() >= 400;
    if (erro != QNetworkReply::NoError && !statusDeErro)
        return falha(motivoDaFalha(erro, status.isValid()));
    if (!status.isValid())
        return falha(QStringLiteral("O servidor de atualização não respondeu corretamente."));
    if (status.toInt() != 200)
        return falha(QStringLiteral("O servidor de atualização respondeu ") + QString::number(status.toInt())
                     + QStringLiteral("."));
    // A body that ends where the connection ends has no end of its own: one cut short cannot be
    // told from a whole one here, so the signature check tells, and a failed one says so.
    r.semFim = !tamanho.isValid() && !emPartes;
    if ((tamanho.isValid() && tamanho.toLongLong() != brutos) || (expansao.ativa() && !expansao.terminou()))
        return falha(QStringLiteral("O download chegou incompleto."));
    r.fim = Baixado::Inteiro;
    return r;
}

QString Talvez_Incompleto()
{
    return QStringLiteral("O servidor de atualização não informou o tamanho do arquivo, e o download pode ter chegado "
                          "incompleto.");
}

} // namespace Atualizacao
