// Window, list and printing routines.
#include "Funcoes.h"
#include "DialogService.h"
#include "Kit.h"

#include "PrintJob.h"
#include "VbText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QStatusBar>
#include <QUrl>

namespace {

constexpr int kTwipsPerPixel = 15;

// The frame a child window lives in: its MDI sub-window when it has one.
QWidget *moldura(QWidget *form)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QList<QPointer<QWidget>> &registro()
{
    static QList<QPointer<QWidget>> r;
    return r;
}

} // namespace

void Centraliza_Form(QWidget *form, QWidget *pai, const QString &modo)
{
    QWidget *w = moldura(form);
    const int left = (pai->width() - w->width()) / 2;
    const int top = modo == QStringLiteral("S") ? (pai->height() - w->height()) / 2 : 100 / kTwipsPerPixel;
    w->move(qMax(0, left), qMax(0, top));
}

QVector<int> Alturas_Recolhe(int alturaTwips)
{
    QVector<int> out;
    for (int h = alturaTwips; h >= 0; h -= 100)
        out << h;
    return out;
}

void Recolhe_Form(QWidget *form)
{
    QWidget *w = moldura(form);
    if (!w->isVisible())
        return;
    w->setMinimumHeight(0);
    form->setMinimumHeight(0);
    for (int h : Alturas_Recolhe(w->height() * kTwipsPerPixel)) {
        w->resize(w->width(), h / kTwipsPerPixel);
        QCoreApplication::processEvents();
    }
}

void Limpa_Controles(QWidget *form)
{
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (qobject_cast<QComboBox *>(e->parentWidget()))
                continue; // a combo box's own edit line: the combo box handles it
            e->clear();
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
        } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
            const bool exclusive = r->autoExclusive();
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(exclusive);
        } else if (auto *l = qobject_cast<QListWidget *>(w)) {
            l->clear();
        }
    }
}

void Carrega_Combo(QComboBox *combo, const QString &sql, const QString &campoTexto, const QString &campoId,
                   const QVariantList &binds, bool ordenada)
{
    Ampulheta ampulheta;
    const QString lembrado = combo->currentText();
    combo->clear();
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Consulta(sql, binds); }))
        return;
    const bool comId = !campoId.trimmed().isEmpty();
    QVector<std::pair<QString, QVariant>> itens;
    itens.reserve(rs.recordCount());
    // The items go in together, sorted first in a sorted box.
    const auto poe = [&] {
        if (!ordenada) {
            for (const auto &[texto, id] : std::as_const(itens))
                combo->addItem(texto, id);
            return;
        }
        for (int k : Kit::Ordem_Itens(itens))
            combo->addItem(itens[k].first, itens[k].second);
    };
    for (; !rs.eof(); rs.moveNext()) {
        bool ok = Tenta([&] {
            const QVariant texto = rs.value(campoTexto);
            if (texto.isNull())
                return;
            QVariant id;
            if (comId) {
                id = rs.value(campoId.trimmed());
                if (id.isNull())
                    throw OrvError(94, QStringLiteral("Invalid use of Null"));
            }
            itens.append({rs.text(campoTexto).trimmed(), id});
        });
        if (!ok) {
            poe();
            return;
        }
    }
    poe();
    Seleciona_Combo(combo, lembrado);
    QCoreApplication::processEvents();
}

void Seleciona_Combo(QComboBox *combo, const QVariant &valor)
{
    combo->setCurrentIndex(-1);
    const QString v = valor.toString();
    if (v.isEmpty())
        return;
    if (Vb::isNumeric(v)) {
        const double n = Vb::val(v);
        for (int i = 0; i < combo->count(); ++i) {
            const QVariant d = combo->itemData(i);
            if (d.isValid() && !d.isNull() && d.toDouble() == n) {
                combo->setCurrentIndex(i);
                return;
            }
        }
        return;
    }
    const QString alvo = v.toUpper();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).left(v.size()).toUpper() == alvo) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    if (combo->isEditable())
        combo->setEditText(v);
}

void Registra_Janela(QWidget *janela)
{
    auto &r = registro();
    r.removeAll(nullptr);
    if (!r.contains(janela))
        r.append(janela);
}

QList<QWidget *> Janelas_Abertas()
{
    QList<QWidget *> out;
    for (const auto &p : registro())
        if (p)
            out << p.data();
    return out;
}

void Fecha_Outros_Forms(const QString &exceto)
{
    for (QWidget *w : Janelas_Abertas()) {
        const QString nome = w->objectName();
        if (nome == exceto || nome == QStringLiteral("QRCode") || nome == QStringLiteral("Principal"))
            continue;
        QWidget *m = moldura(w);
        m->close();
    }
}

