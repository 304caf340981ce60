// The about box and the self-update: version comparison, the news list, the window's buttons,
// and the download, signature check and start of the updater against a local HTTPS server.
#include "Atualizacao.h"
#include "Central.h"
#include "Funcoes.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "Sobre.h"
#include "TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtTest>

#include <sodium.h>

namespace {

// A tiny HTTPS server (HTTP/1.1 over TLS, with the test certificate of 127.0.0.1 that the
// tests trust): fixed answers by path, one request per connection.
class ServidorHttp : public QObject {
public:
    struct Resposta {
        int status = 200;
        QByteArray corpo;
        qint64 tamanhoDeclarado = -1; // Content-Length to announce; -1 for the body's size
    };
    QHash<QString, Resposta> rotas;
    QStringList pedidos;
    std::function<void(const QString &caminho)> aoPedir; // runs before the answer

    ServidorHttp()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificado());
        QFile chave(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/https-teste.key"));
        chave.open(QIODevice::ReadOnly);
        tls.setPrivateKey(QSslKey(chave.readAll(), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_servidor.setSslConfiguration(tls);
        m_servidor.listen(QHostAddress::LocalHost, 0);
        connect(&m_servidor, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *s = m_servidor.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { atende(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString endereco(const QString &caminho = QString()) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_servidor.serverPort()).arg(caminho);
    }
    static QSslCertificate certificado()
    {
        QFile f(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/https-teste.crt"));
        f.open(QIODevice::ReadOnly);
        return QSslCertificate(f.readAll());
    }

private:
    void atende(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> linha = buf.left(buf.indexOf("\r\n")).split(' ');
        const QString caminho = linha.size() > 1 ? QString::fromLatin1(linha.at(1)) : QString();
        pedidos << caminho;
        m_buffers.remove(s);
        if (aoPedir)
            aoPedir(caminho);
        const Resposta r = rotas.value(caminho, Resposta{404, QByteArrayLiteral("nada"), -1});
        const qint64 tamanho = r.tamanhoDeclarado >= 0 ? r.tamanhoDeclarado : r.corpo.size();
        s->write("HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: application/octet-stream\r\n"
                 "Content-Length: " + QByteArray::number(tamanho) + "\r\nConnection: close\r\n\r\n" + r.corpo);
        s->disconnectFromHost();
    }

    QSslServer m_servidor;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

struct Chaves {
    QByteArray publica = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secreta = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    Chaves()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publica.data()),
                            reinterpret_cast<unsigned char *>(secreta.data()));
    }
    QByteArray assina(const QByteArray &dados) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(dados.constData()),
                             static_cast<unsigned long long>(dados.size()),
                             reinterpret_cast<const unsigned char *>(secreta.constData()));
        return sig;
    }
};

QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void grava(const QString &arquivo, const QByteArray &dados)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

const QString kPergunta = QStringLiteral("O sistema será fechado para atualização. OK ?");

} // namespace

class TstSobre : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void versoes_data();
    void versoes();
    void novidades();
    void janela();
    void paginasESemInternet();
    void versaoNaoMaisNova_data();
    void versaoNaoMaisNova();
    void baixaPerguntaEInicia();
    void sobraSemAssinaturaBaixaDeNovo();
    void assinaturaRecusada_data();
    void assinaturaRecusada();
    void downloadFalho_data();
    void downloadFalho();
    void configuracaoInvalida_data();
    void configuracaoInvalida();
    void iniciaOAtualizador();
    void trocadoDepoisDaConferencia();
    void outraInstanciaNaoEstraga();
    void grandeDemais();
    void discoCheio();

private:
    // A program folder whose settings name the local server and the test key; the published
    // version is newer than ours.
    void prepara(ProgramaTeste &t);

    std::unique_ptr<ServidorHttp> m_servidor;
    Chaves m_chaves;
    QStringList m_iniciados;
    int m_encerrou = 0;
    const QByteArray m_pacote = QByteArrayLiteral("#!/bin/sh\necho atualizador\n");
};

void TstSobre::initTestCase()
{
    // the client side trusts the test server's certificate
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.addCaCertificate(ServidorHttp::certificado());
    QSslConfiguration::setDefaultConfiguration(c);
}

