// The monospace lists: the one whose order carries meaning, and the sorted one whose lines
// carry their row's identity, take their memory from a free list of their own and are counted
// in a "#,### Registro(s)" label.
#include "Kit.h"

#include "Funcoes.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace Kit {

QString Texto_Registros(int quantidade)
{
    const QString numero = quantidade == 0 ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantidade);
    return numero + QStringLiteral(" Registro(s)");
}

namespace {

bool teclaDeNavegacao(int tecla)
{
    switch (tecla) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: return true;
    default: return false;
    }
}

// A list box selects the line a moving key reaches, as Qt does, and also the line under the
// focus when the key cannot move (Down on a list's only line, Home on the first): Qt gives the
// first line the focus without selecting it, and leaves it so when the key goes nowhere.
void selecionaAoNavegar(QListWidget *lista, const QKeyEvent *evento)
{
    if (!teclaDeNavegacao(evento->key()) || lista->selectionMode() == QAbstractItemView::NoSelection)
        return;
    if (QListWidgetItem *i = lista->currentItem(); i && !i->isSelected() && (i->flags() & Qt::ItemIsSelectable))
        lista->setCurrentItem(i, QItemSelectionModel::ClearAndSelect);
}

// The list of lines kept as they were added.
class ListaSimples : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent *evento) override
    {
        QListWidget::keyPressEvent(evento);
        selecionaAoNavegar(this, evento);
    }
};

} // namespace

QListWidget *Lista_Teclado(QWidget *pai)
{
    return new ListaSimples(pai);
}

QListWidget *Lista(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, double pontos,
                   const QString &fonte)
{
    auto *lista = Lista_Teclado(pai);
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
    // No other line is selected in its place (Qt would select the next one): a Delete pressed
    // next finds nothing to remove until the user chooses a line.
    clearSelection();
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

void ListaOrdenada::keyPressEvent(QKeyEvent *evento)
{
    QListWidget::keyPressEvent(evento);
    selecionaAoNavegar(this, evento);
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

} // namespace Kit
