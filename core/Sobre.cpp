// The about box.
#include "Sobre.h"
#include "Kit.h"

#include "Atualizacao.h"
#include "Central.h"
#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {


// The picture of the frame: an open book over a deep blue tile.
QPixmap desenhaImagem(int lado)
{
    // Draws the frame's picture into a square pixmap of side lado. Every size and position is a
    // fraction of lado, so the picture keeps its shape at whatever pixel size Kit::px gives. For
    // lado 100 the tile's corners have radius 12, the pages run from y 30 to 72, and each page is
    // 34 wide from the centre line at 50.
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fundo(0, 0, 0, lado);
    fundo.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    fundo.setColorAt(1, QColor(0x0b, 0x23, 0x45));
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    p.drawRoundedRect(QRectF(0, 0, lado, lado), lado * 0.12, lado * 0.12);

    const qreal m = lado / 2.0;
    const qreal topo = lado * 0.30, base = lado * 0.72, largura = lado * 0.34;
    p.setBrush(QColor(0xf5, 0xf1, 0xe6));
    // lado_ is -1 for the left page and +1 for the right, mirroring one path. Each page starts at
    // the spine 4% below topo, curves up to its outer top corner, runs down the edge, and curves
    // back to the spine 4% below base, so the spine sits lower than the outer edges.
    for (int lado_ : {-1, 1}) {
        QPainterPath pagina;
        pagina.moveTo(m, topo + lado * 0.04);
        pagina.quadTo(m + lado_ * largura * 0.5, topo - lado * 0.04, m + lado_ * largura, topo);
        pagina.lineTo(m + lado_ * largura, base);
        pagina.quadTo(m + lado_ * largura * 0.5, base - lado * 0.06, m, base + lado * 0.04);
        pagina.closeSubpath();
        p.drawPath(pagina);
    }
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), lado * 0.012));
    // Four ruled lines per page, 8% of lado apart, starting 8% below topo. For lado 100 they fall
    // at y 38, 46, 54 and 62, all above base 72. Each spans 20% to 80% of the page width, leaving
    // a gap at the spine and at the outer edge.
    for (int i = 0; i < 4; ++i) {
        const qreal y = topo + lado * (0.08 + 0.08 * i);
        p.drawLine(QPointF(m - largura * 0.8, y), QPointF(m - largura * 0.2, y));
        p.drawLine(QPointF(m + largura * 0.2, y), QPointF(m + largura * 0.8, y));
    }
    p.setPen(QColor(0xe8, 0xc5, 0x5a));
    QFont f(QStringLiteral("Tahoma"));
    // Pixel size, not point size, so the caption stays 13% of the side at any screen density. It
    // is drawn centred in a band that starts 5% of lado below base and is 20% of lado tall.
    f.setPixelSize(qRound(lado * 0.13));
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, base + lado * 0.05, lado, lado * 0.2), Qt::AlignCenter, QStringLiteral("OrvLumedra"));
    return pm;
}


} // namespace