bool Abre_Link(const QString &caminho)
{
    const QUrl url(caminho.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        return false;
    Ampulheta ampulheta;
    return QDesktopServices::openUrl(url);
}

const char *const Impressao_Em_Andamento = "Há uma impressão em andamento.\rAguarde o seu término e imprima de novo.";

namespace {

LoteImpressao *&loteAtual()
{
    static LoteImpressao *lote = nullptr;
    return lote;
}

// Where the files went: one by its path, several by their folder, count, first and last.
QString Arquivos_Gravados(const QStringList &arquivos)
{
    if (arquivos.size() == 1)
        return QStringLiteral("no arquivo ") + QDir::toNativeSeparators(arquivos.first());
    const QFileInfo primeiro(arquivos.first());
    return QStringLiteral("em %1 arquivos na pasta %2: de %3 a %4")
        .arg(arquivos.size())
        .arg(QDir::toNativeSeparators(primeiro.absolutePath()), primeiro.fileName(), QFileInfo(arquivos.last()).fileName());
}

// Says where the printouts were written: on the main window's status line, and in a message
// box when they went to files only because the computer has no printer to print on.
void Diz_Arquivos(const QStringList &arquivos, PrintJob::Fallback motivo)
{
    if (arquivos.isEmpty())
        return;
    const QString onde = Arquivos_Gravados(arquivos);
    Mensagem_Principal(QStringLiteral("Impressão gravada ") + onde);
    if (motivo == PrintJob::Fallback::None)
        return;
    const QString semImpressora = motivo == PrintJob::Fallback::NoneInstalled
        ? QStringLiteral("Não há impressora instalada neste computador.")
        : QStringLiteral("Nenhuma impressora foi definida como padrão neste computador.");
    Msg::box(semImpressora + QStringLiteral("\rA impressão foi gravada ") + onde + QStringLiteral("."), Msg::Ok,
             Msg::Exclamation, Titulo());
}

} // namespace

LoteImpressao::LoteImpressao() : m_anterior(loteAtual())
{
    loteAtual() = this;
}

LoteImpressao::~LoteImpressao()
{
    loteAtual() = m_anterior;
}

void LoteImpressao::informa()
{
    Diz_Arquivos(m_arquivos, m_motivo);
    m_arquivos.clear();
    m_motivo = PrintJob::Fallback::None;
}

void LoteImpressao::anota(const QString &arquivo, PrintJob::Fallback motivo)
{
    m_arquivos << arquivo;
    if (motivo != PrintJob::Fallback::None)
        m_motivo = motivo;
}

bool Imprime_Documento(const QString &nome, const std::function<void()> &corpo)
{
    bool recusada = false;
    QString arquivo;
    PrintJob::Fallback motivo = PrintJob::Fallback::None;
    const bool feita = Tenta([&] {
        if (Printer().inUse()) {
            recusada = true;
            return;
        }
        PrintSession impressao(Printer(), nome);
        corpo();
        impressao.finish();
        arquivo = Printer().lastFile();
        motivo = Printer().lastFallback();
    });
    if (recusada)
        Msg::box(QString::fromUtf8(Impressao_Em_Andamento), Msg::Ok, Msg::Exclamation, Titulo());
    if (feita && !arquivo.isEmpty()) {
        if (LoteImpressao *lote = loteAtual())
            lote->anota(arquivo, motivo);
        else
            Diz_Arquivos({arquivo}, motivo);
    }
    return feita && !recusada;
}

void Mensagem_Principal(const QString &texto)
{
    if (auto *principal = qobject_cast<QMainWindow *>(Principal()))
        principal->statusBar()->showMessage(texto);
}

QString Mes_Ano_Documento()
{
    return QStringLiteral("%1/%2").arg(Param(9).trimmed().toInt(), 2, 10, QLatin1Char('0')).arg(Param(10).trimmed());
}

void Imprime_Texto(double x, double y, const QString &texto, std::optional<double> tamanho)
{
    PrintJob &p = Printer();
    if (tamanho)
        p.setFontSize(*tamanho);
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.print(texto);
}

void Imprime_Valor(double x, double y, const QString &valor, int largura, std::optional<double> tamanho)
{
    PrintJob &p = Printer();
    if (tamanho)
        p.setFontSize(*tamanho);
    const QString texto = valor.rightJustified(largura, QLatin1Char(' '));
    const double alem = texto.size() > largura ? p.textWidth(texto.left(texto.size() - largura)) : 0.0;
    Imprime_Texto(x - alem, y, texto);
}

namespace {
bool g_pausas = true;
} // namespace

void Pausa(int ms)
{
    if (!g_pausas || ms <= 0)
        return;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(ms - t.elapsed()));
        QThread::msleep(1);
    }
}

void Define_Pausas(bool ativas)
{
    g_pausas = ativas;
}

QFont Fonte(const QString &familia, double pontos)
{
    QFont f(QFont::substitute(familia));
    f.setPointSizeF(pontos);
    return f;
}
