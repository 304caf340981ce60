// The main window and the program's life around it: the start-up steps on the program folder's
// files, the menu, the feature windows it opens, the login on activation, and the ending.
#include "Principal.h"
#include "Kit.h"

#include "Atualizacao.h"
#include "DialogService.h"
#include "FileError.h"
#include "Funcoes.h"
#include "Janela.h"
#include "Login.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "TempFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::function<void()> g_encerra;
bool g_encerrando = false;

// A child window's frame knows which button of its title bar is under the mouse only from the
// mouse's moves, and forgets it when a message box opens over it: a click on the close box
// right after a closing step's message, with the mouse not moved, would do nothing. Each press
// on the frame first tells it where the mouse is.
class CliqueNaMoldura : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *me = static_cast<QMouseEvent *>(event);
            QMouseEvent movimento(QEvent::MouseMove, me->position(), me->scenePosition(), me->globalPosition(),
                                  Qt::NoButton, Qt::NoButton, me->modifiers());
            QCoreApplication::sendEvent(obj, &movimento);
        }
        return false;
    }
};

struct Item {
    const char *controle;
    const char *titulo;
    const char *janela;
};

struct Menu {
    const char *controle;
    const char *titulo;
    std::initializer_list<Item> itens;
};

const Menu kMenus[] = {
    {"Cad_Apoio",
     "&Bases de Apoio",
     {{"Par_Sis", "&Parâmetros do Sistema", "Parametr"},
      {"Agf_Fin", "&Agenda de Compromissos", "Agenda"},
      {"Cad_Dep", "Cadastro de &Departamentos", "Departamentos"},
      {"Tip_Hist", "Cadastro de &Históricos", "Descricoes"},
      {"Igr_Setor", "&Igrejas que compoem o Setor", "Igrejas"},
      {"AtuBA", "Atualização das &Bases de Apoio", "Atualizacoes"}}},
    {"Oper",
     "O&perações",
     {{"Avi_Hoje", "&Avisos para hoje", "Avisos"},
      {"Rem_Mat", "&Remessas enviadas à Matriz", "Remessas"},
      {"Set_Igr", "Lançamento de &Igrejas do Setor", "TotaisIgrejas"},
      {"Liv_Cx", "Lançamento de &Livro Caixa", "LivroCaixa"},
      {"Lan_Dep", "Lançamento de &Departamentos", "Movto_Deptos"}}},
    {"Imp",
     "&Impressões",
     {{"SelImp", "&Selecione a Impressora", "Impressoras"},
      {"Env_Diz", "&Envelopes de Dízimo", "Envelope"},
      {"Diz_Rel", "Relação de &Dizimistas", "Dizimistas"},
      {"Rec_Diz", "Recibo de &Pagamento Avulso", "Recibo"},
      {"Fec_Livro", "Fechamento de &Livro Caixa", "ImpLivroCx"},
      {"Fec_Dep", "&Fechamento de Departamentos", "ImpDeptos"}}},
    {"Expor",
     "&Dados",
     {{"Exp_Web", "Dados para TV ou &Monitor", "ExpWeb"},
      {"Exp_Termo", "Dados para &Termo Constatação", "ExpTermo"},
      {"Exp_Tarvex", "Dados para o &Tarvex", "ExpTarvex"},
      {"Exp_BKP", "Dados para &Backup", "Backup"},
      {"Exp_Transm", "Dados Transmitidos no &Período", "Transmit"}}},
};

QString u(const char *s) { return QString::fromUtf8(s); }

// A folder along the name is a loop of links: no name there can be looked up.
bool emLacoDeLinks(const QString &arquivo)
{
    struct stat st;
    return ::lstat(QFile::encodeName(arquivo).constData(), &st) != 0 && errno == ELOOP;
}

} // namespace

