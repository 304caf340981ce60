#include "Kit.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "VbText.h"

#include <QAbstractItemView>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QToolButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileSystemModel>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace Kit {

namespace {

class EnterNoBotao : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !obj->isWidgetType())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter) || ke->isAutoRepeat()
            || (ke->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *b = qobject_cast<QAbstractButton *>(obj);
        // Keys reach the widget that has the focus.
        if (!b || !(qobject_cast<QPushButton *>(b) || qobject_cast<QToolButton *>(b)) || !b->isEnabled())
            return false;
        b->click();
        return true;
    }
};

// The menu bar whose shared letters the kit drives, and the command of it that such a letter
// highlighted last.
QPointer<QMenuBar> g_barra;
QPointer<QAction> g_destacada;
QPointer<QWidget> g_focoAntes; // where the focus was when the letter first came

// The keys of the program's windows, before any shortcut: the access keys of the active feature
// window win over the main menu's (Alt with a letter that one of the window's buttons or
// captions underlines goes to that control); a letter that several entries of the menu bar
// underline moves between them; Ctrl+F4 closes the active child window; and Alt with a
// character that nothing takes types nothing.
class TeclasDaJanela : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        const QEvent::Type tipo = event->type();
        if (tipo == QEvent::MouseButtonPress && g_destacada)
            apagaDestaque(); // a click ends the highlight and goes on
        if ((tipo != QEvent::ShortcutOverride && tipo != QEvent::KeyPress) || !obj->isWidgetType())
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        auto *w = static_cast<QWidget *>(obj);
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        // The key is taken: its shortcut override is accepted, so that it comes as a key press,
        // and the press acts.
        const auto toma = [&](const std::function<void()> &acao) {
            ke->accept();
            if (tipo == QEvent::KeyPress && !ke->isAutoRepeat())
                acao();
            return true;
        };

        // Ctrl+F4 closes the active child window through its closing step, on every platform
        // (Qt binds it only where the platform's keys are Windows' own).
        if (mods == Qt::ControlModifier && ke->key() == Qt::Key_F4)
            if (QMdiSubWindow *sub = filhaAtiva(w))
                return toma([sub] { sub->close(); });

        // Alt in a menu of the bar is the start of Alt with a letter: the menu stays open for it.
        if (tipo == QEvent::KeyPress && ke->key() == Qt::Key_Alt && menuDaBarra(w))
            return true;
        if (mods == Qt::AltModifier) {
            if (QWidget *alvo = controleDaTecla(w, ke->key()))
                return toma([alvo] {
                    apagaDestaque();
                    aciona(alvo);
                });
            const QList<QAction *> entradas = entradasDaLetra(w, ke->key());
            if (entradas.size() > 1)
                return toma([entradas] { avanca(entradas); });
        }

        if (g_destacada && (!g_barra || g_barra->activeAction() != g_destacada))
            g_destacada = nullptr; // the mouse moved on
        if (g_destacada) {
            if (mods == Qt::NoModifier && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter))
                return toma([] {
                    const QPointer<QAction> comando = g_destacada;
                    apagaDestaque();
                    if (comando)
                        comando->trigger();
                });
            if (mods == Qt::NoModifier && ke->key() == Qt::Key_Escape)
                return toma([] { apagaDestaque(); });
            if (tipo == QEvent::KeyPress && !modificadora(ke->key()))
                apagaDestaque(); // and the key goes on
        }

        // What no control and no menu took types nothing into a box.
        if (tipo == QEvent::KeyPress && Tecla_De_Acesso(ke) && (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            return true;
        return false;
    }

private:
    static bool modificadora(int tecla)
    {
        return (tecla >= Qt::Key_Shift && tecla <= Qt::Key_ScrollLock) || tecla == Qt::Key_AltGr
            || tecla == Qt::Key_Super_L || tecla == Qt::Key_Super_R;
    }

    // The child window the key is for: the one the focus is in, or the main window's active
    // child when the focus is elsewhere in the main window. None when a dialog or a menu has
    // the keys.
    static QMdiSubWindow *filhaAtiva(QWidget *foco)
    {
        for (QWidget *w = foco; w; w = w->parentWidget()) {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(w))
                return sub;
            if (w->isWindow())
                break;
        }
        auto *area = foco->window()->findChild<QMdiArea *>();
        return area ? area->activeSubWindow() : nullptr;
    }

    // Whether a widget is one of the bar's menus, open.
    static bool menuDaBarra(QWidget *w)
    {
        auto *menu = qobject_cast<QMenu *>(w);
        return menu && g_barra && g_barra->actions().contains(menu->menuAction());
    }

    // The entries of the menu bar that Alt with the key names, in the bar's order; none when the
    // key is not for the bar's window or one of its menus.
    static QList<QAction *> entradasDaLetra(QWidget *foco, int tecla)
    {
        QList<QAction *> entradas;
        if (!g_barra || !g_barra->isVisible())
            return entradas;
        if (foco->window() != g_barra->window() && !menuDaBarra(foco))
            return entradas;
        const QKeySequence procurada(QKeyCombination(Qt::AltModifier, Qt::Key(tecla)));
        for (QAction *a : g_barra->actions())
            if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == procurada)
                entradas << a;
        return entradas;
    }

    // The next entry of a shared letter: a menu opens with its first item highlighted; a
    // command is highlighted, and runs only on Enter.
    static void avanca(const QList<QAction *> &entradas)
    {
        const int atual = entradas.indexOf(g_barra->activeAction());
        if (atual < 0)
            g_focoAntes = QApplication::focusWidget();
        QAction *proxima = entradas.at((atual + 1) % entradas.size());
        g_destacada = nullptr;
        g_barra->setActiveAction(proxima);
        if (QMenu *menu = proxima->menu()) {
            for (QAction *a : menu->actions())
                if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
                    menu->setActiveAction(a);
                    break;
                }
        } else {
            g_destacada = proxima;
        }
    }

    // Takes the highlight off the command, leaving the bar as a click elsewhere leaves it.
    static void apagaDestaque()
    {
        const bool destacada = g_destacada && g_barra && g_barra->activeAction() == g_destacada;
        g_destacada = nullptr;
        if (destacada) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(g_barra, &esc);
        }
        // The bar took the focus when its menu closed: it goes back where it was.
        if (g_barra && g_barra->hasFocus()) {
            if (g_focoAntes && g_focoAntes->window() == g_barra->window())
                g_focoAntes->setFocus(Qt::OtherFocusReason);
            else
                g_barra->clearFocus();
        }
    }

    static QWidget *controleDaTecla(QWidget *foco, int tecla)
    {
        // The feature window the focus is in; a dialog of its own is none.
        Janela *janela = nullptr;
        for (QWidget *w = foco; w && !(janela = qobject_cast<Janela *>(w)); w = w->parentWidget())
            if (w->isWindow())
                break;
        if (!janela)
            return nullptr;
        const QKeySequence procurada(QKeyCombination(Qt::AltModifier, Qt::Key(tecla)));
        const auto pronto = [janela](QWidget *w) { return w->isEnabled() && w->isVisibleTo(janela); };
        for (QAbstractButton *b : janela->findChildren<QAbstractButton *>())
            if (pronto(b) && QKeySequence::mnemonic(b->text()) == procurada)
                return b;
        for (QLabel *l : janela->findChildren<QLabel *>())
            if (l->buddy() && pronto(l) && pronto(l->buddy()) && QKeySequence::mnemonic(l->text()) == procurada)
                return l->buddy();
        return nullptr;
    }

    static void aciona(QWidget *alvo)
    {
        auto *b = qobject_cast<QAbstractButton *>(alvo);
        if (!b || (b->focusPolicy() & Qt::TabFocus))
            alvo->setFocus(Qt::ShortcutFocusReason);
        if (b)
            b->click();
    }
};

} // namespace