void TstSobre::init()
{
    m_servidor = std::make_unique<ServidorHttp>();
    m_iniciados.clear();
    m_encerrou = 0;
    Atualizacao::iniciaAtualizador = [this](const QString &programa, const QString &pasta) {
        m_iniciados << programa << pasta;
        return true;
    };
    Atualizacao::encerraPrograma = [this] { ++m_encerrou; };
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("1.0.%1").arg(Revisao() + 1); };
    Define_Tem_Internet([] { return true; });
}

void TstSobre::cleanup()
{
    Atualizacao::restauraPadroes();
    Define_Tem_Internet({});
    m_servidor.reset();
}

void TstSobre::prepara(ProgramaTeste &t)
{
    Q_UNUSED(t);
    Settings::setValue(QStringLiteral("update/server"), m_servidor->endereco(QStringLiteral("/orv/")));
    Settings::setValue(QStringLiteral("update/public_key"), QString::fromLatin1(m_chaves.publica.toBase64()));
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")] = {200, m_pacote, -1};
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, m_chaves.assina(m_pacote), -1};
}

void TstSobre::versoes_data()
{
    QTest::addColumn<QString>("nossa");
    QTest::addColumn<QString>("publicada");
    QTest::addColumn<bool>("maisAntiga");
    QTest::newRow("22 contra 3") << "1.0.22" << "1.0.3" << false;
    QTest::newRow("22 contra 100") << "1.0.22" << "1.0.100" << true;
    QTest::newRow("iguais") << "1.0.22" << "1.0.22" << false;
    QTest::newRow("parte do meio") << "1.0.22" << "1.1.0" << true;
    QTest::newRow("parte que falta vale 0") << "1.0" << "1.0.0" << false;
    QTest::newRow("zeros à esquerda") << "1.0.9" << "1.0.010" << true;
    QTest::newRow("número longo") << "1.0.9" << "1.0.123456789012345678901" << true;
    QTest::newRow("brancos nas pontas") << "1.0.1" << " 1.0.2 " << true;
    QTest::newRow("vazia") << "1.0.1" << "" << false;
    QTest::newRow("letras") << "1.0.1" << "1.0.2a" << false;
    QTest::newRow("parte vazia") << "1.0.1" << "2..0" << false;
    QTest::newRow("negativa") << "1.0.1" << "1.0.-2" << false;
}

void TstSobre::versoes()
{
    QFETCH(QString, nossa);
    QFETCH(QString, publicada);
    QFETCH(bool, maisAntiga);
    QCOMPARE(Atualizacao::Versao_Mais_Antiga(nossa, publicada), maisAntiga);
}

void TstSobre::novidades()
{
    const QStringList n = Atualizacao::Novidades();
    QCOMPARE(n.size(), 67);
    QCOMPARE(n.first(), QStringLiteral("ZAZADAVA ZERADARERE - "));
    QCOMPARE(n.last(), QStringLiteral("  - Permite atualizar versão em modo manual ou automático"));
    // one empty line after the first line and before each of five groups
    QStringList depoisDoVazio;
    for (int i = 0; i < n.size(); ++i)
        if (n.at(i).isEmpty())
            depoisDoVazio << n.value(i + 1);
    QCOMPARE(depoisDoVazio, (QStringList{QStringLiteral("» TELA PRINCIPAL / LOGIN DE ACESSO"),
                                         QStringLiteral("» BASES DE APOIO / PARÂMETROS DO SISTEMA"),
                                         QStringLiteral("» OPERAÇÕES / AVISOS PARA HOJE"),
                                         QStringLiteral("» IMPRESSÕES / SELECIONE A IMPRESSORA"),
                                         QStringLiteral("» EXPORTAÇÕES / DADOS PARA TV / MONITOR"),
                                         QStringLiteral("» SOBRE O SISTEMA")}));
    QCOMPARE(n.filter(QStringLiteral("» ")).size(), 25);
    QCOMPARE(n.count(QStringLiteral("    do Orv-Connector-532.")), 3);
}