bool Passos_Iniciais()
{
    Atualizacao::Remove_Atualizador(); // what updates left, unless another instance's update is under way
    // the hidden temporary files of writes that a killed run left in the program folder, and
    // the unfinished PDF files that earlier versions left under a visible name, in one listing
    // (the only one of the run: the printouts and the other writes there do not list it again)
    static const QRegularExpression pdfIncompleto(QStringLiteral("^Impressao-[0-9]{8}-[0-9]{6}(?:-[0-9]+)?\\.pdf\\.part$"));
    TempFile::sweep(ProgramFolder::path(), {QStringLiteral("OrvLumedra.orv"), QStringLiteral("OrvLumedra.ini"),
                                            QStringLiteral("OrvLumedra.conf"), QStringLiteral("Atualiza.*"),
                                            QStringLiteral("Impressao-*.pdf")}, pdfIncompleto);
    const QString banco = Caminho_Banco();
    // The database of the old name takes the new one, but only once it is known as ours (and a
    // save cut short in it was rolled back under the name its journal belongs to).
    QString arquivo = banco;
    // (a link there that leads to no file, or a folder of the name that is a loop of links, is
    // the database's name all the same: the opening says what is wrong with it)
    if (!QFile::exists(banco) && !QFileInfo(banco).isSymLink() && !emLacoDeLinks(banco)) {
        arquivo = ProgramFolder::file(QStringLiteral("\\Lumedra.orv"));
        if (!QFile::exists(arquivo)) {
            Msg::box(QStringLiteral("Sistema com problemas na base de dados."), Msg::Ok, Msg::Exclamation,
                     QStringLiteral("Erro Interno"));
            return false;
        }
    }
    // The database is looked at once before anything else: a save cut short by a crash is rolled
    // back, an older file of ours is brought up to date, and a file that is not ours (or is
    // empty or damaged) is left untouched and named.
    for (;;) {
        try {
            LocalDatabase::open(arquivo, true);
            break;
        } catch (const OrvError &e) {
            if (e.number() == LocalDatabase::NotOurs) {
                Msg::box(e.description(), Msg::Ok, Msg::Exclamation, QStringLiteral("Erro Interno"));
                return false;
            }
            if (!Trata_Erro(e)) {
                // given up (the file held by another program, say): the program does not run
                // on a database it could not look at, and says so
                Msg::box(QStringLiteral("Sistema com problemas na base de dados.\rNão foi possível abrir a base de dados: "
                                        "o sistema será encerrado."),
                         Msg::Ok, Msg::Exclamation, QStringLiteral("Erro Interno"));
                return false;
            }
        }
    }
    // Without its new name every opening would miss the database: the start-up says why and ends.
    if (arquivo != banco) {
        if (const int erro = TempFile::renameNoReplace(arquivo, banco)) {
            Msg::box(QStringLiteral("Sistema com problemas na base de dados.\rNão foi possível renomear a base de dados "
                                    "%1 para %2: %3.")
                         .arg(QFileInfo(arquivo).fileName(), QFileInfo(banco).fileName(),
                              FileError::cause(erro)),
                     Msg::Ok, Msg::Exclamation, QStringLiteral("Erro Interno"));
            return false;
        }
    }
    // The settings file and the INI file: a failed write leaves no file and says why (the
    // program goes on with the defaults; the central host is then unknown). An empty INI file,
    // left by a write cut short, counts as missing.
    Tenta([] { Settings::ensureFile(); });
    const QFileInfo ini(Caminho_Ini());
    if (!ini.exists() || (ini.isFile() && ini.size() == 0))
        Tenta([] { Grava_Ini_Padrao(Caminho_Ini()); });
    return true;
}

void Encerra_Programa()
{
    g_encerrando = true;
    if (g_encerra)
        g_encerra();
    else
        QCoreApplication::exit(0);
}

void Define_Encerramento(std::function<void()> encerra)
{
    g_encerra = std::move(encerra);
    g_encerrando = false;
}

bool Encerrando()
{
    return g_encerrando;
}

Janela *Abre_Janela(const QString &nome)
{
    auto *principal = qobject_cast<PrincipalJanela *>(Principal());
    return principal ? principal->Abre(nome) : nullptr;
}

PrincipalJanela::PrincipalJanela()
{
    setObjectName(QStringLiteral("Principal"));
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("AreaFilhas"));
    m_area->setBackground(Kit::Fundo);
    setCentralWidget(m_area);
    // The QR code keeps its place: a window that closes (or hides) hands the activation to the
    // last window used before it, not to the QR code, which the area would raise over it.
    // Queued: the area raises the window it activates after telling so.
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (!sub || sub != m_area->activeSubWindow() || !sub->widget()
            || sub->widget()->objectName() != QLatin1String("QRCode") || sub->underMouse())
            return;
        const QList<QMdiSubWindow *> usadas = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = usadas.crbegin(); it != usadas.crend(); ++it) {
            auto *j = qobject_cast<Janela *>((*it)->widget());
            if (*it != sub && j && !j->fechada() && (*it)->isVisible() && j->objectName() != QLatin1String("QRCode")) {
                m_area->setActiveSubWindow(*it);
                return;
            }
        }
    }, Qt::QueuedConnection);
    resize(Kit::px(15360), Kit::px(10800));
    Kit::Teclado_Botoes();
    montaMenu();
    Define_Principal(this);
    Registra_Janela(this);
}

