// The window of the sector congregations' month totals.
#include "TotaisIgrejas.h"

#include "Comum.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Setor.h"
#include "VbText.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <cmath>

using namespace Kit;

namespace {

// The six amounts of a month row, in the order of the window's boxes.
const QStringList &colunasDosValores()
{
    // The six amount columns in the order of caixas(): Le_Mes reads them by these names and lida
    // stores them under them, so their order must stay that of the boxes.
    static const QStringList c{QStringLiteral("Entradas"), QStringLiteral("Saidas"), QStringLiteral("Aluguel"),
                               QStringLiteral("Agua"), QStringLiteral("Luz"), QStringLiteral("Prebenda")};
    return c;
}

} // namespace

// Lays out the month and congregation choices, the six amount boxes with their labels, the save
// button, the sorted list with heads over its amount columns, and the tab order from the
// congregation to the list.
TotaisIgrejas::TotaisIgrejas() : JanelaRegistro(QStringLiteral("TotaisIgrejas"))
{
    Painel(this, QStringLiteral("Lançamento Financeiro de Igrejas do Setor"), 14400, 7800);
    Label2 = Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Mês de Referência"), 150, 120, 2900);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 150, 420, 2900, 405);
    CboMesAno->setFocusPolicy(Qt::NoFocus);
    setMes(CboMesAno);
    LblSetor = Rotulo(this, QStringLiteral("LblSetor"), QStringLiteral("Igreja filiada ao Setor"), 3300, 120, 5000);
    CboIgreja = Combo(this, QStringLiteral("CboIgreja"), 3300, 420, 5400, 405);

    const struct {
        const char *nome, *rotulo, *texto;
    } campos[] = {{"TxtEntradas", "Label4", "Entradas R$"}, {"TxtSaidas", "Label5", "Saídas R$"},
                  {"TxtAluguel", "Label6", "Aluguel R$"},   {"TxtAgua", "Label7", "Água R$"},
                  {"TxtLuz", "Label8", "Luz R$"},           {"TxtPrebenda", "Label1", "Prebenda R$"}};
    QLineEdit **caixa[] = {&TxtEntradas, &TxtSaidas, &TxtAluguel, &TxtAgua, &TxtLuz, &TxtPrebenda};
    QLabel **rotulo[] = {&Label4, &Label5, &Label6, &Label7, &Label8, &Label1};
    // The six boxes stand 1950 units apart from 150, each label at 960 over its box at 1260; each
    // box is reformatted by Setor::Formata_Valor when the focus leaves it.
    for (int i = 0; i < 6; ++i) {
        const int l = 150 + i * 1950;
        *rotulo[i] = Rotulo(this, QString::fromLatin1(campos[i].rotulo), QString::fromUtf8(campos[i].texto), l, 960, 1800);
        QLineEdit *e = Caixa(this, QString::fromLatin1(campos[i].nome), l, 1260, 1800, 405, QStringLiteral("V"), 10);
        e->setAlignment(Qt::AlignRight);
        AoSair(e, [e] { Setor::Formata_Valor(e); });
        *caixa[i] = e;
    }
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 12000, 1080, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });
    // Hidden: Grava leaves in it the code of the row just stored.
    TxtCodigo = Caixa(this, QStringLiteral("TxtCodigo"), 0, 0, 100, 100);
    TxtCodigo->hide();

    LblList = Rotulo(this, QStringLiteral("LblList"), QStringLiteral("Nome da Igreja filiada ao setor"), 150, 1860, 4200);
    auto *lista = new ListaOrdenada(this, QStringLiteral("LstIgrejas"), 150, 2460, 14100, 4800, 11.25);
    // The column heads over the amount columns of the list, each ending where its column ends:
    // the list's monospace face a size smaller, so that "Prebenda R$" stands within its ten
    // columns, clear of "Luz R$".
    const double largura = QFontMetricsF(lista->font()).horizontalAdvance(QLatin1Char('0'));
    // The text starts past the list's left edge, its frame and the style's focus-frame margin plus
    // one pixel.
    const int margem = lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1;
    const double inicioTexto = lista->x() + lista->frameWidth() + margem;
    const QFont fonteColunas = Fonte(QStringLiteral("Courier New"), 9.75);
    // fim is the column where each head ends: 31 for the name field of Linha_TotIgreja, then 41,
    // 51 and so on up to 91, each amount taking ten columns.
    int fim = 31;
    int n = 0;
    for (const char *c : {"Entradas R$", "Saídas R$", "Aluguel R$", "Água R$", "Luz R$", "Prebenda R$"}) {
        fim += 10;
        auto *cab = new QLabel(QString::fromUtf8(c), this);
        cab->setObjectName(QStringLiteral("LblColuna%1").arg(++n));
        cab->setFont(fonteColunas);
        CorTexto(cab, Amarelo);
        cab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int w = cab->fontMetrics().horizontalAdvance(cab->text()) + 1;
        // The right edge is the text start plus fim character widths, rounded; the head, as wide
        // as its text plus one pixel, ends there.
        const int direita = int(std::lround(inicioTexto + fim * largura));
        cab->setGeometry(direita - w, px(2160), w, px(300));
    }
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 7320, 3000);
    setLista(lista);

    setTabOrder(CboIgreja, TxtEntradas);
    setTabOrder(TxtEntradas, TxtSaidas);
    setTabOrder(TxtSaidas, TxtAluguel);
    setTabOrder(TxtAluguel, TxtAgua);
    setTabOrder(TxtAgua, TxtLuz);
    setTabOrder(TxtLuz, TxtPrebenda);
    setTabOrder(TxtPrebenda, CmdEnvia);
    setTabOrder(CmdEnvia, lista);
    CboIgreja->setFocus();
}

