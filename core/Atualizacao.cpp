// The self-update of the about box.
#include "Atualizacao.h"

#include "Central.h"
#include "DialogService.h"
#include "FileError.h"
#include "Funcoes.h"
#include "InstanceLock.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "Settings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <sodium.h>

#include <optional>

namespace Atualizacao {

namespace {

QString versaoPublicada() { return Versao_Sistema(); }
bool iniciaDestacado(const QString &programa, const QString &pasta)
{
    return QProcess::startDetached(programa, QStringList(), pasta);
}
void encerra() { Encerra_Programa(); }

} // namespace

std::function<QString()> fonteVersaoSistema = versaoPublicada;
std::function<bool(const QString &, const QString &)> iniciaAtualizador = iniciaDestacado;
std::function<void()> encerraPrograma = encerra;

namespace {

const QChar CR = QChar(13);

// A stalled download gives up after this long without any data.
constexpr int kTempoLimiteMs = 30000;

QString arquivoExe() { return ProgramFolder::file(QStringLiteral("\\Atualiza.exe")); }
// The hold of an update under way on the program folder: from the look at a leftover updater,
// through the download, to the start, no other instance updates, and no start-up removes the
// updater's files.
const QString kTrava = QStringLiteral(".Atualiza.orvtmp-trava");
QString arquivoXxx() { return ProgramFolder::file(QStringLiteral("\\Atualiza.xxx")); }
QString assinaturaDe(const QString &arquivo) { return arquivo + QStringLiteral(".sig"); }

// The parts of a version text as digit strings without leading zeros; false when the text is
// not made of whole numbers between dots.
bool partes(const QString &versao, QStringList &out)
{
    out.clear();
    const QString t = versao.trimmed();
    if (t.isEmpty())
        return false;
    for (QString p : t.split(QLatin1Char('.'))) {
        if (p.isEmpty())
            return false;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        while (p.size() > 1 && p.startsWith(QLatin1Char('0')))
            p.remove(0, 1);
        out << p;
    }
    return true;
}

// Compares two whole numbers written as digit strings without leading zeros.
int comparaNumero(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

QByteArray leArquivo(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Whether the updater on disk carries a valid signature beside it.
bool atualizadorConfere(const QByteArray &chave)
{
    const QString exe = arquivoExe();
    const QString sig = assinaturaDe(exe);
    if (!QFile::exists(exe) || !QFile::exists(sig))
        return false;
    return Assinatura_Valida(leArquivo(exe), leArquivo(sig), chave);
}

void apaga(const QString &arquivo)
{
    if (QFile::exists(arquivo) && !QFile::remove(arquivo))
        throw OrvError(75, QStringLiteral("Não foi possível apagar ") + arquivo);
}

void grava(const QString &arquivo, const QByteArray &dados, QFile::Permissions permissoes)
{
    SafeFile::write(arquivo, dados, permissoes);
}

// The largest download accepted, from the settings file.
qint64 limiteDeDownload()
{
    const int mb = Settings::integer(QStringLiteral("update/max_mb"));
    return qint64(mb > 0 ? mb : 200) * 1024 * 1024;
}

void avisa(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Exclamation, Titulo());
}

void avisaAssinaturaInvalida()
{
    avisa(QStringLiteral("A atualização recebida não tem uma assinatura válida e foi descartada.") + CR
          + QStringLiteral("Por segurança, ela não será instalada."));
}

void avisaOutraAtualizacao()
{
    avisa(QStringLiteral("Já há uma atualização em andamento em outra janela do OrvLumedra.") + CR
          + QStringLiteral("Aguarde o fim dela."));
}

QString motivoDaFalha(QNetworkReply *reply)
{
    switch (reply->error()) {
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
        return QStringLiteral("O servidor de atualização redirecionou para um endereço inseguro.");
    default:
        return QStringLiteral("O download foi interrompido.");
    }
}

} // namespace

void restauraPadroes()
{
    fonteVersaoSistema = versaoPublicada;
    iniciaAtualizador = iniciaDestacado;
    encerraPrograma = encerra;
}

bool Versao_Mais_Antiga(const QString &nossa, const QString &publicada)
{
    QStringList a, b;
    if (!partes(nossa, a) || !partes(publicada, b))
        return false;
    const int n = qMax(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const QString x = i < a.size() ? a.at(i) : QStringLiteral("0");
        const QString y = i < b.size() ? b.at(i) : QStringLiteral("0");
        if (const int c = comparaNumero(x, y); c != 0)
            return c < 0;
    }
    return false;
}

QByteArray Chave_Publica()
{
    const QByteArray texto = Settings::text(QStringLiteral("update/public_key")).trimmed().toLatin1();
    const auto r = QByteArray::fromBase64Encoding(texto, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.size() != crypto_sign_PUBLICKEYBYTES)
        return {};
    return r.decoded;
}

bool Assinatura_Valida(const QByteArray &dados, const QByteArray &assinatura, const QByteArray &chave)
{
    if (sodium_init() < 0)
        return false;
    if (assinatura.size() != crypto_sign_BYTES || chave.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(assinatura.constData()),
                                       reinterpret_cast<const unsigned char *>(dados.constData()),
                                       static_cast<unsigned long long>(dados.size()),
                                       reinterpret_cast<const unsigned char *>(chave.constData()))
           == 0;
}

QUrl Endereco_Atualizacao()
{
    QUrl url(Settings::text(QStringLiteral("update/server")).trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || esquema != QStringLiteral("https") || url.host().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return {};
    QString caminho = url.path();
    while (caminho.endsWith(QLatin1Char('/')))
        caminho.chop(1);
    url.setPath(caminho + QStringLiteral("/Atualiza.xxx"));
    return url;
}

bool Baixa_Arquivo(const QUrl &url, const QString &arquivo, QString *motivo)
{
    auto falha = [&](const QString &texto) {
        if (motivo)
            *motivo = texto;
        return false;
    };

    // written as it arrives: a write that fails (a full disk) is seen at once, and says why
    std::optional<SafeFile::Writer> destino;
    try {
        destino.emplace(arquivo, SafeFile::Shared);
    } catch (const FileFailure &e) {
        return falha(e.detail());
    }

    QNetworkAccessManager rede;
    QNetworkRequest pedido(url);
    pedido.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    pedido.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    pedido.setTransferTimeout(kTempoLimiteMs);
    QNetworkReply *resposta = rede.get(pedido);
    resposta->setReadBufferSize(1 << 20);

    // A download larger than the limit is refused as soon as its size is announced, or as soon as
    // it passes the limit, never read whole first.
    const qint64 limite = limiteDeDownload();
    bool grandeDemais = false;
    auto excede = [&] {
        grandeDemais = true;
        resposta->abort();
    };
    QObject::connect(resposta, &QNetworkReply::metaDataChanged, [&] {
        const QVariant anunciado = resposta->header(QNetworkRequest::ContentLengthHeader);
        if (anunciado.isValid() && anunciado.toLongLong() > limite)
            excede();
    });
    qint64 recebidos = 0;
    QString falhaGravacao;
    auto recebe = [&] {
        while (!grandeDemais && resposta->bytesAvailable() > 0) {
            const QByteArray parte = resposta->read(qMin<qint64>(resposta->bytesAvailable(), 1 << 20));
            recebidos += parte.size();
            if (recebidos > limite) {
                excede();
                return;
            }
            if (!falhaGravacao.isEmpty())
                continue;
            try {
                destino->write(parte);
            } catch (const FileFailure &e) {
                falhaGravacao = e.detail();
            }
        }
    };
    QObject::connect(resposta, &QNetworkReply::readyRead, recebe);
    QEventLoop espera;
    QObject::connect(resposta, &QNetworkReply::finished, &espera, &QEventLoop::quit);
    if (!resposta->isFinished())
        espera.exec(QEventLoop::ExcludeUserInputEvents);
    recebe();

    while (!grandeDemais && resposta->bytesAvailable() > 0)
        recebe();
    if (grandeDemais) {
        resposta->deleteLater();
        return falha(QStringLiteral("A atualização passa do tamanho máximo de ") + QString::number(limite / (1024 * 1024))
                     + QStringLiteral(" MB (item update/max_mb do arquivo OrvLumedra.conf)."));
    }
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QVariant tamanho = resposta->header(QNetworkRequest::ContentLengthHeader);
    const QNetworkReply::NetworkError erro = resposta->error();
    const QString motivoRede = motivoDaFalha(resposta);
    resposta->deleteLater();

    if (status.isValid() && status.toInt() != 200)
        return falha(QStringLiteral("O servidor de atualização respondeu ") + QString::number(status.toInt())
                     + QStringLiteral("."));
    if (erro != QNetworkReply::NoError)
        return falha(motivoRede);
    if (!status.isValid())
        return falha(QStringLiteral("O servidor de atualização não respondeu corretamente."));
    if (tamanho.isValid() && tamanho.toLongLong() != recebidos)
        return falha(QStringLiteral("O download chegou incompleto."));
    if (!falhaGravacao.isEmpty())
        return falha(falhaGravacao);
    try {
        destino->commit();
    } catch (const FileFailure &e) {
        return falha(e.detail());
    }
    return true;
}

void Atualiza_Versao()
{
    if (!Versao_Mais_Antiga(Versao_Programa(), fonteVersaoSistema())) {
        Msg::box(QStringLiteral("Sua versão já está atualizada."), Msg::Ok, Msg::Information, Titulo());
        return;
    }

    const QByteArray chave = Chave_Publica();
    if (chave.isEmpty()) {
        avisa(QStringLiteral("A chave de verificação das atualizações está ausente ou inválida.") + CR
              + QStringLiteral("Confira o item update/public_key do arquivo OrvLumedra.conf."));
        return;
    }

    const InstanceLock trava(ProgramFolder::path(), kTrava);
    if (trava.state() == InstanceLock::Busy) {
        avisaOutraAtualizacao();
        return;
    }

    const QString exe = arquivoExe();
    const QString xxx = arquivoXxx();
    bool baixou = false;
    for (;;) {
        if (QFile::exists(exe)) {
            if (atualizadorConfere(chave))
                break;
            if (baixou) { // the copy just written does not read back as it was checked
                avisaAssinaturaInvalida();
                return;
            }
            // A leftover updater without a valid signature is never started: fetch it anew.
            if (!Tenta([&] {
                    apaga(exe);
                    apaga(assinaturaDe(exe));
                }))
                return;
        }

        const QUrl url = Endereco_Atualizacao();
        if (!url.isValid()) {
            avisa(QStringLiteral("O endereço do servidor de atualização é inválido.") + CR
                  + QStringLiteral("Confira o item update/server do arquivo OrvLumedra.conf."));
            return;
        }
        QUrl urlAssinatura = url;
        urlAssinatura.setPath(url.path() + QStringLiteral(".sig"));

        QString motivo;
        bool chegou;
        {
            Ampulheta ampulheta;
            chegou = Baixa_Arquivo(url, xxx, &motivo) && Baixa_Arquivo(urlAssinatura, assinaturaDe(xxx), &motivo);
        }
        if (!chegou) {
            QFile::remove(xxx);
            QFile::remove(assinaturaDe(xxx));
            avisa(QStringLiteral("Não foi possível baixar a atualização.") + CR + motivo + CR
                  + QStringLiteral("Examine e tente novamente."));
            return;
        }

        const QByteArray pacote = leArquivo(xxx);
        const QByteArray assinatura = leArquivo(assinaturaDe(xxx));
        if (!Assinatura_Valida(pacote, assinatura, chave)) {
            QFile::remove(xxx);
            QFile::remove(assinaturaDe(xxx));
            avisaAssinaturaInvalida();
            return;
        }

        // The checked bytes become the updater; the signature stays beside it.
        if (!Tenta([&] {
                grava(exe, pacote, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                grava(assinaturaDe(exe), assinatura, QFile::ReadOwner | QFile::WriteOwner);
                apaga(xxx);
                apaga(assinaturaDe(xxx));
            }))
            return;
        baixou = true;
    }

    if (Msg::box(QStringLiteral("O sistema será fechado para atualização. OK ?"), Msg::YesNo, Msg::Question, Titulo(),
                 Msg::AnsYes)
        != Msg::AnsYes)
        return;

    // What starts is exactly the bytes checked here, written into a new file in a folder that only
    // this user can enter: a file swapped in the program folder after the check never runs.
    const QByteArray atualizador = leArquivo(exe);
    if (!Assinatura_Valida(atualizador, leArquivo(assinaturaDe(exe)), chave)) {
        avisaAssinaturaInvalida();
        return;
    }
    std::unique_ptr<SafeFile::PrivateCopy> copia;
    if (!Tenta([&] {
            copia = std::make_unique<SafeFile::PrivateCopy>(atualizador, ProgramFolder::path(),
                                                            QStringLiteral("Atualiza.exe"),
                                                            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }))
        return;
    if (!iniciaAtualizador(copia->path(), ProgramFolder::path())) {
        avisa(QStringLiteral("Não foi possível iniciar o atualizador.") + CR
              + QStringLiteral("Examine e tente novamente."));
        return;
    }
    copia->keep(); // the updater runs from it; the next start-up removes it
    encerraPrograma();
}

void Remove_Atualizador()
{
    // the files of an update that another instance has under way stay
    const InstanceLock trava(ProgramFolder::path(), kTrava);
    if (trava.state() == InstanceLock::Busy)
        return;
    QFile::remove(arquivoExe());
    QFile::remove(assinaturaDe(arquivoExe()));
    // the private copies that updaters ran from: only such a folder as one is made (never a
    // link, nor a folder holding anything else)
    SafeFile::PrivateCopy::removeKept(ProgramFolder::path(), QStringLiteral("Atualiza.exe"));
}

QStringList Novidades()
{
    const QString mantida = QStringLiteral("  - Mantida a versão anterior");
    const QString internet = QStringLiteral("  - Valida uma conexão com a Internet");
    const QString conector1 = QStringLiteral("  - Caso haja falha de conexão, o sistema sugere intalação");
    const QString conector2 = QStringLiteral("    do Orv-Connector-532.");
    return {
        QStringLiteral("ZAZADAVA ZERADARERE - "),
        QString(),
        QStringLiteral("» TELA PRINCIPAL / LOGIN DE ACESSO"),
        internet,
        QStringLiteral("  - Avalia se precisa atualizar a versão"),
        QStringLiteral("» TELA PRINCIPAL / USUÁRIO"),
        QStringLiteral("  - Mantém o nome do usuário logado"),
        QString(),
        QStringLiteral("» BASES DE APOIO / PARÂMETROS DO SISTEMA"),
        mantida,
        QStringLiteral("» BASES DE APOIO / AGENDA DE COMPROMISSOS"),
        mantida,
        QStringLiteral("» BASES DE APOIO / CADASTRO DE DEPARTAMENTOS"),
        mantida,
        QStringLiteral("» BASES DE APOIO / CADASTRO DE HISTÓRICOS"),
        mantida,
        QStringLiteral("» BASES DE APOIO / IGREJAS QUE COMPÕEM O SETOR"),
        mantida,
        QStringLiteral("» BASES DE APOIO / ATUALIZAÇÃO DAS BASES DE APOIO"),
        mantida,
        QString(),
        QStringLiteral("» OPERAÇÕES / AVISOS PARA HOJE"),
        mantida,
        QStringLiteral("» OPERAÇÕES / REMESSAS ENVIADAS À MATRIZ"),
        mantida,
        QStringLiteral("» LANÇAMENTO DE IGREJAS DO SETOR"),
        mantida,
        QStringLiteral("» LANÇAMENTO DE LIVRO CAIXA"),
        QStringLiteral("  - Redução de 50 caracteres para 48 em lançamentos"),
        QStringLiteral("  - Resumo por data para Dízimos e Ofertas no Livro Caixa"),
        QStringLiteral("» LANÇAMENTO DE DEPARTAMENTOS"),
        mantida,
        QString(),
        QStringLiteral("» IMPRESSÕES / SELECIONE A IMPRESSORA"),
        QStringLiteral("  - Permite selecionar uma Impressora instalada"),
        QStringLiteral("» IMPRESSÕES / ENVELOPES DE DÍZIMO"),
        mantida,
        QStringLiteral("» IMPRESSÕES / RELAÇÃO DE DIZIMISTAS"),
        mantida,
        QStringLiteral("» IMPRESSÕES / RECIBO DE PAGAMENTO AVULSO"),
        QStringLiteral("  - Permite Copiar um Recibo existente"),
        QStringLiteral("» IMPRESSÕES / FECHAMENTO DE LIVRO CAIXA"),
        QStringLiteral("  - Só imprime fechamento depois de transmitir dados"),
        QStringLiteral("» IMPRESSÕES / FECHAMENTO DE DEPARTAMENTOS"),
        mantida,
        QString(),
        QStringLiteral("» EXPORTAÇÕES / DADOS PARA TV / MONITOR"),
        conector1,
        conector2,
        QStringLiteral("» EXPORTAÇÕES / DADOS PARA TERMO DE CONSTATAÇÃO"),
        mantida,
        QStringLiteral("» EXPORTAÇÕES / DADOS PARA O TARVEX"),
        internet,
        conector1,
        conector2,
        QStringLiteral("» EXPORTAÇÕES / DADOS PARA BACKUP"),
        mantida,
        QStringLiteral("» EXPORTAÇÕES / DADOS TRANSMITIDOS NO PERÍODO"),
        internet,
        conector1,
        conector2,
        QString(),
        QStringLiteral("» SOBRE O SISTEMA"),
        QStringLiteral("  - Permite acessar a página do autor deste sistema"),
        QStringLiteral("  - Permite assistir um vídeo do OrvLumedra"),
        QStringLiteral("  - Permite visualizar lista de novidades desta versão"),
        QStringLiteral("  - Permite atualizar versão em modo manual ou automático"),
    };
}

} // namespace Atualizacao
