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
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtTest>

#include <sodium.h>

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A tiny HTTPS server (HTTP/1.1 over TLS, with the test certificate of 127.0.0.1 that the
// tests trust): fixed answers by path, one request per connection, and the ways a hostile or
// failing server answers (a slow drip, a body cut short, odd headers).
class ServidorHttp : public QObject {
public:
    // Chooses how the body's end is signalled: Declarado sends a Content-Length, SemTamanho sends
    // no length at all so the client learns the end only when the connection closes, and EmPartes
    // wraps the whole body in one chunk followed by the closing zero-size chunk.
    enum Tamanho { Declarado, SemTamanho, EmPartes };
    // One canned answer for one path. The constructor takes status, body and declared size in that
    // order, which is what the brace form {200, m_pacote, -1} used by the tests fills. The other
    // fields keep their defaults until a test changes them on the stored entry.
    struct Resposta {
        Resposta(int s = 200, const QByteArray &c = {}, qint64 t = -1) : status(s), corpo(c), tamanhoDeclarado(t) {}
        int status;
        QByteArray corpo;
        qint64 tamanhoDeclarado; // Content-Length to announce; -1 for the body's size
        QByteArray cabecalhos;        // more header lines, each ending in CRLF
        Tamanho tamanho = Declarado;  // or no length at all, or chunked
        qint64 corte = -1;            // the connection closes after this many bytes of the body
        int gotejaMs = 0;             // one byte of the body every so many ms
    };
    // Keyed by the exact path of the request line, leading slash included. A path that is not here
    // gets a 404 with the body "nada".
    QHash<QString, Resposta> rotas;
    // Every requested path in arrival order. It is recorded once the header block is complete and
    // before any routing, so an empty list proves that nothing reached the server.
    QStringList pedidos;
    std::function<void(const QString &caminho)> aoPedir; // runs before the answer

    // Loads the fixture certificate and its EC private key. It listens on localhost with port 0,
    // so the system picks a free port, and endereco later reads that port back. Because init
    // builds a new server for each test, every test gets its own port and its own request log.
    ServidorHttp()
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(certificado());
        QFile chave(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/https-teste.key"));
        chave.open(QIODevice::ReadOnly);
        tls.setPrivateKey(QSslKey(chave.readAll(), QSsl::Ec));
        // The server asks no certificate of the client; only the client checks the server, through
        // the CA added in initTestCase.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_servidor.setSslConfiguration(tls);
        m_servidor.listen(QHostAddress::LocalHost, 0);
        // Takes every waiting connection at once. Each socket is served by atende whenever bytes
        // arrive, and it deletes itself after it disconnects, which also frees the drip timer
        // parented to it.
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
    // Static so that initTestCase can trust the certificate before any server exists.
    static QSslCertificate certificado()
    {
        QFile f(QStringLiteral(ORV_SOURCE_DIR "/tests/fixtures/https-teste.crt"));
        f.open(QIODevice::ReadOnly);
        return QSslCertificate(f.readAll());
    }

private:
    // Accumulates bytes per socket until the blank line that ends the headers has arrived, then
    // answers exactly once. It never reads a request body, and every answer closes the connection.
    void atende(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        // A request can arrive in several reads; until the CRLF CRLF terminator is in, the bytes
        // wait in m_buffers.
        if (!buf.contains("\r\n\r\n"))
            return;
        // The request line is "METHOD PATH VERSION", so the second space-separated word is the
        // path. A line with fewer than two words yields an empty path, which then falls through to
        // the 404 answer.
        const QList<QByteArray> linha = buf.left(buf.indexOf("\r\n")).split(' ');
        const QString caminho = linha.size() > 1 ? QString::fromLatin1(linha.at(1)) : QString();
        pedidos << caminho;
        m_buffers.remove(s);
        // Runs before the route is looked up and before anything is written, so the hook can do
        // work, or change rotas, while the client is still waiting for its answer.
        if (aoPedir)
            aoPedir(caminho);
        // The route is copied at this moment, so later changes to rotas do not affect an answer
        // that is already being sent.
        const Resposta r = rotas.value(caminho, Resposta{404, QByteArrayLiteral("nada"), -1});
        // The reason phrase is a fixed "X". The extra header lines are spliced in right after
        // Content-Type; because each one ends in CRLF, the headers that follow stay well formed.
        QByteArray cabecalho = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: application/octet-stream\r\n"
            + r.cabecalhos;
        QByteArray corpo = r.corpo;
        if (r.tamanho == EmPartes) {
            cabecalho += "Transfer-Encoding: chunked\r\n";
            // The chunk size is written in hex. For the 27-byte m_pacote this gives "1b\r\n" +
            // body + "\r\n0\r\n\r\n".
            corpo = QByteArray::number(r.corpo.size(), 16) + "\r\n" + r.corpo + "\r\n0\r\n\r\n";
        } else if (r.tamanho == Declarado) {
            // Announces tamanhoDeclarado when it is not negative, and the real size otherwise. In
            // downloadFalho's "incompleto" row, 5000 is announced for a 27-byte body, so the
            // client sees the connection close early.
            cabecalho += "Content-Length: " + QByteArray::number(r.tamanhoDeclarado >= 0 ? r.tamanhoDeclarado : r.corpo.size())
                + "\r\n";
        }
        // The cut applies after the chunk framing. With EmPartes and corte 12, the 4-byte "1b\r\n"
        // header is followed by only 8 bytes of the package, and the zero-size chunk never comes.
        if (r.corte >= 0)
            corpo.truncate(r.corte);
        // Every answer is "Connection: close", so each connection carries one request; the empty
        // line ends the header block.
        s->write(cabecalho + "Connection: close\r\n\r\n");
        // Without a drip, the whole body is queued at once. disconnectFromHost waits until pending
        // data has been written before it closes.
        if (r.gotejaMs <= 0) {
            s->write(corpo);
            s->disconnectFromHost();
            return;
        }
        // The timer is a child of the socket and the connection uses the socket as context, so the
        // drip stops if the socket goes away.
        auto *gota = new QTimer(s);
        // The mutable lambda keeps its own byte counter and sends one byte per tick. At 100 ms,
        // the 27-byte package takes about 2.7 s, which is long enough for the cancel and deadline
        // tests to act mid-download.
        connect(gota, &QTimer::timeout, s, [s, gota, corpo, enviados = qsizetype(0)]() mutable {
            if (enviados < corpo.size())
                s->write(corpo.mid(enviados++, 1));
            // Checked after the write, so the connection closes on the same tick as the last byte.
            // An empty body closes on the first tick without writing anything.
            if (enviados == corpo.size()) {
                gota->stop();
                s->disconnectFromHost();
            }
        });
        gota->start(r.gotejaMs);
    }

    QSslServer m_servidor;
    // Bytes of requests whose header block has not yet ended, per socket; an entry is removed once
    // its request is answered.
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A fresh random libsodium signing key pair, made at construction. prepara publishes publica in
// base64 as the update key, and assina produces the detached signature that the server serves as
// the ".sig" file.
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
        // A detached signature always has crypto_sign_BYTES bytes, so no length output is
        // requested.
        QByteArray sig(crypto_sign_BYTES, 0);
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(dados.constData()),
                             static_cast<unsigned long long>(dados.size()),
                             reinterpret_cast<const unsigned char *>(secreta.constData()));
        return sig;
    }
};