QVector<QLineEdit *> TotaisIgrejas::caixas() const
{
    return {TxtEntradas, TxtSaidas, TxtAluguel, TxtAgua, TxtLuz, TxtPrebenda};
}

QVector<QLabel *> TotaisIgrejas::rotulos() const
{
    return {Label4, Label5, Label6, Label7, Label8, Label1};
}

void TotaisIgrejas::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    if (!abreMes())
        return; // the month could not be read: the window closed
    // Without the sector's congregations nothing could be typed, and an empty box would pass for
    // a sector without congregations: the window closes, as when its month could not be read.
    if (!Carrega_Combo(CboIgreja, QStringLiteral("SELECT CodCongrega, Nome FROM Igrejas WHERE CodIg = ?"),
                       QStringLiteral("Nome"), QStringLiteral("CodCongrega"), {Setor::ParamInt(1)})) {
        fecha();
        return;
    }
    CboIgreja->setFocus();
}

void TotaisIgrejas::Carrega_Lancamentos()
{
    recarregaMes();
}

bool TotaisIgrejas::Le_Mes(QVector<std::pair<QString, QVariant>> &linhas)
{
    RecordSet rs;
    // A read that fails returns false before anything is cleared, so the rows kept for the list
    // already shown stay as they were.
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqTotIgreja"), {periodo().codIg, periodo().ano, periodo().mes}); }))
        return false;
    // Read: what the window kept of the rows read before goes.
    m_linhas.clear();
    // The rows as read from the earlier list go as well, so that only this read's rows can be
    // edited or removed.
    esqueceRegistros();
    for (; !rs.eof(); rs.moveNext()) {
        TotaisIgreja t = Le_Totais_Igreja(rs);
        // The name is trimmed before Linha_TotIgreja pads it to 31 columns and Nome_Do_Registro
        // names the row with it.
        t.nome = rs.text(QStringLiteral("Nome")).trimmed();
        t.codCongrega = int(rs.integer(QStringLiteral("CodCongrega")));
        const qint64 codigo = rs.integer(QStringLiteral("Codigo"));
        m_linhas.insert(codigo, t);
        QVariantList valores;
        // The raw column values, NULLs included, go to the row as read, while the list line is
        // built from the TotaisIgreja of Le_Totais_Igreja.
        for (const QString &c : colunasDosValores())
            valores << rs.value(c);
        registra(codigo, lida(codigo, rs.value(QStringLiteral("CodCongrega")), valores));
        linhas.append({Linha_TotIgreja(t), codigo});
    }
    return true;
}

