// The window of the sector's congregations.
#include "Igrejas.h"

#include "Comum.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "Setor.h"
#include "VbText.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace Kit;

Igrejas::Igrejas() : JanelaRegistro(QStringLiteral("Igrejas"))
{
    Painel(this, QStringLiteral(" Igrejas que compoem o setor"), 7800, 6600);
    LblText = Rotulo(this, QStringLiteral("LblText"), QStringLiteral("Nome da Igreja / Localidade"), 150, 120, 4400);
    TxtDescricao = Caixa(this, QStringLiteral("TxtDescricao"), 150, 420, 4650, 405, QStringLiteral("M"), 30);
    LblCodigo = Rotulo(this, QStringLiteral("LblCodigo"), QStringLiteral("Código Oficial"), 4950, 120, 1600);
    // The code box is centred; Le fills it with four digits.
    TxtCodigo = Caixa(this, QStringLiteral("TxtCodigo"), 4950, 420, 1500, 405, QString(), 5);
    TxtCodigo->setAlignment(Qt::AlignCenter);
    LblTipo = Rotulo(this, QStringLiteral("LblTipo"), QStringLiteral("Tipo de Cálculo"), 150, 930, 3000);
    CboTipo = Combo(this, QStringLiteral("CboTipo"), 150, 1230, 3000, 405);
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 6750, 930, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });
    LblList = Rotulo(this, QStringLiteral("LblList"), QStringLiteral("Conjunto de Igrejas do Setor"), 150, 1800, 5000);
    auto *lista = new ListaOrdenada(this, QStringLiteral("LstIgreja"), 150, 2100, 7350, 3900, 12);
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 6060, 3000);
    setLista(lista);
    setTabOrder(TxtDescricao, TxtCodigo);
    setTabOrder(TxtCodigo, CboTipo);
    setTabOrder(CboTipo, CmdEnvia);
    setTabOrder(CmdEnvia, lista);
}

void Igrejas::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // One question for the opening: a read that failed (answered Não) ends it, and the window,
    // whose empty list would pass for a sector without congregations, closes.
    if (!Carrega_Combo(CboTipo, QStringLiteral("SELECT Tipo, Descricao FROM TipoCalculo"), QStringLiteral("Descricao"),
                       QStringLiteral("Tipo"))
        || !Carrega_Igrejas()) {
        fecha();
        return;
    }
    TxtDescricao->setFocus();
    Foco_Ao_Ativar(this, TxtDescricao);
}

bool Igrejas::Carrega_Igrejas()
{
    Ampulheta ampulheta;
    lista()->limpa();
    // The same full reset as a reload: the cache, the boxes, the edit state and the registered
    // records go before the read.
    m_linhas.clear();
    Limpa_Campos();
    esqueceEdicao();
    esqueceRegistros();
    // Refreshes periodo(), whose codIg selects the congregations.
    lePeriodo();
    QVector<std::pair<QString, QVariant>> linhas;
    if (!leIgrejas(linhas))
        return false;
    lista()->carrega(linhas);
    return true;
}

// Reads again and passes the lines to carregaLinhas; the boxes are kept, and a failed read changes
// nothing.
bool Igrejas::Relista()
{
    QVector<std::pair<QString, QVariant>> linhas;
    if (!leIgrejas(linhas))
        return false;
    carregaLinhas(linhas);
    return true;
}

bool Igrejas::leIgrejas(QVector<std::pair<QString, QVariant>> &linhas)
{
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqIgreja"), {periodo().codIg}); }))
        return false;
    // Cleared only after the procedure opened, so a failed read keeps the previous cache and
    // records.
    m_linhas.clear();
    esqueceRegistros();
    for (; !rs.eof(); rs.moveNext()) {
        // CodCongrega is the key of the cache, of the registered record and of the list item's id.
        const int cod = int(rs.integer(QStringLiteral("CodCongrega")));
        const Linha l{rs.text(QStringLiteral("Nome")), int(rs.integer(QStringLiteral("Calculo")))};
        m_linhas.insert(cod, l);
        registra(cod, lida(cod, rs.value(QStringLiteral("Nome")), rs.value(QStringLiteral("Calculo"))));
        // Linha_Igreja builds the displayed line from the code, name and rule; Pergunta_Remocao
        // later takes the name back out of it by position.
        linhas.append({Linha_Igreja(cod, l.nome, l.calculo), cod});
    }
    return true;
}

void Igrejas::CmdEnvia_Click()
{
    // Focus returns to the name only after a save went through.
    if (salva())
        TxtDescricao->setFocus();
}