void Letras_Comuns(QMenuBar *barra)
{
    Teclado_Botoes();
    g_barra = barra;
}

void Teclado_Botoes()
{
    static QPointer<EnterNoBotao> filtro;
    if (filtro || !QCoreApplication::instance())
        return;
    filtro = new EnterNoBotao(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filtro);
    QCoreApplication::instance()->installEventFilter(new TeclasDaJanela(filtro));
}

void Filtro(QWidget *ctl, const QString &modo, std::function<void()> mudou)
{
    Instala_KeyPress(ctl, [modo, mudou = std::move(mudou)](int k) {
        if (mudou)
            mudou();
        return Filtra_Tecla(k, modo);
    });
}

QString Texto_Da_Caixa(const QWidget *ctl)
{
    if (auto *e = qobject_cast<const QLineEdit *>(ctl))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(ctl))
        return c->currentText();
    return QString();
}

void Filtro_Limitado(QWidget *ctl, const QString &modo, int limite, std::function<void()> mudou)
{
    Instala_KeyPress(ctl, [ctl, modo, limite, mudou = std::move(mudou)](int k) {
        if (mudou)
            mudou();
        if (Texto_Da_Caixa(ctl).size() >= limite)
            return 0;
        return Filtra_Tecla(k, modo);
    });
}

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