void TstSobre::janela()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("MARIA");
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("1.0.77"); };
    Sobre w;
    w.carrega();
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral(" Sobre o Zazadava Zeradarere"));
    auto *lbl = w.findChild<QLabel *>(QStringLiteral("LblVersao"));
    QCOMPARE(lbl->text(), QStringLiteral("Orvalen - Lumedra®  1.0.%1 - Zazadava Zeradarere").arg(Revisao()));
    QVERIFY(w.findChild<QLabel *>(QStringLiteral("Label2"))->text().endsWith(QStringLiteral("2026")));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("CmdVeja"))->text(),
             QStringLiteral("Veja as novidades da versão 1.0.%1").arg(Revisao()));
    QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("CmdAtualize"))->text(),
             QStringLiteral("Atualize o OrvLumedra para a versão 1.0.77"));

    auto *lista = w.findChild<QListWidget *>(QStringLiteral("LstSobre"));
    auto *fechar = w.findChild<QPushButton *>(QStringLiteral("CmdFechar"));
    QCOMPARE(lista->count(), 67);
    for (int vez = 0; vez < 2; ++vez) {
        QVERIFY(lista->x() >= w.width()); // out of view
        QVERIFY(!fechar->isVisible());
        w.CmdVeja_Click();
        QCOMPARE(lista->x(), Sobre::kListaVisivel / 15);
        QVERIFY(fechar->isVisible());
        QVERIFY(fechar->geometry().intersects(lista->geometry()));
        w.CmdFechar_Click();
    }
    QVERIFY(lista->x() >= w.width());
    QCOMPARE(lista->count(), 67);
    QCOMPARE(lista->item(0)->text(), QStringLiteral("ZAZADAVA ZERADARERE - "));
}

// Receives the addresses that the about box asks the desktop to open.
class Navegador : public QObject {
    Q_OBJECT
public:
    QList<QUrl> abertos;
public slots:
    void abre(const QUrl &url) { abertos << url; }
};

void TstSobre::paginasESemInternet()
{
    ProgramaTeste t;
    prepara(t);
    Usuario = QStringLiteral("MARIA");
    Navegador navegador;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &navegador, "abre");
    Settings::setValue(QStringLiteral("about/video_page"), QStringLiteral("file:///etc/passwd"));
    Sobre w;
    w.carrega();

    w.CmdAcesse_Click();
    QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(Settings::text(QStringLiteral("about/info_page")))});
    QVERIFY(t.dialogos().asked.isEmpty());
    w.CmdAssista_Click(); // not a web address: refused with a message
    QCOMPARE(navegador.abertos.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível abrir o endereço:\rfile:///etc/passwd"));

    // Offline: the three buttons only explain, and nothing is fetched.
    Define_Tem_Internet([] { return false; });
    t.dialogos().asked.clear();
    w.CmdAcesse_Click();
    w.CmdAssista_Click();
    w.CmdAtualize_Click();
    QCOMPARE(t.dialogos().asked.size(), 3);
    for (const Msg::Request &r : t.dialogos().asked) {
        QCOMPARE(r.prompt, QStringLiteral("Não há Conexão com a Internet!\rExamine e tente novamente."));
        QCOMPARE(r.icon, Msg::Exclamation);
        QCOMPARE(r.title, QStringLiteral("Atenção MARIA"));
    }
    QCOMPARE(navegador.abertos.size(), 1);
    QVERIFY(m_servidor->pedidos.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TstSobre::versaoNaoMaisNova_data()
{
    QTest::addColumn<QString>("publicada");
    QTest::newRow("igual") << QStringLiteral("1.0.%1").arg(Revisao());
    QTest::newRow("mais antiga") << QStringLiteral("0.9.%1").arg(Revisao() + 5);
    QTest::newRow("nula") << QString();
}

void TstSobre::versaoNaoMaisNova()
{
    QFETCH(QString, publicada);
    ProgramaTeste t;
    prepara(t);
    Atualizacao::fonteVersaoSistema = [publicada] { return publicada; };
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Sua versão já está atualizada."));
    QCOMPARE(t.dialogos().last().icon, Msg::Information);
    QVERIFY(m_servidor->pedidos.isEmpty());
    QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("Atualiza.exe"))));
}