std::optional<Kit::JanelaRegistro::Gravado> Igrejas::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    const QString S = QStringLiteral("S");
    // The checks run in screen order (name, code, rule), and the first refusal ends the save.
    if (!Confere_Campo(TxtDescricao, LblText, QStringLiteral("T"), S))
        return std::nullopt;
    if (!Confere_Campo(TxtCodigo, LblCodigo, QStringLiteral("0"), S))
        return std::nullopt;
    if (!Confere_Campo(CboTipo, LblTipo, QStringLiteral("L"), S))
        return std::nullopt;
    // The list and the closing show the code in four columns: only 1 to 9999 is a code.
    const QString cod = TxtCodigo->text().trimmed();
    // Only plain digits pass. "0042" gives 42; "12a", "-5" and an empty box give 0 and are
    // refused. A digit string too long for an int also gives 0 from toInt and is refused.
    bool ok = !cod.isEmpty();
    for (const QChar c : cod)
        ok = ok && c.isDigit();
    const int codigo = ok ? cod.toInt() : 0;
    if (codigo < 1 || codigo > 9999) {
        Setor::Aviso(QStringLiteral("O Código Oficial deve ser um número de 1 a 9999. Preencha corretamente."));
        return std::nullopt;
    }
    const QString nome = TxtDescricao->text();
    const int calculo = CboTipo->currentData().toInt();
    // The order ProcInsIgreja receives: CodIg, code, name, rule.
    const QStringList params{periodo().codIg, QString::number(codigo), nome, QString::number(calculo)};
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                // One congregation a code: a code already stored (listed, or stored meanwhile by
                // another window or instance) is said as such, never tried again and again as a
                // duplicate key.
                const RecordSet dono = db.snapshot(
                    QStringLiteral("SELECT Nome FROM Igrejas WHERE CodIg = ? AND CodCongrega = ?"), {periodo().numCodIg(), codigo});
                // A stored row stops the save through GravacaoRecusada. Its message pads the code
                // to four digits, so 42 reads "0042", followed by the stored name trimmed.
                if (!dono.eof())
                    throw GravacaoRecusada(QStringLiteral("O Código Oficial %1 já pertence à igreja %2.")
                                               .arg(codigo, 4, 10, QLatin1Char('0'))
                                               .arg(dono.text(QStringLiteral("Nome")).trimmed()));
                db.executeSaved(QStringLiteral("ProcInsIgreja"), params);
            });
        }))
        return std::nullopt;
    // The cache and the registered record are updated under the code just saved.
    m_linhas.insert(codigo, {nome, calculo});
    registra(codigo, lida(codigo, nome, calculo));
    // The list line is rebuilt in the same Linha_Igreja format that leIgrejas uses, with the code
    // as its id.
    return Gravado{Linha_Igreja(codigo, nome, calculo), codigo};
}

bool Igrejas::Le(const QVariant &id)
{
    const auto it = m_linhas.constFind(id.toInt());
    if (it == m_linhas.constEnd())
        return false;
    // Shows the code with four digits, so 7 reads "0007".
    TxtCodigo->setText(QStringLiteral("%1").arg(id.toInt(), 4, 10, QLatin1Char('0')));
    // Stored names are cut to 30 characters and trimmed before they go into the box.
    TxtDescricao->setText(it->nome.left(30).trimmed());
    // Selects the rule by its number as text, which matches the Tipo data of the combo items.
    Seleciona_Combo(CboTipo, QString::number(it->calculo));
    return true;
}

// Gives the id of the listed row whose code is typed. For "0042" it gives 42, but only when a list
// item carries id 42; non-digit text or an unlisted code gives a null QVariant.
QVariant Igrejas::Registro_Da_Chave() const
{
    const QString cod = TxtCodigo->text().trimmed();
    bool ok = !cod.isEmpty();
    for (const QChar c : cod)
        ok = ok && c.isDigit();
    if (!ok)
        return QVariant();
    const QVariant id = cod.toInt();
    return lista()->itemDoId(id) ? id : QVariant();
}

// Pads the code to four digits. For an id that is not cached, value() gives an empty name, so the
// text ends in "()".
QString Igrejas::Nome_Do_Registro(const QVariant &id) const
{
    return QStringLiteral("o registro do Código Oficial %1 (%2)")
        .arg(id.toInt(), 4, 10, QLatin1Char('0'))
        .arg(m_linhas.value(id.toInt()).nome.trimmed());
}

// A congregation of the sector is named by its code under this congregation's, and its name and
// rule as read: a change elsewhere keeps the code.
RegistroLido Igrejas::lida(int codCongrega, const QVariant &nome, const QVariant &calculo) const
{
    // The record is keyed by CodCongrega and the numeric CodIg, with the name and rule as read.
    return RegistroLido{QStringLiteral("Igrejas"),
                        {{QStringLiteral("CodCongrega"), codCongrega},
                         {QStringLiteral("CodIg"), periodo().numCodIg()},
                         {QStringLiteral("Nome"), nome},
                         {QStringLiteral("Calculo"), calculo}}};
}

void Igrejas::Limpa_Campos()
{
    TxtDescricao->clear();
    TxtCodigo->clear();
    // Index -1 leaves no rule chosen.
    CboTipo->setCurrentIndex(-1);
}

bool Igrejas::Dados_Em_Edicao() const
{
    // Either a typed name or a typed code counts as editing; a chosen rule alone does not.
    return !TxtDescricao->text().isEmpty() || !TxtCodigo->text().isEmpty();
}

QString Igrejas::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // Skips the first five characters of the list line and takes the next 30, trimmed, which is
    // where the name sits.
    return QStringLiteral("Deseja remover ") + item->text().mid(5, 30).trimmed() + QStringLiteral(" ?");
}