PrincipalJanela::~PrincipalJanela()
{
    if (Principal() == this)
        Define_Principal(nullptr);
}

void PrincipalJanela::montaMenu()
{
    QMenuBar *bar = menuBar();
    auto fixo = [&](const QString &nome, const QString &titulo) {
        QAction *a = bar->addAction(titulo);
        a->setObjectName(nome);
        a->setEnabled(false);
        return a;
    };
    fixo(QStringLiteral("Orv"), QStringLiteral("Orvalen Zuvururu ®"));
    fixo(QStringLiteral("Espaco"), QString());
    for (const Menu &m : kMenus) {
        QMenu *menu = bar->addMenu(u(m.titulo));
        menu->setObjectName(u(m.controle));
        for (const Item &i : m.itens) {
            QAction *a = menu->addAction(u(i.titulo));
            a->setObjectName(u(i.controle));
            const QString janela = u(i.janela);
            if (!Tem_Fabrica(janela)) {
                // a window this program does not have yet
                a->setEnabled(false);
                a->setProperty("orvIndisponivel", true);
            }
            connect(a, &QAction::triggered, this, [this, janela] { Abre(janela); });
        }
    }
    QAction *sobre = bar->addAction(QStringLiteral("So&bre o Sistema"));
    sobre->setObjectName(QStringLiteral("Sobre_Sis"));
    if (!Tem_Fabrica(QStringLiteral("Sobre"))) {
        sobre->setEnabled(false);
        sobre->setProperty("orvIndisponivel", true);
    }
    connect(sobre, &QAction::triggered, this, &PrincipalJanela::Sobre_Sis_Click);
    QAction *saida = bar->addAction(QStringLiteral("&Fechar"));
    saida->setObjectName(QStringLiteral("Saida"));
    connect(saida, &QAction::triggered, this, &PrincipalJanela::Saida_Click);
    fixo(QStringLiteral("Espaco2"), QString(15, QLatin1Char(' ')));
    m_usu = bar->addAction(QStringLiteral("USUÁRIO:"));
    m_usu->setObjectName(QStringLiteral("Usu"));
    connect(m_usu, &QAction::triggered, this, &PrincipalJanela::Usu_Click);
    Kit::Letras_Comuns(bar);
}

QAction *PrincipalJanela::item(const QString &nome) const
{
    return findChild<QAction *>(nome);
}

void PrincipalJanela::Atualiza_Usuario()
{
    m_usu->setText(QStringLiteral("USUÁRIO: ") + Usuario);
}

bool PrincipalJanela::MDIForm_Load()
{
    if (!Carrega_Parametros()) {
        // Without its parameters every window would list nothing and every save would fail:
        // the start ends here, as it does without a database.
        Msg::box(QStringLiteral("Sistema com problemas na base de dados.\rNão foi possível ler os parâmetros do sistema: "
                                "o sistema será encerrado."),
                 Msg::Ok, Msg::Exclamation, QStringLiteral("Erro Interno"));
        return false;
    }
    setWindowTitle(Param(99));
    return true;
}

Janela *PrincipalJanela::Janela_Aberta(const QString &nome) const
{
    for (QWidget *w : Janelas_Abertas())
        if (w->objectName() == nome)
            if (auto *j = qobject_cast<Janela *>(w); j && !j->fechada())
                return j;
    return nullptr;
}