// Returns an empty array when the file cannot be opened. A missing file therefore compares unequal
// to any non-empty content, and le on an empty path simply reads nothing.
QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed open is recorded as a test failure by QVERIFY, which returns from this helper only; the
// calling test goes on.
void grava(const QString &arquivo, const QByteArray &dados)
{
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// The confirmation that the update asks before it closes the program. Tests compare a prompt with
// it to tell the question apart from the error messages.
const QString kPergunta = QStringLiteral("O sistema será fechado para atualização. OK ?");

} // namespace

// QTest runs these slots in declaration order, with init before each one and cleanup after it.
// Each _data slot feeds rows to the slot of the same name, and that slot runs once per row.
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
    void respostaHostil_data();
    void respostaHostil();
    void prazoEAndamento();
    void desistenciaEPrazo_data();
    void desistenciaEPrazo();
    void janelaDesiste_data();
    void janelaDesiste();
    void sobraQueNaoSai_data();
    void sobraQueNaoSai();
    void pastaQueNaoMuda_data();
    void pastaQueNaoMuda();
    void sobraQueNaoSeLe_data();
    void sobraQueNaoSeLe();
    void inicioComACausa_data();
    void inicioComACausa();
    void inicioRemoveSobras();

private:
    // A program folder whose settings name the local server and the test key; the published
    // version is newer than ours.
    void prepara(ProgramaTeste &t);
    // The program folder moved onto a file system of its own, mounted with the given options.
    bool mudaPara(ProgramaTeste &t, TmpFs &fs);
    // Every name of the program folder that has "Atualiza" in it, hidden ones included.
    QStringList sobras(const QString &pasta) const;

    // Replaced for every test by init and dropped by cleanup. downloadFalho drops it early so that
    // nothing listens on the configured port.
    std::unique_ptr<ServidorHttp> m_servidor;
    // One key pair for the whole test object. Signatures made in the _data slots and in the tests
    // therefore all match the public key that prepara writes.
    Chaves m_chaves;
    // Filled by the replaced iniciaAtualizador with two entries per start: the program that would
    // start, then the folder it was given.
    QStringList m_iniciados;
    // Counts how often the update asked to close the program; a nonzero count means a start was
    // taken as successful.
    int m_encerrou = 0;
    // A 27-byte shell script, so that iniciaOAtualizador can really run what it downloads.
    const QByteArray m_pacote = QByteArrayLiteral("#!/bin/sh\necho atualizador\n");
};

void TstSobre::initTestCase()
{
    // the client side trusts the test server's certificate
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    // Sockets created afterwards copy the default configuration, so every download made during the
    // tests trusts the local server.
    c.addCaCertificate(ServidorHttp::certificado());
    QSslConfiguration::setDefaultConfiguration(c);
}

void TstSobre::init()
{
    // Each test gets a clean server with empty routes and an empty request log.
    m_servidor = std::make_unique<ServidorHttp>();
    m_iniciados.clear();
    m_encerrou = 0;
    // Records the start instead of launching a process. Returning 0 means started; a nonzero value
    // is an errno whose text the update reports, as the EIO case shows.
    Atualizacao::iniciaAtualizador = [this](const QString &programa, const QString &pasta) {
        m_iniciados << programa << pasta;
        return 0;
    };
    // Counts the request to close instead of ending the test process.
    Atualizacao::encerraPrograma = [this] { ++m_encerrou; };
    // Always one revision above ours. If Revisao() were 76, the published version would be
    // "1.0.77", so the update goes ahead.
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("1.0.%1").arg(Revisao() + 1); };
    // Forces "online", so that only paginasESemInternet ever sees the offline path.
    Define_Tem_Internet([] { return true; });
}

void TstSobre::cleanup()
{
    // Puts back the real start, close and version source that init and some tests replace.
    Atualizacao::restauraPadroes();
    Define_Tem_Internet({});
    // Destroying the server also drops its sockets and drip timers before the next test.
    m_servidor.reset();
}

void TstSobre::prepara(ProgramaTeste &t)
{
    Q_UNUSED(t);
    // The address ends in "/orv/", so the update asks for "/orv/Atualiza.xxx" and
    // "/orv/Atualiza.xxx.sig", the two routes set below.
    Settings::setValue(QStringLiteral("update/server"), m_servidor->endereco(QStringLiteral("/orv/")));
    Settings::setValue(QStringLiteral("update/public_key"), QString::fromLatin1(m_chaves.publica.toBase64()));
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")] = {200, m_pacote, -1};
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, m_chaves.assina(m_pacote), -1};
}

// Returns false when the tmpfs could not be mounted, so the caller can skip. It copies only the
// plain files of the test folder, switches ProgramFolder to the mount, and only then calls
// prepara, so the settings are written with the moved folder in place. Callers set the folder back
// to t.pasta() at their end.
bool TstSobre::mudaPara(ProgramaTeste &t, TmpFs &fs)
{
    if (!fs.ok())
        return false;
    for (const QString &nome : QDir(t.pasta()).entryList(QDir::Files))
        if (!QFile::copy(QDir(t.pasta()).filePath(nome), fs.file(nome)))
            return false;
    ProgramFolder::setPath(fs.path());
    prepara(t);
    return true;
}