void TstSobre::baixaPerguntaEInicia()
{
    ProgramaTeste t;
    prepara(t);
    Usuario = QStringLiteral("JOSE");
    const QString exe = t.arquivo(QStringLiteral("Atualiza.exe"));

    // First click: downloaded, checked, kept; the question is declined.
    t.dialogos().answers = {Msg::AnsNo};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(m_servidor->pedidos, (QStringList{QStringLiteral("/orv/Atualiza.xxx"), QStringLiteral("/orv/Atualiza.xxx.sig")}));
    QCOMPARE(t.dialogos().asked.size(), 1);
    const Msg::Request pergunta = t.dialogos().last();
    QCOMPARE(pergunta.prompt, kPergunta);
    QCOMPARE(pergunta.buttons, Msg::YesNo);
    QCOMPARE(pergunta.icon, Msg::Question);
    QCOMPARE(pergunta.defaultButton, Msg::AnsYes);
    QCOMPARE(pergunta.title, QStringLiteral("Atenção JOSE"));
    QCOMPARE(le(exe), m_pacote);
    QVERIFY(QFile::permissions(exe) & QFile::ExeOwner);
    QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("Atualiza.xxx"))));
    QVERIFY(!QFile::exists(t.arquivo(QStringLiteral("Atualiza.xxx.sig"))));
    QVERIFY(m_iniciados.isEmpty());
    QCOMPARE(m_encerrou, 0);

    // Second click: the checked leftover goes straight to the question, and Yes starts it.
    m_servidor->pedidos.clear();
    t.dialogos().asked.clear();
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QVERIFY(m_servidor->pedidos.isEmpty());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, kPergunta);
    // what starts is a copy of the checked bytes in a folder of this user's alone
    QCOMPARE(m_iniciados.size(), 2);
    QVERIFY(m_iniciados[0] != exe);
    QCOMPARE(QFileInfo(m_iniciados[0]).fileName(), QStringLiteral("Atualiza.exe"));
    QCOMPARE(QFileInfo(m_iniciados[0]).path().section(u'/', 0, -2), ProgramFolder::path());
    QCOMPARE(le(m_iniciados[0]), m_pacote);
    QCOMPARE(QFileInfo(m_iniciados[0]).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(m_iniciados[0]).path()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(m_iniciados[1], ProgramFolder::path());
    QCOMPARE(m_encerrou, 1);
    // the next start-up removes the copy with the updater
    Atualizacao::Remove_Atualizador();
    QVERIFY(!QFileInfo::exists(m_iniciados[0]));
    QVERIFY(!QFileInfo::exists(exe));

    // An updater that cannot be started is reported, and the program goes on.
    Atualizacao::iniciaAtualizador = [](const QString &, const QString &) { return false; };
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível iniciar o atualizador.\rExamine e tente novamente."));
    QCOMPARE(m_encerrou, 1);
}

void TstSobre::sobraSemAssinaturaBaixaDeNovo()
{
    ProgramaTeste t;
    prepara(t);
    const QString exe = t.arquivo(QStringLiteral("Atualiza.exe"));
    const QByteArray estranho = QByteArrayLiteral("#!/bin/sh\necho velho\n");
    // a leftover without a signature, then one whose signature is of other bytes
    for (const QByteArray &sig : {QByteArray(), m_chaves.assina(QByteArrayLiteral("outro"))}) {
        grava(exe, estranho);
        if (!sig.isEmpty())
            grava(exe + QStringLiteral(".sig"), sig);
        m_servidor->pedidos.clear();
        t.dialogos().answers = {Msg::AnsYes};
        Atualizacao::Atualiza_Versao();
        QCOMPARE(m_servidor->pedidos.size(), 2);
        QCOMPARE(le(exe), m_pacote);
        QCOMPARE(t.dialogos().last().prompt, kPergunta);
        QFile::remove(exe);
        QFile::remove(exe + QStringLiteral(".sig"));
    }
    QCOMPARE(m_encerrou, 2);
}

void TstSobre::assinaturaRecusada_data()
{
    QTest::addColumn<QByteArray>("assinatura");
    Chaves outra;
    QTest::newRow("outra chave") << outra.assina(m_pacote);
    QTest::newRow("outro conteúdo") << m_chaves.assina(m_pacote + "x");
    QTest::newRow("curta") << m_chaves.assina(m_pacote).left(40);
    QTest::newRow("vazia") << QByteArray();
}

