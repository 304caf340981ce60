// The palette of the windows and the controls built with their object names: panel, captions,
// boxes, combo boxes, options, check boxes, buttons, frames and the buttons' pictures.
#include "Kit.h"

#include "Funcoes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QKeyEvent>
#include <QRadioButton>

namespace Kit {

void Cores_Painel(QWidget *form)
{
    form->setAutoFillBackground(true);
    QPalette p = form->palette();
    p.setColor(QPalette::Window, Fundo);
    p.setColor(QPalette::WindowText, Amarelo);
    form->setPalette(p);
}

void Painel(QWidget *form, const QString &titulo, int largura, int altura, const QString &fonte, double pontos)
{
    form->setWindowTitle(titulo);
    form->setFixedSize(px(largura), px(altura));
    Cores_Painel(form);
    form->setFont(Fonte(fonte, pontos));
    Teclado_Botoes();
}

void CorTexto(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::Text, cor);
    p.setColor(QPalette::ButtonText, cor);
    w->setPalette(p);
}

void ListaLegivel(QComboBox *c)
{
    QAbstractItemView *v = c->view();
    QPalette lp = v->palette();
    lp.setColor(QPalette::Base, Qt::black);
    lp.setColor(QPalette::Window, Qt::black);
    lp.setColor(QPalette::Text, Qt::white);
    lp.setColor(QPalette::WindowText, Qt::white);
    lp.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    lp.setColor(QPalette::HighlightedText, Qt::white);
    v->setPalette(lp);
    // A style sheet of the combo box, of its window or of the program would paint over the
    // palette: only then does the list get a style sheet of its own (each one costs the
    // opening of its window a style of its own).
    bool folha = qApp && !qApp->styleSheet().isEmpty();
    for (const QWidget *w = c; w && !folha; w = w->parentWidget())
        folha = !w->styleSheet().isEmpty();
    if (folha)
        v->setStyleSheet(QStringLiteral("QAbstractItemView { background: black; color: white; "
                                    "selection-background-color: #000080; selection-color: white; }"));
}

namespace {

// The kit's combo box colours its drop-down list when the list first opens: building the
// list's window costs more than the combo box itself, and most lists of a window are never
// opened.
class ComboKit : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override
    {
        if (!m_listaPronta) {
            m_listaPronta = true;
            ListaLegivel(this);
        }
        QComboBox::showPopup();
    }

private:
    bool m_listaPronta = false;
};

} // namespace

void CaixaPreta(QWidget *w, const QColor &texto)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, texto);
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::ButtonText, texto);
    p.setColor(QPalette::Button, Qt::black);
    w->setPalette(p);
    // The drop-down list of a combo box is a view of its own (the kit's combo boxes colour
    // theirs when it first opens).
    if (auto *c = qobject_cast<QComboBox *>(w); c && !dynamic_cast<ComboKit *>(c))
        ListaLegivel(c);
}

namespace {

// The width of a caption's text in its font. Measuring shapes the text, which costs more than
// building the caption: the windows' captions are measured once per font and text.
int Largura_Texto(const QFont &fonte, const QString &texto)
{
    static QHash<QString, int> larguras;
    const QString chave = fonte.key() + QChar(0x1F) + texto;
    const auto it = larguras.constFind(chave);
    if (it != larguras.constEnd())
        return *it;
    const int w = QFontMetrics(fonte).horizontalAdvance(texto);
    larguras.insert(chave, w);
    return w;
}

} // namespace

QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura)
{
    auto *lb = new QLabel(texto, pai);
    lb->setObjectName(nome);
    CorTexto(lb, Amarelo);
    geo(lb, l, t, largura, altura);
    // Room for the whole text in the face that stands in for the form's font.
    const int preciso = Largura_Texto(lb->font(), texto) + 2;
    if (!texto.contains(QLatin1Char('\n')) && preciso > lb->width())
        lb->resize(preciso, lb->height());
    return lb;
}

void Cresce_A_Esquerda(QLabel *rotulo)
{
    const QFontMetrics fm = rotulo->fontMetrics();
    const int largura = qMax(rotulo->width(), fm.horizontalAdvance(rotulo->text()) + 4);
    rotulo->setGeometry(rotulo->geometry().right() + 1 - largura, rotulo->y(), largura,
                        qMax(rotulo->height(), fm.height()));
}

void Antes_De(QLabel *rotulo, const QWidget *caixa)
{
    const int preciso = rotulo->fontMetrics().horizontalAdvance(rotulo->text()) + 2;
    const int direita = qMin(rotulo->geometry().right(), caixa->x() - 1);
    const int largura = qMax(preciso, direita + 1 - rotulo->x());
    rotulo->setGeometry(direita + 1 - largura, rotulo->y(), largura, rotulo->height());
}

QLabel *Rotulo_Tamanho(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                       double pontos)
{
    auto *lb = new QLabel(texto, pai);
    lb->setObjectName(nome);
    lb->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
    CorTexto(lb, Amarelo);
    geo(lb, l, t, largura, altura);
    const int preciso = lb->fontMetrics().horizontalAdvance(texto) + 2;
    if (!texto.contains(QLatin1Char('\n')) && preciso > lb->width())
        lb->resize(preciso, lb->height());
    return lb;
}

