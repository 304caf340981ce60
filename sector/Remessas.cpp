// The remittances window.
#include "Remessas.h"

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

// Builds the controls. Leaving the month box re-reads the month, and the saved rows feed a single
// total.
Remessas::Remessas() : JanelaRegistro(QStringLiteral("Remessas"))
{
    Painel(this, QStringLiteral(" Remessas enviadas à Matriz"), 5700, 7200);
    Label11 = Rotulo(this, QStringLiteral("Label11"), QStringLiteral("Mês de Referência"), 150, 120, 3000);
    CboMesAno = Combo(this, QStringLiteral("CboMesAno"), 150, 420, 3000, 405);
    Label1 = Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Dia"), 150, 960, 900);
    TxtDia = Caixa(this, QStringLiteral("TxtDia"), 150, 1260, 900, 405, QStringLiteral("I"), 2);
    TxtDia->setAlignment(Qt::AlignCenter);
    AoSair(TxtDia, [this] { Setor::Formata_Dia(TxtDia); });
    Label3 = Rotulo(this, QStringLiteral("Label3"), QStringLiteral("Valor R$"), 1200, 960, 2000);
    // The amount box is limited to 10 characters and right aligned.
    TxtValor = Caixa(this, QStringLiteral("TxtValor"), 1200, 1260, 2400, 405, QStringLiteral("V"), 10);
    TxtValor->setAlignment(Qt::AlignRight);
    AoSair(TxtValor, [this] { Setor::Formata_Valor(TxtValor); });
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 3900, 1080, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });
    TxtCodigo = Caixa(this, QStringLiteral("TxtCodigo"), 0, 0, 100, 100, QString(), 8);
    TxtCodigo->hide();

    auto *lista = new ListaOrdenada(this, QStringLiteral("LstRemessas"), 150, 1860, 5400, 4200, 12);
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 6120, 2500);
    setLista(lista);
    Rotulo(this, QStringLiteral("LblSaldo"), QStringLiteral("Saldo R$"), 2700, 6120, 1000);
    TxtSaldo = CaixaLeitura(this, QStringLiteral("TxtSaldo"), 3750, 6060, 1800, 405);
    CaixaPreta(TxtSaldo, Amarelo);
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 3750, 6600, 1800, 300, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);

    // Leaving the month box reads the month again.
    setMes(CboMesAno);
    // Tab goes from day to amount, to save, to the list, then to the month box.
    setTabOrder(TxtDia, TxtValor);
    setTabOrder(TxtValor, CmdEnvia);
    setTabOrder(CmdEnvia, lista);
    setTabOrder(lista, CboMesAno);
}

void Remessas::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // abreMes returns false when the month was not read and the window has closed; the focus setup
    // is then skipped.
    if (!abreMes())
        return; // the month could not be read: the window closed
    TxtDia->setFocus();
    Foco_Ao_Ativar(this, TxtDia);
}

void Remessas::Carrega_Lancamentos()
{
    recarregaMes();
}

bool Remessas::Le_Mes(QVector<std::pair<QString, QVariant>> &linhas)
{
    RecordSet rs;
    // Any failure returns before the cache is touched, so the rows read before stay in place.
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqRemessa"), {periodo().codIg, periodo().ano, periodo().mes}); }))
        return false;
    // Read: what the window kept of the rows read before goes.
    m_linhas.clear();
    esqueceRegistros();
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 codigo = rs.integer(QStringLiteral("Codigo"));
        const Linha l{int(rs.integer(QStringLiteral("Dia"))), rs.money(QStringLiteral("Valor"))};
        m_linhas.insert(codigo, l);
        // The raw column values are registered as read (a null stays null), while the line shown
        // uses the converted day and amount.
        registra(codigo, lida(codigo, rs.value(QStringLiteral("Dia")), rs.value(QStringLiteral("Valor"))));
        linhas.append({Linha_Remessa(l.dia, l.valor), codigo});
    }
    return true;
}