void TstSobre::assinaturaRecusada()
{
    QFETCH(QByteArray, assinatura);
    ProgramaTeste t;
    prepara(t);
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, assinatura, -1};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("A atualização recebida não tem uma assinatura válida e foi descartada.\r"
                            "Por segurança, ela não será instalada."));
    QCOMPARE(t.dialogos().last().icon, Msg::Exclamation);
    const QStringList sobras = QDir(t.pasta()).entryList({QStringLiteral("Atualiza*")}, QDir::Files);
    QVERIFY2(sobras.isEmpty(), qPrintable(sobras.join(u',')));
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::downloadFalho_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("declarado");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("pacote ausente") << "/orv/Atualiza.xxx" << 404 << qint64(-1)
                                    << "O servidor de atualização respondeu 404.";
    QTest::newRow("assinatura ausente") << "/orv/Atualiza.xxx.sig" << 404 << qint64(-1)
                                        << "O servidor de atualização respondeu 404.";
    QTest::newRow("erro do servidor") << "/orv/Atualiza.xxx" << 500 << qint64(-1)
                                      << "O servidor de atualização respondeu 500.";
    QTest::newRow("incompleto") << "/orv/Atualiza.xxx" << 200 << qint64(5000) << "O download";
    QTest::newRow("servidor parado") << "" << 0 << qint64(-1) << "O servidor de atualização não foi alcançado.";
}

void TstSobre::downloadFalho()
{
    QFETCH(QString, caminho);
    QFETCH(int, status);
    QFETCH(qint64, declarado);
    QFETCH(QString, motivo);
    ProgramaTeste t;
    prepara(t);
    if (caminho.isEmpty()) {
        const QString endereco = m_servidor->endereco(QStringLiteral("/orv"));
        m_servidor.reset(); // nobody listens there any more
        Settings::setValue(QStringLiteral("update/server"), endereco);
    } else {
        auto &r = m_servidor->rotas[caminho];
        r.status = status;
        r.tamanhoDeclarado = declarado;
    }
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    const Msg::Request aviso = t.dialogos().last();
    QVERIFY2(aviso.prompt.startsWith(QStringLiteral("Não foi possível baixar a atualização.\r")), qPrintable(aviso.prompt));
    QVERIFY(aviso.prompt.endsWith(QStringLiteral("\rExamine e tente novamente.")));
    if (!motivo.isEmpty())
        QVERIFY2(aviso.prompt.contains(motivo), qPrintable(aviso.prompt));
    QCOMPARE(aviso.icon, Msg::Exclamation);
    QVERIFY(QDir(t.pasta()).entryList({QStringLiteral("Atualiza*")}, QDir::Files).isEmpty());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::configuracaoInvalida_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("inicio");
    QTest::newRow("sem chave pública") << "update/public_key" << ""
                                       << "A chave de verificação das atualizações está ausente ou inválida.";
    QTest::newRow("chave curta") << "update/public_key" << "AAAA"
                                 << "A chave de verificação das atualizações está ausente ou inválida.";
    QTest::newRow("endereço http") << "update/server" << "http://atualizacao.orvalen.com.br/orvlumedra"
                                   << "O endereço do servidor de atualização é inválido.";
    QTest::newRow("endereço de arquivo") << "update/server" << "file:///tmp"
                                         << "O endereço do servidor de atualização é inválido.";
    QTest::newRow("endereço sem host") << "update/server" << "https://"
                                       << "O endereço do servidor de atualização é inválido.";
}

void TstSobre::configuracaoInvalida()
{
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QFETCH(QString, inicio);
    ProgramaTeste t;
    prepara(t);
    Settings::setValue(chave, valor);
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QVERIFY2(t.dialogos().last().prompt.startsWith(inicio + QChar(13)), qPrintable(t.dialogos().last().prompt));
    QVERIFY(m_servidor->pedidos.isEmpty());
}

void TstSobre::iniciaOAtualizador()
{
    // The real start: the downloaded script runs, detached, in the program folder.
    ProgramaTeste t;
    const QByteArray script = QByteArrayLiteral("#!/bin/sh\necho pronto > atualizou.txt\n");
    prepara(t);
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")] = {200, script, -1};
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, m_chaves.assina(script), -1};
    Atualizacao::restauraPadroes();
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("9.0.0"); };
    Atualizacao::encerraPrograma = [this] { ++m_encerrou; };
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(m_encerrou, 1);
    QTRY_VERIFY_WITH_TIMEOUT(le(t.arquivo(QStringLiteral("atualizou.txt"))) == "pronto\n", 10000);
}