QStringList TstSobre::sobras(const QString &pasta) const
{
    // Sorted by name, and including hidden entries, folders and links, so
    // ".Atualiza.orvtmp-trava", a symlink or a folder with such a name all count. An empty list
    // means that the update left nothing behind.
    return QDir(pasta).entryList({QStringLiteral("*Atualiza*")}, QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

// Each row gives our version, the published one, and whether ours counts as older. Parts compare
// as numbers (22 is above 3 but below 100), a missing part counts as 0, leading zeros and
// surrounding blanks are ignored, and a malformed published version is never newer.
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
    // Twenty-one digits, beyond 64 bits, still compare as larger than 9.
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

// Checks the shape of the news list: the number of lines, the first and last lines, where the
// blank lines fall, and how often some markers appear.
void TstSobre::novidades()
{
    const QStringList n = Atualizacao::Novidades();
    QCOMPARE(n.size(), 67);
    QCOMPARE(n.first(), QStringLiteral("ZAZADAVA ZERADARERE - "));
    QCOMPARE(n.last(), QStringLiteral("  - Permite atualizar versão em modo manual ou automático"));
    // one empty line after the first line and before each of five groups
    QStringList depoisDoVazio;
    // Collects the line after each empty one; value(i + 1) yields an empty string if the last line
    // were blank.
    for (int i = 0; i < n.size(); ++i)
        if (n.at(i).isEmpty())
            depoisDoVazio << n.value(i + 1);
    QCOMPARE(depoisDoVazio, (QStringList{QStringLiteral("» TELA PRINCIPAL / LOGIN DE ACESSO"),
                                         QStringLiteral("» BASES DE APOIO / PARÂMETROS DO SISTEMA"),
                                         QStringLiteral("» OPERAÇÕES / AVISOS PARA HOJE"),
                                         QStringLiteral("» IMPRESSÕES / SELECIONE A IMPRESSORA"),
                                         QStringLiteral("» EXPORTAÇÕES / DADOS PARA TV / MONITOR"),
                                         QStringLiteral("» SOBRE O SISTEMA")}));
    // filter matches on a substring, so this counts every line that contains "» ", section
    // headings included.
    QCOMPARE(n.filter(QStringLiteral("» ")).size(), 25);
    // count needs an exact match of the whole line.
    QCOMPARE(n.count(QStringLiteral("    do Orv-Connector-532.")), 3);
}

void TstSobre::janela()
{
    ProgramaTeste t;
    Usuario = QStringLiteral("MARIA");
    // Fixes the published version, so the update button names 1.0.77 while CmdVeja names our own
    // revision.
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
    // Two rounds, to show that closing the list restores the starting layout and that a second
    // opening behaves like the first.
    for (int vez = 0; vez < 2; ++vez) {
        QVERIFY(lista->x() >= w.width()); // out of view
        QVERIFY(!fechar->isVisible());
        w.CmdVeja_Click();
        QCOMPARE(lista->x(), Sobre::kListaVisivel / 15);
        QVERIFY(fechar->isVisible());
        // The close button is drawn over the opened list.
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
    // A slot, because setUrlHandler calls it by name.
    void abre(const QUrl &url) { abertos << url; }
};

void TstSobre::paginasESemInternet()
{
    ProgramaTeste t;
    prepara(t);
    Usuario = QStringLiteral("MARIA");
    Navegador navegador;
    // Every https address that the box opens lands in navegador instead of a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &navegador, "abre");
    // A file: address in the video page setting; the box must refuse it and explain why in a
    // message.
    Settings::setValue(QStringLiteral("about/video_page"), QStringLiteral("file:///etc/passwd"));
    Sobre w;
    w.carrega();

    w.CmdAcesse_Click();
    // The info page is opened as it stands in the settings, with no dialog.
    QCOMPARE(navegador.abertos, QList<QUrl>{QUrl(Settings::text(QStringLiteral("about/info_page")))});
    QVERIFY(t.dialogos().asked.isEmpty());
    w.CmdAssista_Click(); // not a web address: refused with a message
    QCOMPARE(navegador.abertos.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível abrir o endereço:\rfile:///etc/passwd"));

    // Offline: the three buttons only explain, and nothing is fetched.
    Define_Tem_Internet([] { return false; });
    // Only the offline messages are counted from here on.
    t.dialogos().asked.clear();
    w.CmdAcesse_Click();
    w.CmdAssista_Click();
    w.CmdAtualize_Click();
    // One identical exclamation per button, addressed to the current user.
    QCOMPARE(t.dialogos().asked.size(), 3);
    for (const Msg::Request &r : t.dialogos().asked) {
        QCOMPARE(r.prompt, QStringLiteral("Não há Conexão com a Internet!\rExamine e tente novamente."));
        QCOMPARE(r.icon, Msg::Exclamation);
        QCOMPARE(r.title, QStringLiteral("Atenção MARIA"));
    }
    QCOMPARE(navegador.abertos.size(), 1);
    // Offline, even the update button sends no request.
    QVERIFY(m_servidor->pedidos.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void TstSobre::versaoNaoMaisNova_data()
{
    QTest::addColumn<QString>("publicada");
    // The "mais antiga" row has a higher revision but a lower middle part, so the earlier parts
    // decide.
    QTest::newRow("igual") << QStringLiteral("1.0.%1").arg(Revisao());
    QTest::newRow("mais antiga") << QStringLiteral("0.9.%1").arg(Revisao() + 5);
    QTest::newRow("nula") << QString();
}

// A published version that is equal, older or null ends in the "already up to date" notice, with
// no request and no file written.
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
    // The package is fetched before its signature.
    QCOMPARE(m_servidor->pedidos, (QStringList{QStringLiteral("/orv/Atualiza.xxx"), QStringLiteral("/orv/Atualiza.xxx.sig")}));
    QCOMPARE(t.dialogos().asked.size(), 1);
    const Msg::Request pergunta = t.dialogos().last();
    QCOMPARE(pergunta.prompt, kPergunta);
    QCOMPARE(pergunta.buttons, Msg::YesNo);
    QCOMPARE(pergunta.icon, Msg::Question);
    QCOMPARE(pergunta.defaultButton, Msg::AnsYes);
    QCOMPARE(pergunta.title, QStringLiteral("Atenção JOSE"));
    // The downloaded package is kept as Atualiza.exe, marked executable for its owner, while the
    // download names are gone.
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
    // The kept package and its signature are checked again and reused, so nothing is fetched.
    Atualizacao::Atualiza_Versao();
    QVERIFY(m_servidor->pedidos.isEmpty());
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, kPergunta);
    // what starts is a copy of the checked bytes in a folder of this user's alone
    QCOMPARE(m_iniciados.size(), 2);
    QVERIFY(m_iniciados[0] != exe);
    QCOMPARE(QFileInfo(m_iniciados[0]).fileName(), QStringLiteral("Atualiza.exe"));
    // section(u'/', 0, -2) drops the last part of the copy's folder. For "/p/x/Atualiza.exe" the
    // folder is "/p/x", which yields "/p", so the copy lives one folder below the program folder.
    QCOMPARE(QFileInfo(m_iniciados[0]).path().section(u'/', 0, -2), ProgramFolder::path());
    QCOMPARE(le(m_iniciados[0]), m_pacote);
    // 0x0077 masks the group and other bits of QFileDevice permissions, so neither the copy nor
    // its folder is open to anyone but the owner.
    QCOMPARE(QFileInfo(m_iniciados[0]).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(QFileInfo(m_iniciados[0]).path()).permissions() & 0x0077, QFileDevice::Permissions());
    QCOMPARE(m_iniciados[1], ProgramFolder::path());
    QCOMPARE(m_encerrou, 1);
    // the next start-up removes the copy with the updater
    Atualizacao::Remove_Atualizador();
    QVERIFY(!QFileInfo::exists(m_iniciados[0]));
    QVERIFY(!QFileInfo::exists(exe));

    // An updater that cannot be started is reported with the system's cause, and the program
    // goes on.
    Atualizacao::iniciaAtualizador = [](const QString &, const QString &) { return EIO; };
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível iniciar o atualizador.\r%1: erro de leitura ou "
                                                        "gravação no disco.\rExamine e tente novamente.")
                                             .arg(exe));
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
    // One Yes answer per round, so the program was closed twice.
    QCOMPARE(m_encerrou, 2);
}

void TstSobre::assinaturaRecusada_data()
{
    QTest::addColumn<QByteArray>("assinatura");
    // A second, unrelated key pair, made only for this row.
    Chaves outra;
    QTest::newRow("outra chave") << outra.assina(m_pacote);
    QTest::newRow("outro conteúdo") << m_chaves.assina(m_pacote + "x");
    // 40 bytes and 65 bytes are both wrong sizes for an Ed25519 signature, just as the empty row
    // is.
    QTest::newRow("curta") << m_chaves.assina(m_pacote).left(40);
    QTest::newRow("longa") << m_chaves.assina(m_pacote) + "x";
    QTest::newRow("vazia") << QByteArray();
}

// Every bad signature gives the same refusal and leaves no file with "Atualiza" in its name.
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
    QCOMPARE(sobras(t.pasta()), QStringList());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::downloadFalho_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("declarado");
    QTest::addColumn<QString>("motivo");
    // Each row changes one route's status or declared size; an empty path means that the server is
    // stopped instead.
    QTest::newRow("pacote ausente") << "/orv/Atualiza.xxx" << 404 << qint64(-1)
                                    << "O servidor de atualização respondeu 404.";
    QTest::newRow("assinatura ausente") << "/orv/Atualiza.xxx.sig" << 404 << qint64(-1)
                                        << "O servidor de atualização respondeu 404.";
    QTest::newRow("erro do servidor") << "/orv/Atualiza.xxx" << 500 << qint64(-1)
                                      << "O servidor de atualização respondeu 500.";
    // 5000 bytes are announced for a 27-byte body, so the connection closes short.
    QTest::newRow("incompleto") << "/orv/Atualiza.xxx" << 200 << qint64(5000) << "O download chegou incompleto.";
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
        // The address is taken before the server goes, so it names the port that was just freed.
        const QString endereco = m_servidor->endereco(QStringLiteral("/orv"));
        m_servidor.reset(); // nobody listens there any more
        Settings::setValue(QStringLiteral("update/server"), endereco);
    } else {
        // operator[] returns the existing route, so only its status and declared size change while
        // its body stays.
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
    QCOMPARE(sobras(t.pasta()), QStringList());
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
    // QChar(13) is the carriage return that separates the lines of these messages, so the first
    // line must be exactly the expected one.
    QVERIFY2(t.dialogos().last().prompt.startsWith(inicio + QChar(13)), qPrintable(t.dialogos().last().prompt));
    // A bad key or address is caught before any request is made.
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
    // Brings back the real start. The version source and the close hook are then replaced again,
    // so the test process is not closed.
    Atualizacao::restauraPadroes();
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("9.0.0"); };
    Atualizacao::encerraPrograma = [this] { ++m_encerrou; };
    t.dialogos().answers = {Msg::AnsYes};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(m_encerrou, 1);
    // The script writes its file into its working folder. Because it runs detached, the test waits
    // up to 10 s for the file to appear.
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
    // Overwrites the program folder's updater before reading what would start. That the read still
    // gives m_pacote shows that the start uses the private copy.
    Atualizacao::iniciaAtualizador = [&](const QString &programa, const QString &) {
        grava(exe, QByteArrayLiteral("#!/bin/sh\necho trocado\n"));
        iniciado = le(programa);
        return 0;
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
    // The naOutra guard stops the nested update from triggering itself again, and the rollback
    // clears the guard however the lambda returns. Each call runs a whole start-up and then a
    // click of the other instance.
    auto outraInstancia = [&] {
        if (naOutra)
            return;
        const QScopedValueRollback<bool> volta(naOutra, true);
        Atualizacao::Remove_Atualizador();
        Atualizacao::Atualiza_Versao();
        ++vezes;
    };
    // The signature is asked for only after the package, so this runs once the package is in, in
    // the middle of this instance's download.
    m_servidor->aoPedir = [&](const QString &caminho) {
        if (caminho.endsWith(QStringLiteral(".sig"))) // the package is in
            outraInstancia();
    };
    t.dialogos().onAsk = [&](const Msg::Request &r) {
        if (r.prompt == kPergunta) {
            outraInstancia();
            // The other instance's start-up cleanup must have left the checked updater and its
            // signature in place.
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
    // The first notice comes from the other instance during this download, the question is this
    // instance's own, and the second notice comes from the other instance while the question is
    // up.
    QCOMPARE(perguntas, (QStringList{outra, kPergunta, outra}));
    QCOMPARE(m_iniciados.size(), 2);
    QCOMPARE(le(m_iniciados[0]), m_pacote);
    QCOMPARE(m_encerrou, 1);

    // Once this update is over, the next start-up removes what it left.
    Atualizacao::Remove_Atualizador();
    QCOMPARE(sobras(t.pasta()), QStringList());
}

void TstSobre::grandeDemais()
{
    // A package past the limit of the settings is refused without being kept.
    ProgramaTeste t;
    prepara(t);
    // 1 MB is 1048576 bytes, and the body below is one byte more.
    Settings::setValue(QStringLiteral("update/max_mb"), 1);
    const QByteArray grande(1024 * 1024 + 1, 'x');
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")] = {200, grande, -1};
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")] = {200, m_chaves.assina(grande), -1};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Não foi possível baixar a atualização.\rA atualização passa do tamanho máximo de 1 MB "
                            "(item update/max_mb do arquivo OrvLumedra.conf).\rExamine e tente novamente."));
    QCOMPARE(sobras(t.pasta()), QStringList());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::discoCheio()
{
    // A download that the disk cannot hold says why, and leaves nothing behind.
    ProgramaTeste t;
    // A 1 MB tmpfs, filled after the setup, so that writing the download fails for lack of space.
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
                                             .arg(fs.file(QStringLiteral("Atualiza.exe"))));
    // Only files count here, hidden ones included.
    QVERIFY(QDir(fs.path()).entryList({QStringLiteral("*Atualiza*")}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(m_iniciados.isEmpty());
    // Reached only if every check above passed.
    ProgramFolder::setPath(t.pasta());
}

void TstSobre::respostaHostil_data()
{
    QTest::addColumn<QString>("caso");
    // Each row names a case; the rows with a cause must fail with that cause, while the rest must
    // reach the question.
    QTest::addColumn<QString>("motivo"); // empty: the update goes on to the question
    QTest::newRow("redirecionada para http") << "http" << "O servidor de atualização redirecionou para um endereço inseguro.";
    QTest::newRow("redirecionada para file") << "file" << "O servidor de atualização redirecionou para um endereço inseguro.";
    QTest::newRow("redirecionada em círculo") << "círculo" << "O servidor de atualização redirecionou vezes demais.";
    QTest::newRow("cortada sem tamanho") << "sem tamanho"
                                         << "O servidor de atualização não informou o tamanho do arquivo, e o download pode "
                                            "ter chegado incompleto.";
    QTest::newRow("sem tamanho e inteira") << "sem tamanho inteira" << "";
    QTest::newRow("cortada em partes") << "em partes" << "O download chegou incompleto.";
    QTest::newRow("bomba compactada") << "bomba"
                                      << "A atualização passa do tamanho máximo de 1 MB (item update/max_mb do arquivo "
                                         "OrvLumedra.conf).";
    QTest::newRow("compactada danificada") << "danificada" << "O download chegou danificado.";
    QTest::newRow("formato não pedido") << "br" << "O servidor de atualização enviou o arquivo num formato que não foi pedido.";
    QTest::newRow("compactada e inteira") << "compactada" << "";
    QTest::newRow("em partes e inteira") << "partes inteiras" << "";
}

void TstSobre::respostaHostil()
{
    // Each way a server misbehaves is said as it is, and leaves nothing behind; a compressed or
    // chunked answer that is whole goes on as any other.
    QFETCH(QString, caso);
    QFETCH(QString, motivo);
    ProgramaTeste t;
    prepara(t);
    Settings::setValue(QStringLiteral("update/max_mb"), 1);
    // A reference into the route table, so every change below alters the answer that the server
    // will give.
    auto &pacote = m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")];
    // A 302 answer with a Location header and no body.
    auto redireciona = [&](const QString &para) {
        pacote.status = 302;
        pacote.corpo.clear();
        pacote.cabecalhos = "Location: " + para.toLatin1() + "\r\n";
    };
    // deflate: the zlib stream of qCompress, without its four bytes of length
    auto compacta = [](const QByteArray &dados) { return qCompress(dados, 9).mid(4); };
    if (caso == QStringLiteral("http"))
        redireciona(m_servidor->endereco(QStringLiteral("/orv/Atualiza.xxx")).replace(QStringLiteral("https:"), QStringLiteral("http:")));
    else if (caso == QStringLiteral("file"))
        redireciona(QStringLiteral("file:///etc/passwd"));
    else if (caso == QStringLiteral("círculo"))
        redireciona(QStringLiteral("/orv/Atualiza.xxx"));
    else if (caso == QStringLiteral("sem tamanho")) {
        pacote.tamanho = ServidorHttp::SemTamanho;
        // Ten bytes and then a close, with no length announced, so the client cannot tell the cut
        // from a whole file.
        pacote.corte = 10;
    } else if (caso == QStringLiteral("sem tamanho inteira")) {
        pacote.tamanho = ServidorHttp::SemTamanho;
    } else if (caso == QStringLiteral("em partes")) {
        pacote.tamanho = ServidorHttp::EmPartes;
        pacote.corte = 12;
    } else if (caso == QStringLiteral("partes inteiras")) {
        pacote.tamanho = ServidorHttp::EmPartes;
    } else if (caso == QStringLiteral("bomba")) {
        // The 64 MB of zeros shrink to a small body, so only the decompressed size shows that it
        // is over the 1 MB limit.
        pacote.corpo = compacta(QByteArray(64 * 1024 * 1024, '\0')); // 64 MB in a few dozen KB
        pacote.cabecalhos = "Content-Encoding: deflate\r\n";
    } else if (caso == QStringLiteral("danificada")) {
        // 200 bytes that are not a deflate stream, under a header that claims they are.
        pacote.corpo = QByteArray(200, '\x07');
        pacote.cabecalhos = "Content-Encoding: deflate\r\n";
    } else if (caso == QStringLiteral("br")) {
        // The body is the plain package, but it is labelled with an encoding that was not asked
        // for.
        pacote.cabecalhos = "Content-Encoding: br\r\n";
    } else if (caso == QStringLiteral("compactada")) {
        pacote.corpo = compacta(m_pacote);
        pacote.cabecalhos = "Content-Encoding: deflate\r\n";
    }
    QStringList naMensagem;
    // Keeps what the folder held at the moment the message came up.
    t.dialogos().onAsk = [&](const Msg::Request &) { naMensagem = sobras(t.pasta()); };
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    if (motivo.isEmpty()) {
        QCOMPARE(t.dialogos().last().prompt, kPergunta);
        QCOMPARE(m_iniciados.size(), 2);
        QCOMPARE(le(m_iniciados[0]), m_pacote);
        return;
    }
    QCOMPARE(t.dialogos().last().prompt,
             QStringLiteral("Não foi possível baixar a atualização.\r") + motivo + QStringLiteral("\rExamine e tente novamente."));
    QCOMPARE(naMensagem, QStringList()); // nothing is left while the message is up
    QCOMPARE(sobras(t.pasta()), QStringList());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::prazoEAndamento()
{
    // the deadline: what 1 Mbit/s (128 KB/s) takes for the largest size, never under 5 minutes
    QCOMPARE(Atualizacao::Prazo_Download(200LL * 1024 * 1024), qint64(1600 * 1000));
    QCOMPARE(Atualizacao::Prazo_Download(1024 * 1024), qint64(300 * 1000));
    QCOMPARE(Atualizacao::Prazo_Download(64), qint64(300 * 1000));
    QCOMPARE(Atualizacao::Texto_Andamento(512 * 1024, 2 * 1024 * 1024, false),
             QStringLiteral("Baixando a atualização: 25% (512 KB de 2,0 MB)"));
    // Without a total, only the size is shown: 3 MB plus 314573 bytes shows as 3,3 MB.
    QCOMPARE(Atualizacao::Texto_Andamento(3 * 1024 * 1024 + 314573, -1, false), QStringLiteral("Baixando a atualização: 3,3 MB"));
    // 100 of 200 bytes is 50%, and both sizes show as 1 KB.
    QCOMPARE(Atualizacao::Texto_Andamento(100, 200, false), QStringLiteral("Baixando a atualização: 50% (1 KB de 1 KB)"));
    // With the signature flag, the text is a fixed line with no figures.
    QCOMPARE(Atualizacao::Texto_Andamento(0, -1, true), QStringLiteral("Baixando a assinatura da atualização..."));
}

void TstSobre::desistenciaEPrazo_data()
{
    QTest::addColumn<bool>("desiste");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("desistência") << true << "Operação Cancelada pelo Usuário";
    QTest::newRow("prazo") << false
                           << "Não foi possível baixar a atualização.\rO download não terminou em 1 minuto.\r"
                              "Examine e tente novamente.";
}

void TstSobre::desistenciaEPrazo()
{
    // A server that sends a byte now and then: the download is given up, or passes its deadline,
    // says so, and leaves nothing behind.
    QFETCH(bool, desiste);
    QFETCH(QString, aviso);
    ProgramaTeste t;
    prepara(t);
    // One byte every 100 ms, so the 27-byte package would take about 2.7 s.
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")].gotejaMs = 100;
    if (!desiste)
        Atualizacao::prazoDoDownload = [](qint64) { return qint64(400); };
    Atualizacao::Andamento andamento;
    QList<qint64> recebidos;
    int inicios = 0, fins = 0;
    connect(&andamento, &Atualizacao::Andamento::inicio, this, [&] { ++inicios; });
    connect(&andamento, &Atualizacao::Andamento::fim, this, [&] { ++fins; });
    // Progress is reported only for the package, since the signature is never reached. Once bytes
    // arrive, the total is the declared package size.
    connect(&andamento, &Atualizacao::Andamento::progresso, this, [&](qint64 r, qint64 total, bool assinatura) {
        QVERIFY(!assinatura);
        if (r > 0)
            QCOMPARE(total, qint64(m_pacote.size()));
        recebidos << r;
        // Gives up after the second byte, from inside the progress handler.
        if (desiste && r >= 2)
            andamento.desiste();
    });
    QStringList naMensagem;
    t.dialogos().onAsk = [&](const Msg::Request &) { naMensagem = sobras(t.pasta()); };
    Atualizacao::Atualiza_Versao(&andamento);
    QCOMPARE(naMensagem, QStringList()); // nothing is left while the message is up
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, aviso);
    QCOMPARE(t.dialogos().last().icon, desiste ? Msg::Information : Msg::Exclamation);
    QCOMPARE(inicios, 1);
    QCOMPARE(fins, 1);
    QVERIFY(recebidos.size() >= 2);
    // The last count reported is short of the package, so the download stopped midway.
    QVERIFY(recebidos.last() < m_pacote.size());
    // The signature was never asked for.
    QCOMPARE(m_servidor->pedidos, QStringList{QStringLiteral("/orv/Atualiza.xxx")});
    QCOMPARE(sobras(t.pasta()), QStringList());
    QVERIFY(m_iniciados.isEmpty());
}

void TstSobre::janelaDesiste_data()
{
    QTest::addColumn<QString>("como");
    QTest::newRow("botão") << "botão";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("fechar a janela") << "fechar";
}

void TstSobre::janelaDesiste()
{
    // While the box downloads, it shows how far it is under the hourglass, and its button, Esc
    // or its closing give the download up; the box is as before once the update ends.
    QFETCH(QString, como);
    ProgramaTeste t;
    prepara(t);
    m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")].gotejaMs = 100;
    // A QPointer, so the test sees when closing the box has deleted it.
    QPointer<Sobre> w = new Sobre; // goes when it closes
    w->carrega();
    w->show();
    auto *atualize = w->findChild<QPushButton *>(QStringLiteral("CmdAtualize"));
    auto *cancela = w->findChild<QPushButton *>(QStringLiteral("CmdCancela"));
    auto *andamento = w->findChild<QLabel *>(QStringLiteral("LblAndamento"));
    QVERIFY(cancela && andamento);
    QVERIFY(!cancela->isVisible() && !andamento->isVisible());
    QStringList vistos;
    // Polls every 20 ms while the update runs. The click below returns only after the update ends,
    // so these checks and the cancel all happen during that click.
    QTimer olha;
    connect(&olha, &QTimer::timeout, this, [&] {
        // Waits for progress text that carries a percentage, which needs the declared size.
        if (!andamento->isVisible() || !andamento->text().contains(QLatin1Char('%')))
            return;
        vistos << andamento->text();
        if (vistos.size() < 2)
            return;
        olha.stop();
        // During the download the cancel button takes the update button's place, and only the
        // cancel button keeps the arrow cursor.
        QVERIFY(cancela->isVisible() && !atualize->isVisible());
        QCOMPARE(w->cursor().shape(), Qt::WaitCursor);
        QCOMPARE(cancela->cursor().shape(), Qt::ArrowCursor);
        if (como == QStringLiteral("botão"))
            QTest::mouseClick(cancela, Qt::LeftButton);
        else if (como == QStringLiteral("Esc"))
            QTest::keyClick(cancela, Qt::Key_Escape); // the button has the focus
        else
            w->close();
    });
    olha.start(20);
    QTest::mouseClick(atualize, Qt::LeftButton);
    QVERIFY2(vistos.size() >= 2, qPrintable(vistos.join(u'|')));
    QVERIFY2(vistos.first().startsWith(QStringLiteral("Baixando a atualização: ")), qPrintable(vistos.first()));
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Operação Cancelada pelo Usuário"));
    QCOMPARE(sobras(t.pasta()), QStringList());
    QVERIFY(m_iniciados.isEmpty());
    if (como == QStringLiteral("fechar")) {
        // Closing during the download takes effect once the update has ended.
        QTRY_VERIFY(!w); // closed once the update ended
        return;
    }
    // The box is back to its state from before the download.
    QVERIFY(atualize->isVisible() && atualize->isEnabled());
    QVERIFY(!cancela->isVisible() && !andamento->isVisible());
    QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    delete w;
}

void TstSobre::sobraQueNaoSai_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("causa");
    // Each row gives the error number that the title must carry and the cause named in the
    // message.
    QTest::newRow("pasta somente leitura") << "somente leitura" << 70 << "somente leitura";
    QTest::newRow("pasta com o nome do atualizador") << "pasta" << 75 << "é uma pasta";
}

void TstSobre::sobraQueNaoSai()
{
    // A leftover updater that does not check and cannot be removed: the error names it and its
    // cause, and nothing is downloaded.
    QFETCH(QString, caso);
    QFETCH(int, numero);
    QFETCH(QString, causa);
    ProgramaTeste t;
    TmpFs fs(QStringLiteral("size=4m,mode=0755"));
    if (!mudaPara(t, fs))
        QSKIP("no tmpfs can be mounted here");
    const QString exe = fs.file(QStringLiteral("Atualiza.exe"));
    // Either a folder named like the updater, or an unsigned updater on a mount that is then made
    // read-only; in both cases the leftover cannot be deleted.
    if (caso == QStringLiteral("pasta")) {
        QVERIFY(QDir(fs.path()).mkdir(QStringLiteral("Atualiza.exe")));
    } else {
        grava(exe, QByteArrayLiteral("#!/bin/sh\necho velho\n"));
        QVERIFY(fs.remountReadOnly());
    }
    t.dialogos().answers = {Msg::AnsNo};
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    const Msg::Request erro = t.dialogos().last();
    QCOMPARE(erro.title, QStringLiteral("<<< Ocorrência de Erro %1 >>>").arg(numero));
    const QString linha = QStringLiteral("Não foi possível apagar o arquivo %1: %2.").arg(exe, causa);
    // The message can have several lines; one of them must name the file and the cause.
    QVERIFY2(erro.prompt.split(QChar(13)).contains(linha), qPrintable(erro.prompt));
    QVERIFY(m_servidor->pedidos.isEmpty());
    QVERIFY(m_iniciados.isEmpty());
    ProgramFolder::setPath(t.pasta());
}

void TstSobre::pastaQueNaoMuda_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("causa");
    QTest::newRow("disco somente leitura") << "disco" << "somente leitura";
    QTest::newRow("pasta sem permissão") << "permissao" << "sem permissão";
}

void TstSobre::pastaQueNaoMuda()
{
    // A program folder that takes no new file, with no leftover updater: there is nothing to
    // remove, and the update says that the folder takes no file, naming it with its cause,
    // before anything is asked of the server.
    QFETCH(QString, caso);
    QFETCH(QString, causa);
    ProgramaTeste t;
    std::optional<TmpFs> fs;
    QString pasta = t.pasta();
    // Captures the folder's permissions now and restores them, and the program folder, however the
    // test leaves, including through QSKIP or a failed check.
    const auto volta = qScopeGuard([&, permissoes = QFile::permissions(pasta)] {
        QFile::setPermissions(t.pasta(), permissoes);
        ProgramFolder::setPath(t.pasta());
    });
    if (caso == QStringLiteral("disco")) {
        fs.emplace(QStringLiteral("size=4m,mode=0755"));
        if (!mudaPara(t, *fs))
            QSKIP("no tmpfs can be mounted here");
        // The moved folder becomes read-only after prepara has written its settings there.
        QVERIFY(fs->remountReadOnly());
        pasta = fs->path();
    } else {
        if (::geteuid() == 0)
            QSKIP("a folder's permissions do not stop root");
        prepara(t);
        // The owner can list and enter the folder but cannot create anything in it.
        QVERIFY(QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    t.dialogos().answers = {Msg::AnsNo}; // an error dialog is not tried again
    Atualizacao::Atualiza_Versao();
    QCOMPARE(t.dialogos().asked.size(), 1);
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível baixar a atualização.\rNão foi possível criar um "
                                                        "arquivo na pasta %1: %2.\rExamine e tente novamente.")
                                             .arg(pasta, causa));
    QVERIFY(m_servidor->pedidos.isEmpty());
    QVERIFY(m_iniciados.isEmpty());
    // Checked in the folder that the update was pointed at.
    QCOMPARE(sobras(pasta), QStringList());
}

void TstSobre::sobraQueNaoSeLe_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("pipe com o nome") << "pipe";
    QTest::newRow("link para um pacote assinado") << "link";
}

