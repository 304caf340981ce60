// The support-table refresh window; the run itself is in Refresh.cpp.
#include "Atualizacoes.h"
#include "Kit.h"

#include "Funcoes.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {


// Indexed by item number so that kItens[i] labels ChkAtualiza[i]. Entry 0 only fills the slot, and
// entry 9 captions the hidden box.
const char *const kItens[] = {
    "",
    "Atualizando Tabela de Tipos de Cálculo",
    "Atualizando Tabela de Departamentos",
    "Atualizando Tabela de Cargos",
    "Atualizando Tabela de Igrejas do Setor",
    "Atualizando Tabela de Histórico de Ofertas",
    "Atualizando Tabela de Histórico de Saídas",
    "Atualizando Tabela de Dizimistas",
    "Atualizando Tabela de Transmissão",
    "Saida por cancelar",
};


} // namespace

Atualizacoes::Atualizacoes() : Janela(QStringLiteral("Atualizacoes"))
{
    setWindowTitle(QStringLiteral(" Atualização das Bases de Apoio"));
    setFixedSize(Kit::px(7500), Kit::px(7650));
    Kit::Cores_Painel(this);

    QFont tahoma(QStringLiteral("Tahoma"), 9);
    QFont courier(QStringLiteral("Courier New"), 9);
    courier.setStyleHint(QFont::Monospace);

    auto *titulo = Kit::Rotulo(this, QString(), QStringLiteral("MARQUE AS TABELAS QUE QUER ATUALIZAR"), 360, 180, 6800, 300);
    titulo->setFont(QFont(QStringLiteral("Tahoma"), 9, QFont::Bold));

    // Boxes fall at y 540 + (i-1)*360: item 1 at 540 and item 8 at 3060, whose 330-twip height
    // ends at 3390, above the buttons at 3540.
    for (int i = 1; i <= 9; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(kItens[i]), this);
        c->setObjectName(QStringLiteral("ChkAtualiza_%1").arg(i));
        c->setFont(tahoma);
        Kit::geo(c, 600, 540 + (i - 1) * 360, 6400, 330);
        ChkAtualiza[i] = c;
        aparencia(i, false);
    }
    // Hidden, yet marcado(9) still reads it and inicioItem(9) still checks it.
    ChkAtualiza[9]->hide();

    CmdAtualiza = new QPushButton(QStringLiteral("&Atualizar Tabelas"), this);
    CmdAtualiza->setObjectName(QStringLiteral("CmdAtualiza"));
    Kit::geo(CmdAtualiza, 600, 3540, 3000, 480);
    CmdCancela = new QPushButton(QStringLiteral("&Cancelar Processos"), this);
    CmdCancela->setObjectName(QStringLiteral("CmdCancela"));
    CmdCancela->setToolTip(QStringLiteral("Cancela a rotina atual"));
    Kit::geo(CmdCancela, 3900, 3540, 3000, 480);
    // The lambda drops the Fim result; only direct callers of CmdAtualiza_Click use it.
    connect(CmdAtualiza, &QPushButton::clicked, this, [this] { CmdAtualiza_Click(); });
    // CmdCancela has no click action: holding the focus is what stops a run

    Kit::Rotulo(this, QString(), QStringLiteral("Andamento do Processo"), 360, 4260, 4000, 300)->setFont(tahoma);
    LblProgresso = Kit::Rotulo(this, QString(), QString(), 360, 4590, 6800, 330);
    LblProgresso->setObjectName(QStringLiteral("LblProgresso"));
    LblProgresso->setFont(courier);
    // A label paints no background of its own; auto-fill makes the black Window colour show behind
    // the green text.
    LblProgresso->setAutoFillBackground(true);
    QPalette barra = LblProgresso->palette();
    barra.setColor(QPalette::Window, Qt::black);
    barra.setColor(QPalette::WindowText, QColor(0, 255, 0));
    LblProgresso->setPalette(barra);
    LblRegAnd = Kit::Rotulo(this, QString(), QStringLiteral("0 Registro(s)"), 360, 4980, 5000, 300);
    LblRegAnd->setObjectName(QStringLiteral("LblRegAnd"));
    LblRegAnd->setFont(courier);
    LblAndam = Kit::Rotulo(this, QString(), QString(), 5700, 4980, 1460, 300);
    LblAndam->setObjectName(QStringLiteral("LblAndam"));
    LblAndam->setFont(courier);
    LblAndam->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // A wrapped note: a plain label, which keeps its width.
    auto *obs = new QLabel(QStringLiteral("Observação:    A  atualização  das  Tabelas  de  Apoio  não excluirá dados "
                                          "inseridos, mas complementará os existentes."),
                           this);
    Kit::geo(obs, 360, 5460, 6800, 700);
    obs->setFont(tahoma);
    obs->setWordWrap(true);
    LblOrv = Kit::Rotulo(this, QString(), QStringLiteral("Orvalen Zuvururu"), 360, 6900, 3000, 300);
    LblOrv->setObjectName(QStringLiteral("LblOrv"));
    LblOrv->setFont(QFont(QStringLiteral("Tahoma"), 7));

    // Never shown; it only holds the text that mostraCodigo sets.
    TxtCodigo = new QLineEdit(this);
    TxtCodigo->setObjectName(QStringLiteral("TxtCodigo"));
    TxtCodigo->hide();
}