void TstSobre::trocadoDepoisDaConferencia()
{
    // The updater in the program folder is swapped right after its check: the bytes that start
    // are still the checked ones.
    ProgramaTeste t;
    prepara(t);
    const QString exe = t.arquivo(QStringLiteral("Atualiza.exe"));
    QByteArray iniciado;
    Atualizacao::iniciaAtualizador = [&](const QString &programa, const QString &) {
        grava(exe, QByteArrayLiteral("#!/bin/sh\necho trocado\n"));
        iniciado = le(programa);
        return true;
    };
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(m_encerrou, 1);
    QCOMPARE(iniciado, m_pacote);
}

void TstSobre::outraInstanciaNaoEstraga()
{
    // Another instance of the program starts, and its treasurer asks for the update too, while
    // this one downloads and again while this one asks its question: its start-up leaves the
    // update whole, its update is told that this one is under way, and the checked bytes start.
    ProgramaTeste t;
    prepara(t);
    const QString exe = t.arquivo(QStringLiteral("Atualiza.exe"));
    int vezes = 0;
    bool naOutra = false;
    auto outraInstancia = [&] {
        if (naOutra)
            return;
        const QScopedValueRollback<bool> volta(naOutra, true);
        Atualizacao::Remove_Atualizador();
        Atualizacao::Atualiza_Versao();
        ++vezes;
    };
    m_servidor->aoPedir = [&](const QString &caminho) {
        if (caminho.endsWith(QStringLiteral(".sig"))) // the package is in
            outraInstancia();
    };
    t.dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.prompt == kPergunta) {
            outraInstancia();
            QCOMPARE(le(exe), m_pacote);
            QVERIFY(QFile::exists(exe + QStringLiteral(".sig")));
        }
    };
    Atualizacao::Atualiza_Versao();
    QCOMPARE(vezes, 2);
    const QString outra = QStringLiteral("Já há uma atualização em andamento em outra janela do OrvLumedra.\rAguarde o fim dela.");
    QStringList perguntas;
    for (const Msg::Request &r : t.dialogos().asked)
        perguntas << r.prompt;
    QCOMPARE(perguntas, (QStringList{outra, kPergunta, outra}));
    QCOMPARE(m_iniciados.size(), 2);
    QCOMPARE(le(m_iniciados[0]), m_pacote);
    QCOMPARE(m_encerrou, 1);

    // Once this update is over, the next start-up removes what it left.
    Atualizacao::Remove_Atualizador();
    const QStringList sobras = QDir(t.pasta()).entryList({QStringLiteral("*Atualiza*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QVERIFY2(sobras.isEmpty(), qPrintable(sobras.join(u',')));
}

void TstSobre::grandeDemais()
{
    // A package past the limit of the settings is refused without being kept.
    ProgramaTeste t;
    prepara(t);
    Settings::setValue(QStringLiteral("update/max_mb"), 1);
    const QByteArray grande(1024 * 1024 + 1, 'x');
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")] = {200, grande, -1};
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, m_chaves.assina(grande), -1};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Não foi possível baixar a atualização.\rA atualização passa do tamanho máximo de 1 MB "
                            "(item update/max_mb do arquivo OrvLumedra.conf).\rExamine e tente novamente."));
    QVERIFY(QDir(t.pasta()).entryList({QStringLiteral("Atualiza*")}, QDir::Files).isEmpty());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::discoCheio()
{
    // A download that the disk cannot hold says why, and leaves nothing behind.
    ProgramaTeste t;
    TmpFs fs(QStringLiteral("size=1m,mode=0755"));
    if (!fs.ok())
        QSKIP("no tmpfs can be mounted here");
    for (const QString &nome : QDir(t.pasta()).entryList(QDir::Files))
        QVERIFY(QFile::copy(QDir(t.pasta()).filePath(nome), fs.file(nome)));
    ProgramFolder::setPath(fs.path());
    prepara(t);
    fs.fill();
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível baixar a atualização.\rNão foi possível gravar o arquivo "
                                                        "%1: disco cheio.\rExamine e tente novamente.")
                                             .arg(fs.file(QStringLiteral("Atualiza.xxx"))));
    QVERIFY(QDir(fs.path()).entryList({QStringLiteral("*Atualiza*")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(m_iniciados.isEmpty());
    ProgramFolder::setPath(t.pasta());
}

QTEST_MAIN(TstSobre)
#include "tst_sobre.moc"