void TstSobre::sobraQueNaoSeLe()
{
    // A leftover updater that is no regular file (with its signature beside it) is never read:
    // the box does not hang on a named pipe, no link is followed to a signed package elsewhere;
    // the name is fetched anew, and what the link pointed to stays as it was.
    QFETCH(QString, caso);
    ProgramaTeste t;
    prepara(t);
    const QString exe = t.arquivo(QStringLiteral("Atualiza.exe"));
    const QByteArray outro = QByteArrayLiteral("#!/bin/sh\necho outro\n");
    const QString alvo = t.arquivo(QStringLiteral("outro.sh"));
    if (caso == QStringLiteral("pipe")) {
        // A named pipe under the updater's name; opening it to read would block until a writer
        // came.
        QCOMPARE(::mkfifo(QFile::encodeName(exe).constData(), 0600), 0);
        grava(exe + QStringLiteral(".sig"), m_chaves.assina(m_pacote));
    } else {
        grava(alvo, outro);
        // The updater's name is a symlink to another script, with a valid signature for that
        // script beside it.
        QVERIFY(QFile::link(alvo, exe));
        grava(exe + QStringLiteral(".sig"), m_chaves.assina(outro));
    }
    Atualizacao::Atualiza_Versao();
    QCOMPARE(m_servidor->pedidos.size(), 2);
    QCOMPARE(t.dialogos().last().prompt, kPergunta);
    // value(0) gives an empty path if nothing started, so the comparison fails instead of indexing
    // out of range.
    QCOMPARE(le(m_iniciados.value(0)), m_pacote);
    const QFileInfo info(exe);
    // The name now holds a regular file with the published package, so the pipe or the link was
    // replaced.
    QVERIFY(info.isFile() && !info.isSymLink());
    QCOMPARE(le(exe), m_pacote);
    if (caso == QStringLiteral("link"))
        QCOMPARE(le(alvo), outro);
}