QRadioButton *Opcao(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                    double pontos)
{
    auto *o = new QRadioButton(texto, pai);
    o->setObjectName(nome);
    o->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
    CorTexto(o, Amarelo);
    geo(o, l, t, largura, altura);
    return o;
}

QCheckBox *Marca(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                 double pontos)
{
    auto *m = new QCheckBox(texto, pai);
    m->setObjectName(nome);
    m->setFont(Fonte(QStringLiteral("Tahoma"), pontos));
    CorTexto(m, Amarelo);
    geo(m, l, t, largura, altura);
    return m;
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

namespace {

class FiltroSaida : public QObject {
public:
    FiltroSaida(QObject *pai, std::function<void()> passo) : QObject(pai), m_passo(std::move(passo)) {}

protected:
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        // A drop-down list opening and a switch to another program are no leaving of the box.
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
            if (r != Qt::PopupFocusReason && r != Qt::ActiveWindowFocusReason)
                m_passo();
        }
        return QObject::eventFilter(obj, event);
    }

private:
    std::function<void()> m_passo;
};

} // namespace

void Foco_Ao_Ativar(QWidget *janela, QWidget *campo)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(janela->parentWidget()))
        QObject::connect(sub, &QMdiSubWindow::aboutToActivate, campo, [campo] { campo->setFocus(); });
}

void Ordem_Tab(QWidget *janela, std::initializer_list<QWidget *> ordem)
{
    const auto naOrdem = [&](const QWidget *w) {
        for (; w && w != janela; w = w->parentWidget())
            if (std::find(ordem.begin(), ordem.end(), w) != ordem.end())
                return true;
        return false;
    };
    for (QWidget *w : janela->findChildren<QWidget *>())
        if ((w->focusPolicy() & Qt::TabFocus) && !naOrdem(w))
            w->setFocusPolicy((w->focusPolicy() & Qt::ClickFocus) ? Qt::ClickFocus : Qt::NoFocus);
    QWidget *antes = nullptr;
    for (QWidget *w : ordem) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            w->setFocusPolicy(Qt::StrongFocus);
        if (antes)
            QWidget::setTabOrder(antes, w);
        antes = w;
    }
    if (ordem.size() > 0)
        (*ordem.begin())->setFocus();
}

void AoSair(QWidget *w, std::function<void()> passo)
{
    w->installEventFilter(new FiltroSaida(w, std::move(passo)));
}

QString Texto_Registros(int quantidade)
{
    const QString numero = quantidade == 0 ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantidade);
    return numero + QStringLiteral(" Registro(s)");
}

QListWidget *Lista(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, double pontos,
                   const QString &fonte)
{
    auto *lista = new QListWidget(pai);
    lista->setObjectName(nome);
    lista->setFont(Fonte(fonte, pontos));
    lista->setUniformItemSizes(true);
    CaixaPreta(lista);
    geo(lista, l, t, largura, altura);
    return lista;
}

// ---- ListaOrdenada

// Under AddressSanitizer the lines come from the heap one by one: a slot of the free list is
// memory the sanitizer counts as in use, so a line used after its list was read again would
// read another line with no report; from the heap it is reported as used after free.
#if defined(__SANITIZE_ADDRESS__)
#define ORV_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_ASAN 1
#endif
#endif
#ifndef ORV_ASAN
#define ORV_ASAN 0
#endif

