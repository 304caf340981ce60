// The login window.
#include "Login.h"
#include "Kit.h"

#include "Central.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Janela.h"
#include "Principal.h"
#include "Senha.h"
#include "Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

bool Senha_Valida(const QString &senha)
{
    // The stored digest is read at each call, so a change to the setting takes effect on the next
    // attempt.
    const QString guardada = Settings::text(QStringLiteral("login/password"));
    // A password that fails Senha::confere is refused before any rewrite is considered.
    if (!Senha::confere(senha, guardada))
        return false;
    if (Senha::precisaRenovar(guardada)) {
        // an older digest is replaced by the current form at its first good login; when the
        // file cannot be written now, the older digest stays and still logs in
        try {
            Settings::setValue(QStringLiteral("login/password"), Senha::digest(senha));
        } catch (const OrvError &) {
        }
    }
    return true;
}

Login::Login(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Login"));
    setWindowTitle(QStringLiteral(" Login de Acesso"));
    setModal(true);
    setFixedSize(Kit::px(5400), Kit::px(2700));

    auto *l0 = new QLabel(QStringLiteral("Usuário"), this);
    l0->setObjectName(QStringLiteral("lblLabels_0"));
    l0->setFont(QFont(QStringLiteral("Verdana"), 10));
    Kit::geo(l0, 240, 300, 1200, 300);
    auto *l1 = new QLabel(QStringLiteral("Senha"), this);
    l1->setObjectName(QStringLiteral("lblLabels_1"));
    l1->setFont(QFont(QStringLiteral("Verdana"), 10));
    Kit::geo(l1, 240, 800, 1200, 300);

    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    Limita_Digitacao(txtUserName, 30);
    txtUserName->setFont(QFont(QStringLiteral("Tahoma"), 10));
    txtUserName->setToolTip(QStringLiteral("Informe o Nome do Usuário"));
    Kit::geo(txtUserName, 1500, 270, 3500, 360);

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    Limita_Digitacao(txtPassword, 20);
    txtPassword->setEchoMode(QLineEdit::Password);
    Kit::geo(txtPassword, 1500, 770, 3500, 360);
    // The password box starts with the mask used while typing.
    mascara(true);

    CmdOk = Kit::Botao(this, QStringLiteral("CmdOk"), QStringLiteral("&OK"), 1500, 1400, 1600, 450);
    CmdOk->setToolTip(QStringLiteral("Valida Usuário e Senha informados."));
    CmdCancel = Kit::Botao(this, QStringLiteral("CmdCancel"), QStringLiteral("&Sair"), 3400, 1400, 1600, 450);
    CmdCancel->setToolTip(QStringLiteral("Cancela Operação."));
    // Enter in the name box must not start the check: no default button.
    for (QPushButton *b : {CmdOk, CmdCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    LblMsg = new QLabel(this);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    Kit::geo(LblMsg, 120, 2000, 5160, 250);
    LblOrv = new QLabel(QStringLiteral("Orvalen Zuvururu"), this);
    LblOrv->setObjectName(QStringLiteral("LblOrv"));
    LblOrv->setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Kit::geo(LblOrv, 120, 2330, 5160, 250);

    connect(CmdOk, &QPushButton::clicked, this, &Login::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &Login::CmdCancel_Click);
    Kit::Filtro(txtUserName, QStringLiteral("M"));
    Kit::Teclado_Botoes();
    // Enter in the password box runs the OK step; any other key puts back the typing mask after a
    // refusal and then goes through Filtra_Tecla with the same "M" as the name box.
    Instala_KeyPress(txtPassword, [this](int k) {
        if (k == 13) {
            CmdOk_Click();
            return k;
        }
        mascara(true);
        return Filtra_Tecla(k, QStringLiteral("M"));
    });

    // Loading the login closes every other window but the main window, each through its
    // own closing step.
    m_contador = 0;
    for (QWidget *w : Janelas_Abertas()) {
        if (w == this || w->objectName() == QStringLiteral("Principal"))
            continue;
        // A form held in a child window of the main window is closed through that child window, so
        // the frame closes with it.
        if (QWidget *sub = w->parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            w->close();
    }

    // Each 100 ms tick moves the signature label and counts how long a message has stood.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &Login::Timer_Timer);
    m_timer.start();
}

void Login::mascara(bool sorrindo)
{
    // ☺ while typing, ☹ after a refused login
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(sorrindo ? 0x263A : 0x2639));
}

void Login::showEvent(QShowEvent *event)
{
    // Every showing starts unvalidated, so the dialog shown again must be passed again before it
    // can close.
    m_validado = false;
    QDialog::showEvent(event);
}

void Login::Mensag(const QString &texto)
{
    LblMsg->setText(texto);
    // Events are processed so that the message paints before the slower steps that follow it.
    QCoreApplication::processEvents();
}

void Login::CmdOk_Click()
{
    Ampulheta ampulheta;
    Mensag(QStringLiteral("Validando Usuário..."));
    // The trimmed name needs at least four characters: " abc " trims to 3 and is refused with the
    // frowning mask.
    if (txtUserName->text().trimmed().size() <= 3) {
        mascara(false);
        Msg::box(QStringLiteral("Usuário inválido! Tente novamente."), Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    // The name is stored and the main window refreshed before the password is checked, so a
    // refused password leaves this name in place.
    Usuario = txtUserName->text();
    if (auto *p = qobject_cast<PrincipalJanela *>(Principal()))
        p->Atualiza_Usuario();
    Mensag(Usuario + QStringLiteral(", Validando Senha..."));
    // A refused password keeps the dialog open with the frowning mask, and the typed text stays in
    // the box.
    if (!Senha_Valida(txtPassword->text())) {
        mascara(false);
        Msg::box(QStringLiteral("Senha inválida! Tente novamente."), Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    // This is set before the version step, so that podeFechar below passes without its message
    // whatever that step decides.
    m_validado = true;
    Mensag(Usuario + QStringLiteral(", Validando Versão..."));
    bool abrirSobre = false;
    // The version is compared only when Testa_Conexao succeeds; any difference from the published
    // version, older or newer, counts as outdated.
    if (Testa_Conexao(Param(11), QStringLiteral("N"))) {
        const QString publicada = Versao_Sistema();
        if (publicada != Versao_Programa()) {
            const QString titulo = QApplication::applicationName();
            if (Msg::box(QStringLiteral("Este Sistema está desatualizado.\r\nDeseja baixar a nova Versão ") + publicada
                             + QStringLiteral("?"),
                         Msg::YesNo, Msg::Question, titulo, Msg::AnsYes)
                == Msg::AnsYes) {
                abrirSobre = Msg::box(QStringLiteral("Abrirá a tela de atualização.\r\nClique na opção Atualize o "
                                                     "OrvLumedra para..."),
                                      Msg::OkCancel, Msg::NoIcon, titulo, Msg::AnsOk)
                    == Msg::AnsOk;
            }
        }
    }
    // Both callbacks may be unset and are then skipped; the window that abreSobre opens comes
    // before the dialog is accepted.
    if (abrirSobre && abreSobre)
        abreSobre();
    if (podeFechar())
        Recolhe_Form(this);
    // accept closes the dialog before the QR code step runs.
    accept();
    if (mostraQRCode)
        mostraQRCode();
}

void Login::CmdCancel_Click()
{
    // This is set first, so that the closing steps that follow pass podeFechar without the refusal
    // message.
    m_saindo = true;
    Encerra_Programa();
    QDialog::reject();
}

bool Login::podeFechar()
{
    // Otherwise each attempt to close shows the refusal message and is refused.
    if (m_validado || m_saindo)
        return true;
    Msg::box(QStringLiteral("Usuário ou Senha inválidos"), Msg::Ok, Msg::Information, Titulo());
    return false;
}

void Login::reject()
{
    // Esc, the close box or any other way out before a valid password is refused.
    if (podeFechar())
        QDialog::reject();
}

void Login::closeEvent(QCloseEvent *event)
{
    // podeFechar, with its message, runs only when neither flag is set.
    if (m_validado || m_saindo || podeFechar())
        event->accept();
    else
        event->ignore();
}

void Login::Timer_Timer()
{
    // The label swaps between right and centred alignment on each tick.
    LblOrv->setAlignment((LblOrv->alignment() & Qt::AlignRight) ? (Qt::AlignHCenter | Qt::AlignVCenter)
                                                                 : (Qt::AlignRight | Qt::AlignVCenter));
    if (!LblMsg->text().isEmpty()) {
        // The counter runs only while a message shows; on the fifth tick, about 500 ms, the
        // message is cleared and counting starts over.
        if (++m_contador >= 5) {
            LblMsg->clear();
            m_contador = 0;
        }
    }
}
