#include "Atualizacoes.h"

#include "Funcoes.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int px(int twips) { return twips / 15; }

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

QLabel *rotulo(QWidget *pai, const QString &texto, const QRect &onde)
{
    auto *l = new QLabel(texto, pai);
    l->setGeometry(onde);
    return l;
}

} // namespace

Atualizacoes::Atualizacoes() : Janela(QStringLiteral("Atualizacoes"))
{
    setWindowTitle(QStringLiteral(" Atualização das Bases de Apoio"));
    setFixedSize(px(7500), px(7650));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(64, 64, 64));
    p.setColor(QPalette::WindowText, QColor(255, 255, 0));
    setPalette(p);
    setAutoFillBackground(true);

    QFont tahoma(QStringLiteral("Tahoma"), 9);
    QFont courier(QStringLiteral("Courier New"), 9);
    courier.setStyleHint(QFont::Monospace);

    auto *titulo = rotulo(this, QStringLiteral("MARQUE AS TABELAS QUE QUER ATUALIZAR"), QRect(px(360), px(180), px(6800), px(300)));
    titulo->setFont(QFont(QStringLiteral("Tahoma"), 9, QFont::Bold));

    for (int i = 1; i <= 9; ++i) {
        auto *c = new QCheckBox(QString::fromUtf8(kItens[i]), this);
        c->setObjectName(QStringLiteral("ChkAtualiza_%1").arg(i));
        c->setFont(tahoma);
        c->setGeometry(px(600), px(540 + (i - 1) * 360), px(6400), px(330));
        ChkAtualiza[i] = c;
        aparencia(i, false);
    }
    ChkAtualiza[9]->hide();

    CmdAtualiza = new QPushButton(QStringLiteral("&Atualizar Tabelas"), this);
    CmdAtualiza->setObjectName(QStringLiteral("CmdAtualiza"));
    CmdAtualiza->setGeometry(px(600), px(3540), px(3000), px(480));
    CmdCancela = new QPushButton(QStringLiteral("&Cancelar Processos"), this);
    CmdCancela->setObjectName(QStringLiteral("CmdCancela"));
    CmdCancela->setToolTip(QStringLiteral("Cancela a rotina atual"));
    CmdCancela->setGeometry(px(3900), px(3540), px(3000), px(480));
    connect(CmdAtualiza, &QPushButton::clicked, this, [this] { CmdAtualiza_Click(); });
    // CmdCancela has no click action: holding the focus is what stops a run

    rotulo(this, QStringLiteral("Andamento do Processo"), QRect(px(360), px(4260), px(4000), px(300)))->setFont(tahoma);
    LblProgresso = rotulo(this, QString(), QRect(px(360), px(4590), px(6800), px(330)));
    LblProgresso->setObjectName(QStringLiteral("LblProgresso"));
    LblProgresso->setFont(courier);
    LblProgresso->setAutoFillBackground(true);
    QPalette barra = LblProgresso->palette();
    barra.setColor(QPalette::Window, Qt::black);
    barra.setColor(QPalette::WindowText, QColor(0, 255, 0));
    LblProgresso->setPalette(barra);
    LblRegAnd = rotulo(this, QStringLiteral("0 Registro(s)"), QRect(px(360), px(4980), px(5000), px(300)));
    LblRegAnd->setObjectName(QStringLiteral("LblRegAnd"));
    LblRegAnd->setFont(courier);
    LblAndam = rotulo(this, QString(), QRect(px(5700), px(4980), px(1460), px(300)));
    LblAndam->setObjectName(QStringLiteral("LblAndam"));
    LblAndam->setFont(courier);
    LblAndam->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *obs = rotulo(this,
                       QStringLiteral("Observação:    A  atualização  das  Tabelas  de  Apoio  não excluirá dados "
                                      "inseridos, mas complementará os existentes."),
                       QRect(px(360), px(5460), px(6800), px(700)));
    obs->setFont(tahoma);
    obs->setWordWrap(true);
    LblOrv = rotulo(this, QStringLiteral("Orvalen Zuvururu"), QRect(px(360), px(6900), px(3000), px(300)));
    LblOrv->setObjectName(QStringLiteral("LblOrv"));
    LblOrv->setFont(QFont(QStringLiteral("Tahoma"), 7));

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
    if (ocupada())
        return Atualizador::Fim::Interrompida;
    // A second click cannot start a run inside this one, and a close waits for its end.
    setOcupada(true);
    if (focusWidget() == CmdAtualiza || !focusWidget())
        setFocus(Qt::OtherFocusReason); // disabling the button must not hand the focus to CmdCancela
    CmdAtualiza->setEnabled(false);
    Atualizador atualizador(*this);
    const Atualizador::Fim fim = atualizador.executa();
    CmdAtualiza->setEnabled(true);
    if (focusWidget() == this)
        CmdAtualiza->setFocus(Qt::OtherFocusReason);
    setOcupada(false); // closes the window now when a close was asked during the run
    return fim;
}

void Atualizacoes::aparencia(int item, bool destacado)
{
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
    return item >= 1 && item <= 9 && ChkAtualiza[item]->isChecked();
}

void Atualizacoes::inicioItem(int item)
{
    if (item < 1 || item > 9)
        return;
    aparencia(item, true);
    ChkAtualiza[item]->setChecked(true);
    ChkAtualiza[item]->repaint();
}

void Atualizacoes::fimItem(int item)
{
    if (item < 1 || item > 9)
        return;
    aparencia(item, false);
    ChkAtualiza[item]->repaint();
}

bool Atualizacoes::cancelaAtivo() const
{
    return focusWidget() == CmdCancela;
}

void Atualizacoes::mostraCodigo(const QString &codigo)
{
    TxtCodigo->setText(codigo);
}