void TstSobre::inicioComACausa_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("causa");
    QTest::newRow("não é um programa") << "texto" << "o arquivo não é um programa";
    QTest::newRow("disco sem execução") << "noexec" << "o disco da pasta do programa não permite executar programas";
}

void TstSobre::inicioComACausa()
{
    // The real start fails: the system's cause is said, the program goes on, and the private
    // copy goes.
    QFETCH(QString, caso);
    QFETCH(QString, causa);
    ProgramaTeste t;
    // MS_NOEXEC is passed only in the noexec row, so the mount forbids running programs.
    TmpFs fs(QStringLiteral("size=4m,mode=0755"), caso == QStringLiteral("noexec") ? MS_NOEXEC : 0);
    if (!mudaPara(t, fs))
        QSKIP("no tmpfs can be mounted here");
    if (caso == QStringLiteral("texto")) {
        const QByteArray texto = QByteArrayLiteral("Isto não é um programa.\n");
        // A signed text file that passes the check but cannot be run.
        m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx")].corpo = texto;
        m_servidor->rotas[QStringLiteral("/orv/Atualiza.xxx.sig")].corpo = m_chaves.assina(texto);
    }
    // Brings back the real start; the version and the close hook are replaced again, so the
    // program is not closed.
    Atualizacao::restauraPadroes(); // the real start
    Atualizacao::fonteVersaoSistema = [] { return QStringLiteral("9.0.0"); };
    Atualizacao::encerraPrograma = [this] { ++m_encerrou; };
    QStringList naMensagem;
    t.dialogos().onAsk = [&](const Msg::Request &) { naMensagem = sobras(fs.path()); };
    Atualizacao::Atualiza_Versao();
    // the checked updater stays for the next click; the private copy and the hold are gone
    QCOMPARE(naMensagem, (QStringList{QStringLiteral("Atualiza.exe"), QStringLiteral("Atualiza.exe.sig")}));
    QCOMPARE(t.dialogos().last().prompt, QStringLiteral("Não foi possível iniciar o atualizador.\r%1: %2.\rExamine e tente novamente.")
                                             .arg(fs.file(QStringLiteral("Atualiza.exe")), causa));
    // The failed start does not close the program.
    QCOMPARE(m_encerrou, 0);
    QCOMPARE(sobras(fs.path()), (QStringList{QStringLiteral("Atualiza.exe"), QStringLiteral("Atualiza.exe.sig")}));
    ProgramFolder::setPath(t.pasta());
}

