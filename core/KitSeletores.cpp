// The folder and file pickers inside a frame.
#include "Kit.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace Kit {

SeletorPasta::SeletorPasta(QWidget *pai, const QString &nome, int l, int t, int largura, int altura)
    : QFrame(pai), m_arvore(new QTreeView(this)), m_modelo(new QFileSystemModel(this))
{
    setObjectName(nome);
    setFrameShape(QFrame::StyledPanel);
    geo(this, l, t, largura, altura);
    // The tree lists folders and drives only; files and the . and .. entries are left out.
    m_modelo->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_modelo->setRootPath(QDir::rootPath());
    m_arvore->setModel(m_modelo);
    // Only column 0, the name, stays visible; every other column of the model is hidden, however
    // many it has.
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
        // Reselecting the folder already held emits nothing, so pastaMudou fires only on a real
        // change.
        if (p == m_pasta)
            return;
        m_pasta = p;
        emit pastaMudou(m_pasta);
    });
    // Every change of folder also counts as a choice: pastaEscolhida follows each pastaMudou.
    connect(this, &SeletorPasta::pastaMudou, this, &SeletorPasta::pastaEscolhida);
    // A click or activation reports a choice only for the item that is already the current folder,
    // so picking the folder shown again still emits pastaEscolhida.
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
    // The path is made absolute against the working directory and cleaned, so that it compares
    // equal to the paths the model gives.
    const QString p = QDir::cleanPath(QDir(pasta).absolutePath());
    const QModelIndex i = m_modelo->index(p);
    // A path the model has no index for still becomes the folder; the tree then keeps its previous
    // current item.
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
    // The box shows the folder now and after every change, with the platform's separators.
    caixa->setText(QDir::toNativeSeparators(m_pasta));
    connect(this, &SeletorPasta::pastaMudou, caixa, [caixa](const QString &p) { caixa->setText(QDir::toNativeSeparators(p)); });
}

SeletorArquivo::SeletorArquivo(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                               const QStringList &filtros, const QString &rotuloArquivos)
    : QFrame(pai), m_filtros(filtros)
{
    setObjectName(nome);
    geo(this, l, t, largura, altura);
    m_pastas = new SeletorPasta(this, nome + QStringLiteral("_Pastas"), 0, 0, largura, altura / 2);
    m_arquivos = Lista_Teclado(this);
    m_arquivos->setObjectName(nome + QStringLiteral("_Arquivos"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_pastas, 1);
    if (!rotuloArquivos.isEmpty())
        lay->addWidget(Rotulo(this, nome + QStringLiteral("_Rotulo"), rotuloArquivos, 0, 0, largura));
    lay->addWidget(m_arquivos, 1);
    // Any change of folder reloads the file list.
    connect(m_pastas, &SeletorPasta::pastaMudou, this, [this] { atualiza(); });
    // A file is chosen when the user picks it (a click, or a key that selects it); the line
    // that the list gives the focus to, unselected, is no choice.
    connect(m_arquivos, &QListWidget::itemSelectionChanged, this, [this] {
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
    // The list is reread even when the folder did not change and no signal came.
    atualiza();
}

QString SeletorArquivo::arquivo() const
{
    const QListWidgetItem *i = m_arquivos->currentItem();
    // A focused line that is not selected is no file, and neither is anything without a folder.
    if (!i || !i->isSelected() || pasta().isEmpty())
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
    // Only files matching the filters are listed, sorted by name without regard to case; an empty
    // filter list lets every file through.
    m_arquivos->addItems(QDir(pasta()).entryList(m_filtros, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

} // namespace Kit