namespace {

// A line of the sorted list with its text and its row's identity kept beside it: an item's own
// data is a list of roles that grows, and a month of lines goes in at every opening of a window.
class LinhaComId : public QListWidgetItem {
public:
    LinhaComId(const QString &texto, const QVariant &id) : m_texto(texto), m_id(id) {}

    QVariant data(int papel) const override
    {
        if (papel == Qt::DisplayRole || papel == Qt::EditRole)
            return m_texto;
        return papel == Qt::UserRole ? m_id : QListWidgetItem::data(papel);
    }
    void setData(int papel, const QVariant &valor) override
    {
        if (papel == Qt::DisplayRole || papel == Qt::EditRole)
            m_texto = valor.toString();
        else if (papel == Qt::UserRole)
            m_id = valor;
        QListWidgetItem::setData(papel, valor); // the list hears of it
    }
    QListWidgetItem *clone() const override { return new LinhaComId(*this); }

#if !ORV_ASAN
    // A month of lines comes and goes at every opening of a window: the lines take their
    // memory from a free list of their own, kept for the next month, not line by line from
    // the heap.
    static void *operator new(std::size_t tamanho);
    static void operator delete(void *p, std::size_t tamanho);
#endif

private:
    QString m_texto;
    QVariant m_id;
};

#if !ORV_ASAN

struct ReservaDeLinhas {
    union Vaga {
        Vaga *proxima;
        alignas(LinhaComId) unsigned char linha[sizeof(LinhaComId)];
    };
    static constexpr int kPorBloco = 512;
    std::vector<std::unique_ptr<Vaga[]>> blocos;
    Vaga *livre = nullptr;

    void *toma()
    {
        if (!livre) {
            blocos.push_back(std::make_unique_for_overwrite<Vaga[]>(kPorBloco));
            Vaga *b = blocos.back().get();
            for (int i = 0; i < kPorBloco; ++i)
                b[i].proxima = i + 1 < kPorBloco ? &b[i + 1] : nullptr;
            livre = b;
        }
        Vaga *v = livre;
        livre = v->proxima;
        return v;
    }
    void devolve(void *p)
    {
        auto *v = static_cast<Vaga *>(p);
        v->proxima = livre;
        livre = v;
    }
};

// Never taken down: a list that outlives the program's other statics still gives its lines back.
ReservaDeLinhas &reservaDeLinhas()
{
    static ReservaDeLinhas *r = new ReservaDeLinhas;
    return *r;
}

void *LinhaComId::operator new(std::size_t tamanho)
{
    return tamanho == sizeof(LinhaComId) ? reservaDeLinhas().toma() : ::operator new(tamanho);
}

void LinhaComId::operator delete(void *p, std::size_t tamanho)
{
    if (tamanho == sizeof(LinhaComId))
        reservaDeLinhas().devolve(p);
    else
        ::operator delete(p);
}
#endif

} // namespace

ListaOrdenada::ListaOrdenada(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, double pontos,
                             const QString &fonte)
    : QListWidget(pai)
{
    setObjectName(nome);
    setFont(Fonte(fonte, pontos));
    setUniformItemSizes(true);
    // The list keeps its order itself, by the program's one text order.
    setSortingEnabled(false);
    geo(this, l, t, largura, altura);
}

QLabel *ListaOrdenada::Contador(const QString &nome, int l, int t, int largura, int altura)
{
    auto *lb = new QLabel(QStringLiteral("0 Registros"), parentWidget());
    lb->setObjectName(nome);
    lb->setFont(Fonte(QStringLiteral("Courier New"), 9.75));
    CorTexto(lb, Amarelo);
    geo(lb, l, t, largura, altura);
    ligaContador(lb);
    return lb;
}

void ListaOrdenada::ligaContador(QLabel *rotulo)
{
    m_contador = rotulo;
}

void ListaOrdenada::atualizaContador()
{
    if (m_contador)
        m_contador->setText(Texto_Registros(count()));
}