Janela *PrincipalJanela::Abre(const QString &nome)
{
    if (Janela *aberta = Janela_Aberta(nome)) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(aberta->parentWidget())) {
            sub->show();
            m_area->setActiveSubWindow(sub);
            sub->raise();
        }
        return aberta;
    }
    // Guarded: a load step may close its own window, and one that gives the screen a turn may
    // see it deleted before it returns.
    QPointer<Janela> j = Cria_Janela(nome);
    if (!j)
        return nullptr;
    QPointer<QMdiSubWindow> sub = m_area->addSubWindow(j);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(j->windowTitle());
    sub->setWindowIcon(QIcon());
    if (nome == QStringLiteral("QRCode"))
        sub->setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    else
        sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                            | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    connect(j, &QObject::destroyed, sub, &QObject::deleteLater);
    static QPointer<CliqueNaMoldura> clique;
    if (!clique)
        clique = new CliqueNaMoldura(QCoreApplication::instance());
    sub->installEventFilter(clique);
    sub->adjustSize();
    j->carrega();
    if (!j || !sub || !sub->widget() || j->fechada())
        return nullptr;
    sub->show();
    m_area->setActiveSubWindow(sub);
    return j;
}

void PrincipalJanela::Posiciona_QRCode()
{
    Janela *qr = Janela_Aberta(QStringLiteral("QRCode"));
    if (!qr)
        qr = Abre(QStringLiteral("QRCode"));
    if (!qr)
        return;
    if (QWidget *sub = qr->parentWidget())
        sub->move(width() - Kit::px(3100), height() - Kit::px(3700));
}

void PrincipalJanela::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (Tem_Fabrica(QStringLiteral("QRCode")) && isVisible() && !Encerrando())
        Posiciona_QRCode();
}

bool PrincipalJanela::Mostra_Login()
{
    Login login(this);
    login.abreSobre = [this] { Abre(QStringLiteral("Sobre")); };
    login.mostraQRCode = [this] {
        if (Tem_Fabrica(QStringLiteral("QRCode")))
            Posiciona_QRCode();
    };
    login.exec();
    return login.validado();
}

void PrincipalJanela::Ativacao()
{
    if (Usuario.isEmpty()) {
        Mostra_Login();
        if (Encerrando())
            return;
    }
    Habilita_Menus();
    if (!Tem_Fabrica(QStringLiteral("Avisos")))
        return;
    Janela *avisos = Abre(QStringLiteral("Avisos"));
    if (!avisos)
        return;
    auto *lista = avisos->findChild<QListWidget *>(QStringLiteral("LstAvisos"));
    if (!lista || lista->count() == 0) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(avisos->parentWidget()))
            sub->close();
        else
            avisos->close();
    }
}

void PrincipalJanela::Sobre_Sis_Click()
{
    Ampulheta ampulheta;
    Abre(QStringLiteral("Sobre"));
}

void PrincipalJanela::Usu_Click()
{
    if (Msg::box(QStringLiteral("Deseja trocar o Usuário ") + Usuario + QStringLiteral("?"), Msg::YesNo, Msg::Question,
                 Titulo(), Msg::AnsNo)
        != Msg::AnsYes)
        return;
    Mostra_Login();
    if (!Encerrando())
        Ativacao();
}

void PrincipalJanela::Saida_Click()
{
    if (Msg::box(QStringLiteral("Deseja realmente fechar o sistema ?"), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes)
        == Msg::AnsYes)
        Encerra_Programa();
}

void PrincipalJanela::closeEvent(QCloseEvent *event)
{
    if (Encerrando()) {
        event->accept();
        return;
    }
    // every child first, each through its own closing step
    for (QMdiSubWindow *sub : m_area->subWindowList())
        sub->close();
    // A child that kept itself open (what it holds could not be stored yet) keeps the program
    // open with it: the user is with that window, not asked to leave.
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        auto *j = qobject_cast<Janela *>(sub->widget());
        if (j && !j->fechada() && !j->ocupada()) {
            event->ignore();
            return;
        }
    }
    if (Msg::box(QStringLiteral("Deseja realmente sair do sistema ?"), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes)
        == Msg::AnsYes) {
        event->accept();
        Encerra_Programa();
    } else {
        event->ignore();
    }
}

#include "Impressoras.h"
#include "Parametr.h"
#include "QRCode.h"
#include "Sobre.h"

void Registra_Janelas_Core()
{
    Registra_Fabrica(QStringLiteral("Parametr"), [] { return new Parametr; });
    Registra_Fabrica(QStringLiteral("Impressoras"), [] { return new Impressoras; });
    Registra_Fabrica(QStringLiteral("QRCode"), [] { return new QRCode; });
    Registra_Fabrica(QStringLiteral("Donativo"), [] { return new Donativo; });
    Registra_Janela_Sobre();
}
