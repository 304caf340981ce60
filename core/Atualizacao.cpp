// The self-update of the about box: versions, signatures, the update's steps and the start-up's
// removal of what updates left (the download itself is AtualizacaoDownload.cpp).
#include "Atualizacao.h"
#include "AtualizacaoInternal.h"

#include "Central.h"
#include "DialogService.h"
#include "FileError.h"
#include "Funcoes.h"
#include "InstanceLock.h"
#include "Principal.h"
#include "ProgramFolder.h"
#include "SafeFile.h"
#include "Settings.h"
#include "StartDetached.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sodium.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Atualizacao {

namespace {

QString versaoPublicada() { return Versao_Sistema(); }
void encerra() { Encerra_Programa(); }

} // namespace

std::function<QString()> fonteVersaoSistema = versaoPublicada;
std::function<int(const QString &, const QString &)> iniciaAtualizador = startDetached;
std::function<void()> encerraPrograma = encerra;

namespace {

const QChar CR = QChar(13);

// The hold of an update under way on the program folder (InstanceLock): from the look at a
// leftover updater, through the download, to the start, no other instance updates, and no
// start-up removes the updater's files.
const QString kTrava = QStringLiteral(".Atualiza.orvtmp-trava");

const QString kExe = QStringLiteral("Atualiza.exe");
const QString kSig = QStringLiteral("Atualiza.exe.sig");
QString arquivoExe() { return QDir(ProgramFolder::path()).filePath(kExe); }
QString arquivoSig() { return QDir(ProgramFolder::path()).filePath(kSig); }

constexpr QFileDevice::Permissions kPermissoesExe = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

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

// The largest download accepted, from the settings file.
qint64 limiteDeDownload()
{
    const int mb = Settings::integer(QStringLiteral("update/max_mb"));
    return qint64(mb > 0 ? mb : 200) * 1024 * 1024;
}

// The leftover updater, when it and its signature are regular files (never read through a link,
// nor a named pipe read) and the signature checks: its bytes.
std::optional<QByteArray> sobraConferida(const QByteArray &chave)
{
    const auto exe = SafeFile::readRegular(arquivoExe(), limiteDeDownload());
    const auto sig = SafeFile::readRegular(arquivoSig(), crypto_sign_BYTES);
    if (exe && sig && Assinatura_Valida(*exe, *sig, chave))
        return exe;
    return std::nullopt;
}

// Removes the named file of the program folder, whatever it is but a folder; a failure names the
// file and its cause. A name that is not there is nothing to remove (on a read-only disk the
// removal of a missing name fails all the same, and that failure is no matter of the file).
void apaga(const QString &arquivo)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    struct stat st;
    if (::lstat(nome.constData(), &st) != 0 && errno == ENOENT)
        return;
    if (::unlink(nome.constData()) != 0 && errno != ENOENT) {
        const int e = errno;
        throw FileFailure(e, QStringLiteral("Não foi possível apagar o arquivo"), arquivo, FileError::MissingFile);
    }
}

// The checked bytes take their name: the downloaded file itself, or, when that failed and is
// tried again, the same bytes written anew.
void daONome(std::unique_ptr<SafeFile::Writer> &baixado, const QString &arquivo, const QByteArray &dados,
             QFileDevice::Permissions permissoes)
{
    if (const std::unique_ptr<SafeFile::Writer> w = std::move(baixado))
        w->commit();
    else
        SafeFile::write(arquivo, dados, permissoes);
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

void avisaFalhaNoDownload(const QString &motivo)
{
    avisa(QStringLiteral("Não foi possível baixar a atualização.") + CR + motivo + CR
          + QStringLiteral("Examine e tente novamente."));
}

// Why the updater did not start, as the system said it: the program folder's updater (the
// bytes that did not start) and the cause.
QString causaDoInicio(int e)
{
    QString causa = FileError::cause(e, FileError::MissingFile);
    struct statvfs disco;
    if (e == EACCES && ::statvfs(QFile::encodeName(ProgramFolder::path()).constData(), &disco) == 0
        && (disco.f_flag & ST_NOEXEC))
        causa = QStringLiteral("o disco da pasta do programa não permite executar programas");
    return QStringLiteral("%1: %2.").arg(QDir::toNativeSeparators(arquivoExe()), causa);
}

// A folder in which this user can make no file: nothing of an update can change it, whichever
// instance tries, so no hold is needed there (each step says its own failure).
bool semEscrita(int e)
{
    return e == EACCES || e == EPERM || e == EROFS;
}

} // namespace