QListWidgetItem *ListaOrdenada::adiciona(const QString &linha, const QVariant &id)
{
    auto *item = new LinhaComId(linha, id);
    aplicaMarca(item);
    // After the lines it does not come before.
    int de = 0, ate = count();
    while (de < ate) {
        const int meio = (de + ate) / 2;
        if (Compara_Texto(linha, QListWidget::item(meio)->text()) < 0)
            ate = meio;
        else
            de = meio + 1;
    }
    insertItem(de, item);
    atualizaContador();
    return item;
}

void ListaOrdenada::carrega(const QVector<std::pair<QString, QVariant>> &linhas)
{
    clear();
    const QVector<int> lugares = Ordem_Itens(linhas);
    {
        // Each line takes its identity before it goes in, and the lines go in unheard: the
        // view then learns of them all at once, as after any change of the whole contents.
        const QSignalBlocker silencio(model());
        for (int k : lugares) {
            auto *i = new LinhaComId(linhas[k].first, linhas[k].second);
            aplicaMarca(i);
            insertItem(count(), i);
        }
    }
    reset();
    atualizaContador();
}

void ListaOrdenada::limpa()
{
    clear();
    atualizaContador();
}

bool ListaOrdenada::remove(const QVariant &id)
{
    QListWidgetItem *i = itemDoId(id);
    if (!i)
        return false;
    delete i;
    atualizaContador();
    return true;
}

QListWidgetItem *ListaOrdenada::itemDoId(const QVariant &id) const
{
    if (!id.isValid())
        return nullptr;
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole) == id)
            return item(i);
    return nullptr;
}

QVariant ListaOrdenada::idDe(const QListWidgetItem *item)
{
    return item ? item->data(Qt::UserRole) : QVariant();
}

QListWidgetItem *ListaOrdenada::selecionado() const
{
    QListWidgetItem *i = currentItem();
    return (i && i->isSelected()) ? i : nullptr;
}

QStringList ListaOrdenada::linhas() const
{
    QStringList l;
    l.reserve(count());
    for (int i = 0; i < count(); ++i)
        l << item(i)->text();
    return l;
}

QVector<QVariant> ListaOrdenada::ids() const
{
    QVector<QVariant> v;
    v.reserve(count());
    for (int i = 0; i < count(); ++i)
        v << item(i)->data(Qt::UserRole);
    return v;
}

void ListaOrdenada::setMarcavel(bool marcavel)
{
    m_marcavel = marcavel;
    for (int i = 0; i < count(); ++i)
        aplicaMarca(item(i));
}

void ListaOrdenada::aplicaMarca(QListWidgetItem *i) const
{
    if (m_marcavel) {
        i->setFlags(i->flags() | Qt::ItemIsUserCheckable);
        if (!i->data(Qt::CheckStateRole).isValid())
            i->setCheckState(Qt::Unchecked);
    }
}

bool ListaOrdenada::marcado(int linha) const
{
    const QListWidgetItem *i = item(linha);
    return i && i->checkState() == Qt::Checked;
}

void ListaOrdenada::marca(int linha, bool marcado)
{
    if (QListWidgetItem *i = item(linha))
        i->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

void ListaOrdenada::marcaTodos(bool marcado)
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// ---- Pisca

Pisca::Pisca(QObject *pai, std::function<void(bool)> passo, int ms)
    : QObject(pai), m_timer(new QTimer(this)), m_passo(std::move(passo))
{
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_aceso = !m_aceso;
        m_passo(m_aceso);
    });
    m_timer->start();
}

void Pisca::apaga()
{
    m_aceso = false;
    m_passo(false);
}

// ---- progress

int Marcas(double fracao, int largura)
{
    return int(std::nearbyint(fracao * 100.0 / (100.0 / largura)));
}

QString Percentual(double fracao, bool metadeAoPar)
{
    const long long p = metadeAoPar ? Vb::roundEven(fracao * 100.0) : std::llround(fracao * 100.0);
    return (p == 0 ? QString() : QString::number(p)) + QStringLiteral("%");
}

Progresso::Progresso(QLabel *barra, QLabel *percentual, int marcas, QChar marca)
    : m_barra(barra), m_percentual(percentual), m_marcas(marcas), m_marca(marca)
{
}

void Progresso::mostra(double atual, double total)
{
    const double f = total > 0 ? atual / total : 0.0;
    if (m_barra)
        m_barra->setText(QString(qBound(0, Marcas(f, m_marcas), m_marcas), m_marca));
    if (m_percentual)
        m_percentual->setText(Percentual(f));
}