RegistroLido TotaisIgrejas::lida(qint64 codigo, const QVariant &codCongrega, const QVariantList &valores) const
{
    // The row is located by the period and its Codigo in TotIgrejas, with CodCongrega and then the
    // six amounts as its fields; a value missing from valores becomes an invalid QVariant.
    RegistroLido r = doPeriodo(QStringLiteral("TotIgrejas"), QStringLiteral("Codigo"), codigo,
                               {{QStringLiteral("CodCongrega"), codCongrega}});
    const QStringList colunas = colunasDosValores();
    for (qsizetype i = 0; i < colunas.size(); ++i)
        r.campos.append({colunas[i], valores.value(i)});
    return r;
}

bool TotaisIgrejas::Existe_na_Lista() const
{
    return Registro_Da_Chave().isValid();
}

QVariant TotaisIgrejas::Registro_Da_Chave() const
{
    // With no congregation chosen there is no key, so Existe_na_Lista is false and the duplicate
    // check in Grava passes.
    if (CboIgreja->currentIndex() < 0)
        return QVariant();
    // The lines shown: the line being edited is out of the list while its edit is open (the
    // save replaces it, not repeats it), and a row found changed elsewhere is no longer listed.
    const int escolhida = CboIgreja->currentData().toInt();
    for (const QVariant &id : lista()->ids()) {
        const auto it = m_linhas.constFind(id.toLongLong());
        if (it != m_linhas.constEnd() && it->codCongrega == escolhida)
            return id;
    }
    return QVariant();
}

QString TotaisIgrejas::Nome_Do_Registro(const QVariant &id) const
{
    // a row whose congregation is no longer among the sector's is listed without a name
    const TotaisIgreja t = m_linhas.value(id.toLongLong());
    // Congregation 7 with no name is named "0007".
    const QString nome = t.nome.isEmpty() ? QStringLiteral("%1").arg(t.codCongrega, 4, 10, QLatin1Char('0')) : t.nome;
    return QStringLiteral("o registro de %1 em %2").arg(nome, periodo().documento());
}

bool TotaisIgrejas::Valida_Valores()
{
    TotaisIgreja t;
    Money *valores[] = {&t.entradas, &t.saidas, &t.aluguel, &t.agua, &t.luz, &t.prebenda};
    const auto cx = caixas();
    for (int i = 0; i < 6; ++i) {
        // An empty box counts as 0 and one that does not parse as zero; each box is then rewritten
        // in the formatted form, so this check also changes what the boxes show.
        const auto v = Setor::Valor_Caixa(cx[i]->text().isEmpty() ? QStringLiteral("0") : cx[i]->text());
        *valores[i] = v ? *v : Money();
        cx[i]->setText(valores[i]->format());
    }
    // The free function of Setor.cpp does the test itself.
    return ::Valida_Valores(t);
}

void TotaisIgrejas::CmdEnvia_Click()
{
    // The focus returns to the congregation only after a save that salva reports as done.
    if (salva())
        CboIgreja->setFocus();
}