RegistroLido Remessas::lida(qint64 codigo, const QVariant &dia, const QVariant &valor) const
{
    return doPeriodo(QStringLiteral("Remessas"), QStringLiteral("Codigo"), codigo,
                     {{QStringLiteral("Dia"), dia}, {QStringLiteral("Valor"), valor}});
}

void Remessas::Calcula_Saldo()
{
    // The lines shown: the window keeps the listed remittances and the one under edit, whose
    // line is out of the list, and of the total.
    Money total;
    // -1 stands for no edit. The row under edit is left out of the total, just as its line is out
    // of the list.
    const qint64 emEdicao = this->emEdicao().isValid() ? this->emEdicao().toLongLong() : -1;
    for (auto it = m_linhas.cbegin(); it != m_linhas.cend(); ++it)
        if (it.key() != emEdicao)
            total += it->valor;
    TxtSaldo->setText(total.format());
}

void Remessas::CmdEnvia_Click()
{
    if (salva())
        TxtDia->setFocus();
}

std::optional<Kit::JanelaRegistro::Gravado> Remessas::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    const QString S = QStringLiteral("S");
    // The month and the day are checked first; either failure returns nullopt with nothing
    // written.
    if (!Confere_Campo(CboMesAno, Label11, QStringLiteral("T"), S) || !Confere_Campo(TxtDia, Label1, QStringLiteral("0"), S))
        return std::nullopt;
    const int dia = Setor::Dia_Digitado(TxtDia->text());
    if (dia < 1 || dia > 31) {
        Setor::Aviso(QStringLiteral("Dia inválido. Preencha corretamente."));
        return std::nullopt;
    }
    if (!Confere_Campo(TxtValor, Label3, QStringLiteral("N"), S))
        return std::nullopt;
    const auto valor = Setor::Valor_Caixa(TxtValor->text());
    if (!valor) {
        Setor::Aviso(QStringLiteral("Preencha ") + Label3->text() + QStringLiteral(" Corretamente."));
        return std::nullopt;
    }
    // The list's amount column holds twelve characters.
    if (!Cabe_Em(*valor, 12)) {
        Setor::Aviso(QStringLiteral("Valor fora do limite em Valor R$: informe um valor maior que -1.000.000,00 "
                                    "e menor que 10.000.000,00."));
        return std::nullopt;
    }
    qint64 codigo = 0;
    // The code is taken and the row inserted inside one Substitui step, which also receives the
    // code being replaced.
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoRemessas"));
                db.executeSaved(QStringLiteral("ProcInsRemessa"), {QString::number(codigo), periodo().codIg, periodo().ano,
                                                                   periodo().mes, QString::number(dia), valor->format()});
            });
        }))
        return std::nullopt;
    TxtCodigo->setText(QString::number(codigo));
    // After the write, the cache and the registry get the saved day and amount, the amount
    // registered in cents.
    m_linhas.insert(codigo, {dia, *valor});
    registra(codigo, lida(codigo, dia, valor->cents()));
    return Gravado{Linha_Remessa(dia, *valor), codigo};
}

bool Remessas::Le(const QVariant &id)
{
    const auto it = m_linhas.constFind(id.toLongLong());
    if (it == m_linhas.constEnd())
        return false;
    // The day is shown with two digits; for example 7 becomes "07".
    TxtDia->setText(QStringLiteral("%1").arg(it->dia, 2, 10, QLatin1Char('0')));
    TxtValor->setText(it->valor.format());
    return true;
}

void Remessas::Limpa_Campos()
{
    TxtDia->clear();
    TxtValor->clear();
}

bool Remessas::Dados_Em_Edicao() const
{
    // Either a day or an amount counts as data under edit.
    return !TxtDia->text().isEmpty() || !TxtValor->text().isEmpty();
}

QString Remessas::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // The question names the whole trimmed line, which holds the day and the amount.
    return QStringLiteral("Deseja remover dia ") + item->text().trimmed() + QStringLiteral(" ?");
}