void restauraPadroes()
{
    fonteVersaoSistema = versaoPublicada;
    iniciaAtualizador = startDetached;
    encerraPrograma = encerra;
    prazoDoDownload = Prazo_Download;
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

void Atualiza_Versao(Andamento *andamento)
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

    // One update at a time in the program folder, held from here to the updater's start.
    std::optional<InstanceLock> trava;
    if (!Tenta([&] {
            trava.emplace(ProgramFolder::path(), kTrava);
            if (trava->state() == InstanceLock::Unavailable && !semEscrita(trava->error()))
                throw FileFailure(trava->error(), QStringLiteral("Não foi possível criar o arquivo"), trava->path(),
                                  FileError::MissingFolder);
        }))
        return;
    if (trava->state() == InstanceLock::Busy) {
        avisaOutraAtualizacao();
        return;
    }

    // What starts is exactly the bytes checked here: a leftover updater whose signature checks
    // (after an earlier No), or the download's, checked before they take the updater's names.
    QByteArray atualizador;
    if (const auto sobra = sobraConferida(chave)) {
        atualizador = *sobra;
    } else {
        // A leftover updater without a valid signature is never started: fetch it anew.
        if (!Tenta([] {
                apaga(arquivoExe());
                apaga(arquivoSig());
            }))
            return;

        const QUrl url = Endereco_Atualizacao();
        if (!url.isValid()) {
            avisa(QStringLiteral("O endereço do servidor de atualização é inválido.") + CR
                  + QStringLiteral("Confira o item update/server do arquivo OrvLumedra.conf."));
            return;
        }
        QUrl urlAssinatura = url;
        urlAssinatura.setPath(url.path() + QStringLiteral(".sig"));

        // Both are downloaded under names of this run alone (the temporary files'), which no
        // other instance and no start-up takes.
        std::unique_ptr<SafeFile::Writer> pacote, assinatura;
        Baixado baixado, baixadaAssinatura;
        {
            if (andamento)
                emit andamento->inicio();
            const auto fim = qScopeGuard([andamento] {
                if (andamento)
                    emit andamento->fim();
            });
            try {
                pacote = std::make_unique<SafeFile::Writer>(arquivoExe(), kPermissoesExe);
                baixado = Baixa_Arquivo(url, *pacote, limiteDeDownload(), andamento, false);
                if (baixado.fim == Baixado::Inteiro) {
                    assinatura = std::make_unique<SafeFile::Writer>(arquivoSig(), SafeFile::OwnerOnly);
                    baixadaAssinatura = Baixa_Arquivo(urlAssinatura, *assinatura, crypto_sign_BYTES, andamento, true);
                }
            } catch (const FileFailure &e) {
                baixado.fim = Baixado::Falha;
                baixado.motivo = e.detail();
            }
        }
        if (Encerrando())
            return; // the program is ending meanwhile: nothing more to say
        const Baixado &falho = baixado.fim != Baixado::Inteiro ? baixado : baixadaAssinatura;
        if (falho.fim != Baixado::Inteiro || !Assinatura_Valida(baixado.dados, baixadaAssinatura.dados, chave)) {
            // the update is over: its files and its hold go before the message
            pacote.reset();
            assinatura.reset();
            trava.reset();
            if (falho.fim == Baixado::Desistencia)
                Msg::box(QStringLiteral("Operação Cancelada pelo Usuário"), Msg::Ok, Msg::Information, Titulo());
            else if (falho.fim == Baixado::Inteiro && (baixado.semFim || baixadaAssinatura.semFim))
                avisaFalhaNoDownload(Talvez_Incompleto()); // perhaps cut short: nothing told its end
            else if (falho.fim == Baixado::Inteiro || (&falho == &baixadaAssinatura && falho.fim == Baixado::GrandeDemais))
                avisaAssinaturaInvalida(); // a signature that does not check, or is longer than any
            else
                avisaFalhaNoDownload(falho.motivo);
            return;
        }
        // The checked bytes become the updater; the signature stays beside it.
        if (!Tenta([&] {
                daONome(pacote, arquivoExe(), baixado.dados, kPermissoesExe);
                daONome(assinatura, arquivoSig(), baixadaAssinatura.dados, SafeFile::OwnerOnly);
            }))
            return;
        atualizador = baixado.dados;
    }

    if (Msg::box(QStringLiteral("O sistema será fechado para atualização. OK ?"), Msg::YesNo, Msg::Question, Titulo(),
                 Msg::AnsYes)
        != Msg::AnsYes)
        return;

    // The checked bytes are written into a new file in a folder that only this user can enter,
    // and that file starts: nothing put in the program folder after the check ever runs.
    std::unique_ptr<SafeFile::PrivateCopy> copia;
    if (!Tenta([&] {
            copia = std::make_unique<SafeFile::PrivateCopy>(atualizador, ProgramFolder::path(), kExe, kPermissoesExe);
        }))
        return;
    if (const int e = iniciaAtualizador(copia->path(), ProgramFolder::path())) {
        copia.reset();
        trava.reset();
        avisa(QStringLiteral("Não foi possível iniciar o atualizador.") + CR + causaDoInicio(e) + CR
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
    // the updater and its signature, and the download that earlier versions kept under its own
    // name until it was copied
    SafeFile::removeLeftovers(ProgramFolder::path(), {kExe, kSig, QStringLiteral("Atualiza.xxx"),
                                                      QStringLiteral("Atualiza.xxx.sig")});
    // the private copies that updaters ran from: only such a folder as one is made (never a
    // link, nor a folder holding anything else)
    SafeFile::PrivateCopy::removeKept(ProgramFolder::path(), kExe);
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