// Builds the layout only, in twips converted by Kit::px and Kit::geo. The captions that depend on
// the version (LblVersao, Label2, CmdVeja, CmdAtualize) stay empty here and are filled in
// Form_Load.
Sobre::Sobre(QWidget *parent) : Janela(QStringLiteral("Sobre"), parent)
{
    setWindowTitle(QStringLiteral(" Sobre o Zazadava Zeradarere"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(Kit::px(7200), Kit::px(5100));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    Kit::geo(Frame1, 120, 120, 1800, 1800);
    Image = new QLabel(Frame1);
    Image->setObjectName(QStringLiteral("Image"));
    // The label sits 60 twips inside the 1800-twip frame on each side (60 + 1680 + 60). The pixmap
    // is drawn at the label's own pixel size, so it is not scaled.
    Kit::geo(Image, 60, 60, 1680, 1680);
    Image->setPixmap(desenhaImagem(Kit::px(1680)));

    LblVersao = new QLabel(this);
    LblVersao->setObjectName(QStringLiteral("LblVersao"));
    Kit::geo(LblVersao, 2100, 180, 4980, 360);
    QFont negrito = font();
    negrito.setBold(true);
    LblVersao->setFont(negrito);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Kit::geo(Label2, 2100, 600, 4980, 1320);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The four full-width buttons stack at y 2100, 2790, 3480 and 4170, each 570 tall with 120
    // between them.
    CmdAcesse = Kit::Botao(this, QStringLiteral("CmdAcesse"), QStringLiteral("Acesse a página Orvalen Zuvururu Personalizados"), 120, 2100,
                      6960, 570);
    CmdAssista = Kit::Botao(this, QStringLiteral("CmdAssista"), QStringLiteral("Assista um vídeo institucional do OrvLumedra"), 120, 2790,
                       6960, 570);
    CmdVeja = Kit::Botao(this, QStringLiteral("CmdVeja"), QString(), 120, 3480, 6960, 570);
    CmdAtualize = Kit::Botao(this, QStringLiteral("CmdAtualize"), QString(), 120, 4170, 6960, 570);

    // The list's left edge is kListaFora, past the fixed 7200-twip width, so it starts out of
    // view. It is shown and hidden only by moving it along x; its visibility is never changed.
    LstSobre = Kit::Lista(this, QStringLiteral("LstSobre"), kListaFora, 60, 7080, 4980, 9);
    LstSobre->setSelectionMode(QAbstractItemView::SingleSelection);

    // CmdFechar closes the news list, not the box. It must sit above the list whenever both are
    // shown, which is why CmdVeja_Click raises it again after raising the list.
    CmdFechar = Kit::Botao(this, QStringLiteral("CmdFechar"), QStringLiteral("Fechar"), 5820, 180, 1020, 390);
    CmdFechar->raise();

    LblAndamento = new QLabel(this);
    LblAndamento->setObjectName(QStringLiteral("LblAndamento"));
    // The label (120 to 5400) and CmdCancela (5520 to 7080) share CmdAtualize's row and together
    // span its width, so they take its place exactly during a download.
    Kit::geo(LblAndamento, 120, 4170, 5280, 570);
    LblAndamento->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LblAndamento->hide();
    CmdCancela = Kit::Botao(this, QStringLiteral("CmdCancela"), QStringLiteral("&Cancelar"), 5520, 4170, 1560, 570);
    CmdCancela->setCursor(Qt::ArrowCursor); // over the hourglass of the box, a button that still answers
    CmdCancela->hide();

    // CmdCancela is connected per update inside CmdAtualize_Click, to that run's own Andamento,
    // not here.
    connect(CmdVeja, &QPushButton::clicked, this, &Sobre::CmdVeja_Click);
    connect(CmdFechar, &QPushButton::clicked, this, &Sobre::CmdFechar_Click);
    connect(CmdAcesse, &QPushButton::clicked, this, &Sobre::CmdAcesse_Click);
    connect(CmdAssista, &QPushButton::clicked, this, &Sobre::CmdAssista_Click);
    connect(CmdAtualize, &QPushButton::clicked, this, &Sobre::CmdAtualize_Click);
}

void Sobre::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    CmdFechar->hide();
    LblVersao->setText(QStringLiteral("Orvalen - Lumedra®  ") + Versao_Programa() + QStringLiteral(" - Zazadava Zeradarere"));
    Label2->setText(QStringLiteral("Este programa é protegido pelas leis de direitos autorais. "
                                   "Orvalen Zuvururu Personalizados - todos os direitos reservados © ")
                    + Clock::today().toString(QStringLiteral("yyyy")));
    CmdVeja->setText(QStringLiteral("Veja as novidades da versão ") + Versao_Programa());
    // Shows the version from Atualizacao::fonteVersaoSistema, next to CmdVeja's running version
    // from Versao_Programa.
    CmdAtualize->setText(QStringLiteral("Atualize o OrvLumedra para a versão ") + Atualizacao::fonteVersaoSistema());
    Carrega_Novidades();
}

void Sobre::Carrega_Novidades()
{
    // Clearing first keeps repeated calls from adding the news twice.
    LstSobre->clear();
    LstSobre->addItems(Atualizacao::Novidades());
}

void Sobre::CmdVeja_Click()
{
    // Only x changes; the list keeps its y. It slides over the labels and buttons. Raising the
    // list and then CmdFechar keeps the close button clickable on top of it.
    LstSobre->move(Kit::px(kListaVisivel), LstSobre->y());
    LstSobre->raise();
    CmdFechar->show();
    CmdFechar->raise();
}

void Sobre::CmdFechar_Click()
{
    // Moving the list back out of view keeps its items, so opening it again needs no reload.
    LstSobre->move(Kit::px(kListaFora), LstSobre->y());
    CmdFechar->hide();
}

void Sobre::CmdAcesse_Click()
{
    abrePagina(QStringLiteral("about/info_page"));
}

void Sobre::CmdAssista_Click()
{
    abrePagina(QStringLiteral("about/video_page"));
}

void Sobre::abrePagina(const QString &chave)
{
    // The connection check comes before the address is read from Settings under chave. A failed
    // open reports the address itself, with QChar(13) as the line break.
    if (!Tem_Internet()) {
        Msg::box(QStringLiteral("Não há Conexão com a Internet!") + QChar(13) + QStringLiteral("Examine e tente novamente."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    const QString endereco = Settings::text(chave);
    if (!Abre_Link(endereco))
        Msg::box(QStringLiteral("Não foi possível abrir o endereço:") + QChar(13) + endereco, Msg::Ok,
                 Msg::Exclamation, Titulo());
}

void Sobre::CmdAtualize_Click()
{
    if (!Tem_Internet()) {
        Msg::box(QStringLiteral("Não há Conexão com a Internet!") + QChar(13) + QStringLiteral("Examine e tente novamente."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return;
    }
    // One update at a time; the window stays open until it ends.
    CmdAtualize->setEnabled(false);
    // The Andamento lives on the stack for the length of Atualiza_Versao. Ocupacao is declared
    // after it, so it is destroyed first: its cleanup clears m_andamento before the object it
    // points to goes. Swapping the two declarations would leave keyPressEvent and closeEvent a
    // dangling pointer.
    Atualizacao::Andamento andamento;
    connect(&andamento, &Atualizacao::Andamento::inicio, this, [this] { mostraAndamento(true); });
    connect(&andamento, &Atualizacao::Andamento::fim, this, [this] { mostraAndamento(false); });
    connect(&andamento, &Atualizacao::Andamento::progresso, this, [this](qint64 recebidos, qint64 total, bool assinatura) {
        LblAndamento->setText(Atualizacao::Texto_Andamento(recebidos, total, assinatura));
    });
    // The receiver is the local Andamento, so Qt drops this connection when it is destroyed.
    // Repeated updates therefore never pile up cancel connections on CmdCancela.
    connect(CmdCancela, &QPushButton::clicked, &andamento, &Atualizacao::Andamento::desiste);
    m_andamento = &andamento;
    const Ocupacao ocupacao(this, [this] {
        m_andamento = nullptr;
        mostraAndamento(false);
        CmdAtualize->setEnabled(true);
    });
    // While this runs, the inicio, fim and progresso signals drive mostraAndamento and
    // LblAndamento through the lambdas above.
    Atualizacao::Atualiza_Versao(&andamento);
}

void Sobre::mostraAndamento(bool baixando)
{
    // LblAndamento's visibility is the state flag. A repeated call, such as fim followed by
    // Ocupacao's cleanup, returns without resetting the text, the cursor or the focus.
    if (baixando == LblAndamento->isVisible())
        return;
    CmdAtualize->setVisible(!baixando);
    LblAndamento->setVisible(baixando);
    CmdCancela->setVisible(baixando);
    if (baixando) {
        LblAndamento->setText(Atualizacao::Texto_Andamento(0, -1, false));
        setCursor(Qt::WaitCursor); // the box's pointer, over the download
        CmdCancela->setFocus(Qt::OtherFocusReason);
    } else {
        unsetCursor();
        LblAndamento->clear();
        // Focus goes back to CmdAtualize only when it was on the now-hidden CmdCancela or nowhere,
        // so a widget the user moved to keeps it.
        if (CmdCancela->hasFocus() || !focusWidget())
            CmdAtualize->setFocus(Qt::OtherFocusReason);
    }
}

void Sobre::keyPressEvent(QKeyEvent *event)
{
    // Esc cancels only without modifiers while a download is shown. Any other key, and Esc when
    // nothing runs, gets Janela's own handling.
    if (m_andamento && LblAndamento->isVisible() && event->key() == Qt::Key_Escape
        && event->modifiers() == Qt::NoModifier) {
        m_andamento->desiste();
        return;
    }
    Janela::keyPressEvent(event);
}

void Sobre::closeEvent(QCloseEvent *event)
{
    // Giving up first lets Atualiza_Versao end, and with it CmdAtualize_Click.
    if (m_andamento)
        m_andamento->desiste();
    Janela::closeEvent(event);
}

void Registra_Janela_Sobre()
{
    // The factory key is the same name the constructor passes to Janela.
    Registra_Fabrica(QStringLiteral("Sobre"), [] { return new Sobre; });
}