std::optional<Kit::JanelaRegistro::Gravado> TotaisIgrejas::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    const QString S = QStringLiteral("S");
    // The checks run in order and the first failure warns and stops: a congregation already
    // listed, the month and the congregation, each amount filled, parsed and within ten columns,
    // then the consistency of the six.
    if (Existe_na_Lista()) {
        Setor::Aviso(QStringLiteral("A Igreja selecionada já encontra-se na lista abaixo."));
        return std::nullopt;
    }
    if (!Confere_Campo(CboMesAno, Label2, QStringLiteral("T"), S) || !Confere_Campo(CboIgreja, LblSetor, QStringLiteral("L"), S))
        return std::nullopt;
    const auto cx = caixas();
    const auto rt = rotulos();
    for (int i = 0; i < 6; ++i) {
        if (!Confere_Campo(cx[i], rt[i], QStringLiteral("N"), S))
            return std::nullopt;
        const auto v = Setor::Valor_Caixa(cx[i]->text());
        if (!v) {
            Setor::Aviso(QStringLiteral("Preencha ") + rt[i]->text() + QStringLiteral(" Corretamente."));
            return std::nullopt;
        }
        // Each amount has ten columns in the list.
        if (!Cabe_Em(*v, 10)) {
            Setor::Aviso(Aviso_Largura10(rt[i]->text()));
            return std::nullopt;
        }
    }
    if (!Valida_Valores()) {
        Setor::Aviso(Aviso_Valores());
        return std::nullopt;
    }
    qint64 codigo = 0;
    TotaisIgreja t;
    t.nome = CboIgreja->currentText();
    t.codCongrega = CboIgreja->currentData().toInt();
    Money *montantes[] = {&t.entradas, &t.saidas, &t.aluguel, &t.agua, &t.luz, &t.prebenda};
    for (int i = 0; i < 6; ++i)
        *montantes[i] = *Setor::Valor_Caixa(cx[i]->text());
    // Substitui is given antigo, the row being replaced if any; a refusal thrown below or any
    // other failure makes Tenta false, and the save ends with nothing kept.
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                // One row a congregation and month: the list may not show one that another
                // window or instance stored meanwhile, so the stored rows are asked too.
                const RecordSet outra = db.snapshot(QStringLiteral("SELECT Codigo FROM TotIgrejas WHERE CodIg = ? AND Ano = ? "
                                                                   "AND Mes = ? AND CodCongrega = ?"),
                                                    {periodo().numCodIg(), periodo().numAno(), periodo().numMes(), t.codCongrega});
                if (!outra.eof())
                    throw GravacaoRecusada(QStringLiteral("A Igreja selecionada já tem valores gravados em %1.")
                                               .arg(periodo().documento()));
                // The new code is taken inside the same database work as the check and the insert.
                codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoTotIgreja"));
                // The procedure gets every value as text, the amounts in their formatted form.
                db.executeSaved(QStringLiteral("ProcInsTotIgreja"),
                                {QString::number(codigo), periodo().codIg, QString::number(t.codCongrega), periodo().ano,
                                 periodo().mes, t.entradas.format(), t.saidas.format(), t.aluguel.format(),
                                 t.agua.format(), t.luz.format(), t.prebenda.format()});
            });
        }))
        return std::nullopt;
    // Only after the write succeeded does the window keep the row: the hidden code, the totals by
    // code, and the row as read with the amounts as cents.
    TxtCodigo->setText(QString::number(codigo));
    m_linhas.insert(codigo, t);
    QVariantList valores;
    for (int i = 0; i < 6; ++i)
        valores << montantes[i]->cents();
    registra(codigo, lida(codigo, t.codCongrega, valores));
    return Gravado{Linha_TotIgreja(t), codigo};
}

bool TotaisIgrejas::Le(const QVariant &id)
{
    // Fills the boxes from the kept totals, not from the database; an id that is not kept gives
    // false.
    const auto it = m_linhas.constFind(id.toLongLong());
    if (it == m_linhas.constEnd())
        return false;
    // The combo is selected by the congregation's code as text.
    Seleciona_Combo(CboIgreja, QString::number(it->codCongrega));
    const Money valores[] = {it->entradas, it->saidas, it->aluguel, it->agua, it->luz, it->prebenda};
    const auto cx = caixas();
    for (int i = 0; i < 6; ++i)
        cx[i]->setText(valores[i].format());
    return true;
}

void TotaisIgrejas::Limpa_Campos()
{
    // Index −1 makes Dados_Em_Edicao false until a congregation is chosen again.
    CboIgreja->setCurrentIndex(-1);
    for (QLineEdit *e : caixas())
        e->clear();
}

bool TotaisIgrejas::Dados_Em_Edicao() const
{
    return CboIgreja->currentIndex() >= 0;
}

QString TotaisIgrejas::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // The first 30 characters of the line are the name field of Linha_TotIgreja, its last column
    // left out.
    return QStringLiteral("Deseja remover dia ") + item->text().left(30) + QStringLiteral(" ?");
}