QLineEdit *Caixa(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, const QString &modo,
                 int maximo)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    CaixaPreta(e);
    geo(e, l, t, largura, altura);
    if (!modo.isEmpty())
        Filtro(e, modo);
    if (maximo > 0)
        Limita_Digitacao(e, maximo);
    return e;
}

QLineEdit *CaixaLeitura(QWidget *pai, const QString &nome, int l, int t, int largura, int altura)
{
    auto *e = Caixa(pai, nome, l, t, largura, altura);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

QComboBox *Combo(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, bool editavel)
{
    auto *c = new ComboKit(pai);
    c->setObjectName(nome);
    if (editavel) {
        // The box's own line edit makes it editable; the drop-down is built when it first opens.
        auto *texto = new QLineEdit(c);
        texto->setPalette(c->palette());
        c->setLineEdit(texto);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
    }
    CaixaPreta(c);
    geo(c, l, t, largura, altura);
    return c;
}

QComboBox *Caixa_Mes(QWidget *pai, const QString &nome, int l, int t, int largura, int altura)
{
    QComboBox *c = Combo(pai, nome, l, t, largura, altura, true);
    c->lineEdit()->setReadOnly(true);
    return c;
}

namespace {

// The order in which the kit's options were made.
const char *const kOrdemDaOpcao = "orvOrdemDaOpcao";

// The kit's option keeps its group's stop of Tab on the chosen option: Qt moves that stop to
// whichever option takes the focus, chosen or not, and never when the program chooses one.
// Its arrow keys step through its group in the group's order, never by the places on the
// screen, and never give the focus back to the option after its click step moved it.
class OpcaoKit : public QRadioButton {
public:
    OpcaoKit(const QString &texto, QWidget *pai) : QRadioButton(texto, pai)
    {
        static int feitas = 0;
        setProperty(kOrdemDaOpcao, ++feitas);
        connect(this, &QAbstractButton::toggled, this, [this](bool escolhida) {
            if (escolhida)
                Parada_Das_Opcoes(this);
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        int passo = 0;
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Down)
            passo = 1;
        else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up)
            passo = -1;
        if (passo != 0) {
            // Shift takes the same step (a hand still holds it right after Shift+Tab); with
            // Ctrl, Alt or Meta the arrow does nothing, where Qt would move by screen place.
            const auto outras = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
            if ((event->modifiers() & outras) || Passo_Das_Opcoes(this, passo)) {
                event->accept();
                return;
            }
        }
        QRadioButton::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QRadioButton::focusInEvent(event);
        Parada_Das_Opcoes(this);
    }
};

// An option or a check box of the panel: its name, Tahoma in yellow, its place.
template <class Botao>
Botao *Amarela(Botao *b, const QString &nome, int l, int t, int largura, int altura, double pontos)
{
    b->setObjectName(nome);
    b->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
    CorTexto(b, Amarelo);
    geo(b, l, t, largura, altura);
    return b;
}

} // namespace

int Ordem_Da_Opcao(const QRadioButton *opcao)
{
    return opcao->property(kOrdemDaOpcao).toInt();
}

QRadioButton *Opcao(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                    double pontos)
{
    return Amarela(new OpcaoKit(texto, pai), nome, l, t, largura, altura, pontos);
}

QCheckBox *Marca(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                 double pontos)
{
    return Amarela(new QCheckBox(texto, pai), nome, l, t, largura, altura, pontos);
}

QPushButton *Botao(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    geo(b, l, t, largura, altura);
    return b;
}

QGroupBox *Moldura(QWidget *pai, const QString &nome, const QString &titulo, int l, int t, int largura, int altura)
{
    auto *g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    g->setAutoFillBackground(true);
    // A yellow title; the buttons, lists and folder views the frame holds keep their own
    // readable colours.
    QPalette p = pai->palette();
    p.setColor(QPalette::WindowText, Amarelo);
    g->setPalette(p);
    geo(g, l, t, largura, altura);
    return g;
}

const QIcon &Figura_Padrao(QStyle::StandardPixmap figura)
{
    static QHash<int, QIcon> figuras;
    auto it = figuras.find(int(figura));
    if (it == figuras.end())
        it = figuras.insert(int(figura), QApplication::style()->standardIcon(figura));
    return *it;
}

QPushButton *BotaoFigura(QWidget *pai, const QString &nome, const QIcon &figura, const QString &dica, int l, int t,
                         int largura, int altura, const QString &texto)
{
    auto *b = Botao(pai, nome, texto, l, t, largura, altura);
    b->setIcon(figura);
    const int lado = qMax(16, qMin(b->height() - 10, 32));
    b->setIconSize(QSize(lado, lado));
    b->setToolTip(dica);
    return b;
}

QIcon Figura_Impressora()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10)); // paper in
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2); // body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 19, 16, 10)); // paper out
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(11, 23), QPointF(21, 23));
    p.drawLine(QPointF(11, 26), QPointF(19, 26));
    p.setBrush(QColor(0x20, 0xC0, 0x20));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(24, 15, 3, 3));
    return QIcon(pm);
}

} // namespace Kit