void Progresso::completo()
{
    if (m_barra)
        m_barra->setText(QString(m_marcas, m_marca));
    if (m_percentual)
        m_percentual->setText(QStringLiteral("100%"));
}

void Progresso::limpa()
{
    if (m_barra)
        m_barra->clear();
    if (m_percentual)
        m_percentual->setText(QStringLiteral("0%"));
}

// ---- pickers

SeletorPasta::SeletorPasta(QWidget *pai, const QString &nome, int l, int t, int largura, int altura)
    : QFrame(pai), m_arvore(new QTreeView(this)), m_modelo(new QFileSystemModel(this))
{
    setObjectName(nome);
    setFrameShape(QFrame::StyledPanel);
    geo(this, l, t, largura, altura);
    m_modelo->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_modelo->setRootPath(QDir::rootPath());
    m_arvore->setModel(m_modelo);
    for (int c = 1; c < m_modelo->columnCount(); ++c)
        m_arvore->hideColumn(c);
    m_arvore->header()->hide();
    m_arvore->setObjectName(nome + QStringLiteral("_Arvore"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->addWidget(m_arvore);
    connect(m_arvore->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &i) {
        if (!i.isValid())
            return;
        const QString p = m_modelo->filePath(i);
        if (p == m_pasta)
            return;
        m_pasta = p;
        emit pastaMudou(m_pasta);
    });
    connect(this, &SeletorPasta::pastaMudou, this, &SeletorPasta::pastaEscolhida);
    const auto escolhe = [this](const QModelIndex &i) {
        if (i.isValid() && m_modelo->filePath(i) == m_pasta)
            emit pastaEscolhida(m_pasta);
    };
    connect(m_arvore, &QTreeView::clicked, this, escolhe);
    connect(m_arvore, &QTreeView::activated, this, escolhe);
}

QString SeletorPasta::pasta() const
{
    return m_pasta;
}

void SeletorPasta::definePasta(const QString &pasta)
{
    const QString p = QDir::cleanPath(QDir(pasta).absolutePath());
    const QModelIndex i = m_modelo->index(p);
    if (i.isValid()) {
        m_arvore->setCurrentIndex(i);
        m_arvore->scrollTo(i);
    }
    if (m_pasta != p) {
        m_pasta = p;
        emit pastaMudou(m_pasta);
    }
}

void SeletorPasta::ligaCaixa(QLineEdit *caixa)
{
    caixa->setText(QDir::toNativeSeparators(m_pasta));
    connect(this, &SeletorPasta::pastaMudou, caixa, [caixa](const QString &p) { caixa->setText(QDir::toNativeSeparators(p)); });
}

SeletorArquivo::SeletorArquivo(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                               const QStringList &filtros)
    : QFrame(pai), m_filtros(filtros)
{
    setObjectName(nome);
    geo(this, l, t, largura, altura);
    m_pastas = new SeletorPasta(this, nome + QStringLiteral("_Pastas"), 0, 0, largura, altura / 2);
    m_arquivos = new QListWidget(this);
    m_arquivos->setObjectName(nome + QStringLiteral("_Arquivos"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_pastas, 1);
    lay->addWidget(m_arquivos, 1);
    connect(m_pastas, &SeletorPasta::pastaMudou, this, [this] { atualiza(); });
    connect(m_arquivos, &QListWidget::currentTextChanged, this, [this] {
        const QString a = arquivo();
        if (!a.isEmpty())
            emit arquivoEscolhido(a);
    });
}

QString SeletorArquivo::pasta() const
{
    return m_pastas->pasta();
}

void SeletorArquivo::definePasta(const QString &pasta)
{
    m_pastas->definePasta(pasta);
    atualiza();
}

QString SeletorArquivo::arquivo() const
{
    const QListWidgetItem *i = m_arquivos->currentItem();
    if (!i || pasta().isEmpty())
        return QString();
    return QDir(pasta()).filePath(i->text());
}

void SeletorArquivo::defineFiltros(const QStringList &filtros)
{
    m_filtros = filtros;
    atualiza();
}

void SeletorArquivo::atualiza()
{
    m_arquivos->clear();
    if (pasta().isEmpty())
        return;
    m_arquivos->addItems(QDir(pasta()).entryList(m_filtros, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// ---- JanelaRegistro

JanelaRegistro::JanelaRegistro(const QString &nome, QWidget *parent) : Janela(nome, parent) {}

void JanelaRegistro::setLista(ListaOrdenada *lista)
{
    m_lista = lista;
    connect(lista, &QListWidget::itemDoubleClicked, this, [this] { edita(); });
    lista->installEventFilter(this);
}

bool JanelaRegistro::eventFilter(QObject *obj, QEvent *event)
{
    if (obj == m_lista && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        removeSelecionado();
    return Janela::eventFilter(obj, event);
}

void JanelaRegistro::setMes(QComboBox *mes)
{
    m_mes = mes;
    AoSair(mes, [this] { recarregaMes(); });
}

void JanelaRegistro::abreMes()
{
    if (m_mes)
        Tenta([this] { Mostra_Periodo(m_mes); });
    recarregaMes();
}

void JanelaRegistro::recarregaMes()
{
    Ampulheta ampulheta;
    m_lista->limpa();
    Limpa_Campos();
    m_emEdicao = QVariant();
    QVector<std::pair<QString, QVariant>> linhas;
    if (Le_Mes(linhas))
        m_lista->carrega(linhas);
    Depois_Da_Mudanca();
}

bool JanelaRegistro::salva()
{
    Ampulheta ampulheta;
    const QVariant antigo = m_emEdicao;
    const std::optional<Gravado> g = Grava(antigo);
    if (!g)
        return false;
    // The stored row was replaced in the save's transaction: now the list follows.
    if (antigo.isValid())
        m_lista->remove(antigo);
    m_lista->adiciona(g->linha, g->id);
    m_emEdicao = QVariant();
    Limpa_Campos();
    Depois_Da_Mudanca();
    return true;
}

void JanelaRegistro::edita()
{
    const QListWidgetItem *item = m_lista ? m_lista->selecionado() : nullptr;
    if (!item)
        return;
    // The line's identity is taken before any question: a dialog gives the screen a turn, and
    // a list read again meanwhile holds other lines.
    const QVariant id = ListaOrdenada::idDe(item);
    if (Dados_Em_Edicao()
        && Msg::box(Pergunta_Sobrepor(), Msg::YesNo, Msg::Question, Titulo(),
                    Sobrepor_Por_Padrao() ? Msg::AnsYes : Msg::AnsNo)
            != Msg::AnsYes)
        return;
    if (!m_lista->itemDoId(id))
        return; // the line went while the question was open
    Ampulheta ampulheta;
    if (!Le(id))
        return;
    // The stored row stays until the edited values are saved in its place.
    m_emEdicao = id;
}

QString JanelaRegistro::Pergunta_Remocao(const QListWidgetItem *item) const
{
    return QStringLiteral("Deseja remover ") + item->text().trimmed() + QStringLiteral(" ?");
}

void JanelaRegistro::removeSelecionado()
{
    const QListWidgetItem *item = m_lista ? m_lista->selecionado() : nullptr;
    if (!item)
        return;
    // The identity and the question come from the line before the question is shown.
    const QVariant id = ListaOrdenada::idDe(item);
    const QString pergunta = Pergunta_Remocao(item);
    if (pergunta.isEmpty()
        || Msg::box(pergunta, Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo) != Msg::AnsYes)
        return;
    if (!m_lista->itemDoId(id))
        return; // the line went while the question was open
    removeLinha(id);
}

bool JanelaRegistro::removeLinha(const QVariant &id)
{
    if (!Pode_Apagar(id))
        return false;
    Ampulheta ampulheta;
    if (!Tenta([&] { Apaga(id); }))
        return false;
    m_lista->remove(id);
    if (m_emEdicao == id)
        m_emEdicao = QVariant(); // what the fields hold is saved as a new row
    Depois_Da_Mudanca();
    return true;
}

void JanelaRegistro::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel);
    if (Dados_Em_Edicao()
        && Msg::box(Pergunta_Salvar(), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes) == Msg::AnsYes)
        salva();
}

} // namespace Kit