void Atualizacoes::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
}

Atualizador::Fim Atualizacoes::CmdAtualiza_Click()
{
    // The run pumps events, so a click can arrive while one is already under way; that click
    // returns Interrompida at once.
    if (ocupada())
        return Atualizador::Fim::Interrompida;
    // A second click cannot start a run inside this one, and a close waits for its end (it
    // comes when the guard goes).
    const Ocupacao ocupacao(this, [this] {
        CmdAtualiza->setEnabled(true);
        // The button takes the focus back only when the window itself holds it, so the user's own
        // focus elsewhere is kept.
        if (focusWidget() == this)
            CmdAtualiza->setFocus(Qt::OtherFocusReason);
    });
    // Order matters. Disabling the focused button makes Qt move the focus on, and cancelaAtivo
    // would read focus on CmdCancela as a cancel, stopping the run at once.
    if (focusWidget() == CmdAtualiza || !focusWidget())
        setFocus(Qt::OtherFocusReason); // disabling the button must not hand the focus to CmdCancela
    CmdAtualiza->setEnabled(false);
    // This window serves as the Atualizador's PainelAtualizacao. executa runs to its end before
    // the guard releases the button.
    Atualizador atualizador(*this);
    return atualizador.executa();
}

void Atualizacoes::aparencia(int item, bool destacado)
{
    // The item at work is white and bold; every other item is yellow and normal.
    ChkAtualiza[item]->setStyleSheet(destacado ? QStringLiteral("QCheckBox { color: white; font-weight: bold; }")
                                               : QStringLiteral("QCheckBox { color: rgb(255, 255, 0); font-weight: normal; }"));
}

void Atualizacoes::mostraProgresso(const TextoProgresso &texto)
{
    LblRegAnd->setText(texto.registros);
    LblProgresso->setText(texto.barra);
    LblAndam->setText(texto.andamento);
}

bool Atualizacoes::marcado(int item) const
{
    // Out-of-range items read as unmarked, so the Atualizador may ask about any number.
    return item >= 1 && item <= 9 && ChkAtualiza[item]->isChecked();
}

void Atualizacoes::inicioItem(int item)
{
    if (item < 1 || item > 9)
        return;
    aparencia(item, true);
    ChkAtualiza[item]->setChecked(true);
    // repaint draws at once rather than waiting for the event loop, so the highlight shows while
    // the run is busy.
    ChkAtualiza[item]->repaint();
}

void Atualizacoes::fimItem(int item)
{
    if (item < 1 || item > 9)
        return;
    aparencia(item, false);
    ChkAtualiza[item]->repaint();
}

// Cancelling is the focus landing on CmdCancela, by a click or by the keyboard. The Atualizador
// polls this, since the button has no click handler.
bool Atualizacoes::cancelaAtivo() const
{
    return focusWidget() == CmdCancela;
}

void Atualizacoes::mostraCodigo(const QString &codigo)
{
    TxtCodigo->setText(codigo);
}