void TstSobre::inicioRemoveSobras()
{
    // The start-up removes the updater, its signature and the download an earlier version kept
    // under its name (killed before its copy), with the hold a killed update left; a link (and
    // what it points to) or a folder of such a name stays.
    ProgramaTeste t;
    const QString notas = t.arquivo(QStringLiteral("notas.txt"));
    grava(notas, "do tesoureiro");
    grava(t.arquivo(QStringLiteral("Atualiza.exe")), "x");
    grava(t.arquivo(QStringLiteral("Atualiza.xxx")), QByteArray(1024 * 1024, 'x'));
    grava(t.arquivo(QStringLiteral("Atualiza.xxx.sig")), "s");
    // The hidden hold file that an interrupted update would leave.
    grava(t.arquivo(QStringLiteral(".Atualiza.orvtmp-trava")), "");
    // The signature's name is a symlink to a user's notes; the removal must drop the link's target
    // neither through the link nor by following it.
    QVERIFY(QFile::link(notas, t.arquivo(QStringLiteral("Atualiza.exe.sig"))));
    Atualizacao::Remove_Atualizador();
    // Only the link remains; the updater, the download, its signature and the hold are all gone.
    QCOMPARE(sobras(t.pasta()), QStringList{QStringLiteral("Atualiza.exe.sig")});
    QVERIFY(QFileInfo(t.arquivo(QStringLiteral("Atualiza.exe.sig"))).isSymLink());
    QCOMPARE(le(notas), QByteArray("do tesoureiro"));

    QVERIFY(QFile::remove(t.arquivo(QStringLiteral("Atualiza.exe.sig"))));
    // A folder under the download's name must survive the removal.
    QVERIFY(QDir(t.pasta()).mkdir(QStringLiteral("Atualiza.xxx")));
    Atualizacao::Remove_Atualizador();
    QCOMPARE(sobras(t.pasta()), QStringList{QStringLiteral("Atualiza.xxx")});
}

// QTEST_MAIN builds the application that the widgets need and runs the slots. The moc include is
// needed because this file defines Q_OBJECT classes.
QTEST_MAIN(TstSobre)
#include "tst_sobre.moc"
