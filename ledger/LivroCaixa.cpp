// The cash-book window.
#include "LivroCaixa.h"

#include "Caixa.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "VbText.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>

#include <algorithm>

namespace {

void aviso(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Exclamation, Titulo());
}

} // namespace

LivroCaixa::LivroCaixa() : Kit::JanelaRegistro(QStringLiteral("LivroCaixa"))
{
    monta();
}

void LivroCaixa::monta()
{
    Kit::Painel(this, QStringLiteral(" Lançamento de Livro Caixa"), 13350, 7050);

    Label11 = Kit::Rotulo(this, QStringLiteral("Label11"), QStringLiteral("Mês de Referência"), 90, 60, 2900);
    CboMesAno = Kit::Combo(this, QStringLiteral("CboMesAno"), 75, 360, 2925, 405);
    CboMesAno->setFocusPolicy(Qt::NoFocus);

    auto opcao = [&](const QString &nome, const QString &texto, int l, int wd) {
        return Kit::Opcao(this, nome, texto, l, 288, wd, 480, 15.75);
    };
    OptOfertas = opcao(QStringLiteral("OptOfertas"), QStringLiteral("&Ofertas"), 4644, 1725);
    OptDizimos = opcao(QStringLiteral("OptDizimos"), QStringLiteral("&Dízimos"), 6576, 1695);
    OptSaidas = opcao(QStringLiteral("OptSaidas"), QStringLiteral("&Saídas"), 8568, 1605);
    OptOfertas->setChecked(true);
    connect(OptOfertas, &QRadioButton::clicked, this, [this] { OptOfertas_Click(); });
    connect(OptDizimos, &QRadioButton::clicked, this, [this] { OptDizimos_Click(); });
    connect(OptSaidas, &QRadioButton::clicked, this, [this] { OptSaidas_Click(); });

    CmdOk = Kit::Botao(this, QStringLiteral("CmdOk"), QStringLiteral("Resumo"), 12150, 390, 1020, 390);
    CmdOk->setFont(Fonte(QStringLiteral("DejaVu Sans"), 9.75));
    connect(CmdOk, &QPushButton::clicked, this, [this] { CmdOk_Click(); });

    Label1 = Kit::Rotulo(this, QStringLiteral("Label1"), QStringLiteral("Dia"), 90, 840, 1100);
    TxtDia = Kit::Caixa(this, QStringLiteral("TxtDia"), 96, 1170, 1125, 405, QStringLiteral("I"), 2);
    TxtDia->setAlignment(Qt::AlignCenter);

    Label2 = Kit::Rotulo(this, QStringLiteral("Label2"), QStringLiteral("Descrição do Histórico"), 1380, 840, 8000);
    CboHistorico = Kit::Combo(this, QStringLiteral("CboHistorico"), 1476, 1176, 8388, 384, true);
    CboHistorico->setToolTip(QStringLiteral("Use Seta Abaixo para selecionar histórico"));
    // Typing stops at 49 characters; a picked item may be longer.
    Kit::Filtro_Limitado(CboHistorico, QStringLiteral("M"), 49);
    // The pick's step runs when the user picks an item (the mouse, or the arrow keys in the
    // box); a list that the program fills or selects in never runs it.
    connect(CboHistorico, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            CboHistorico_Click();
    });
    CboHistorico->installEventFilter(this);
    CboHistorico->lineEdit()->installEventFilter(this);

    Label3 = Kit::Rotulo(this, QStringLiteral("Label3"), QStringLiteral("Valor R$"), 9912, 840, 2300);
    TxtValor = Kit::Caixa(this, QStringLiteral("TxtValor"), 10092, 1170, 2205, 405, QStringLiteral("V"));
    TxtValor->setAlignment(Qt::AlignCenter);

    CmdEnvia = Kit::Botao(this, QStringLiteral("CmdEnvia"), QString(), 12552, 1176, 672, 420);
    CmdEnvia->setIcon(Kit::Figura_Padrao(QStyle::SP_DialogSaveButton));
    CmdEnvia->setToolTip(QStringLiteral("Gravar"));
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });

    Kit::Rotulo(this, QStringLiteral("Label12"), QStringLiteral("T"), 180, 1710, 300);
    Kit::Rotulo(this, QStringLiteral("Label9"), QStringLiteral("Dia"), 480, 1710, 500);
    Kit::Rotulo(this, QStringLiteral("Label8"), QStringLiteral("Descrição dos Históricos"), 990, 1710, 6000);
    Kit::Rotulo(this, QStringLiteral("Label7"), QStringLiteral("Entradas R$"), 9630, 1710, 2000);
    Kit::Rotulo(this, QStringLiteral("Label10"), QStringLiteral("Saídas R$"), 11700, 1710, 1600);

    LstLivroCx = new Kit::ListaOrdenada(this, QStringLiteral("LstLivroCx"), 90, 2010, 13140, 4155, 14.25);
    setLista(LstLivroCx);
    LblRegs = LstLivroCx->Contador(QStringLiteral("LblRegs"), 75, 6450, 2600);

    auto total = [&](const QString &nomeRotulo, const QString &texto, int lr, const QString &nome, int l) {
        QLabel *r = Kit::Rotulo(this, nomeRotulo, texto, lr, 6396, l - lr);
        QLineEdit *e = Kit::CaixaLeitura(this, nome, l, 6360, 2040, 405);
        Kit::Antes_De(r, e);
        return e;
    };
    TxtEntradas = total(QStringLiteral("Label4"), QStringLiteral("Entradas R$"), 2748, QStringLiteral("TxtEntradas"), 4140);
    TxtSaidas = total(QStringLiteral("Label5"), QStringLiteral("Saídas R$"), 6600, QStringLiteral("TxtSaidas"), 7740);
    TxtSaldo = total(QStringLiteral("Label6"), QStringLiteral("Saldo R$"), 10176, QStringLiteral("TxtSaldo"), 11196);
    Kit::CaixaPreta(TxtSaldo, Kit::Amarelo);

    LblOrv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 12090, 6810, 1110, 165);
    LblOrv->setFont(Fonte(QStringLiteral("Tahoma"), 7.5));
    LblOrv->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Kit::geo(LblOrv, 12090, 6810, 1110, 165);
    Kit::Cresce_A_Esquerda(LblOrv); // the whole name in the substitute face

    TxtCodigo = new QLineEdit(this);
    TxtCodigo->setObjectName(QStringLiteral("TxtCodigo"));
    Limita_Digitacao(TxtCodigo, 8);
    TxtCodigo->hide();

    FraResumo = Kit::Moldura(this, QStringLiteral("FraResumo"), QStringLiteral("Resumo Diário de Ofertas e Dízimos"), 13380,
                             150, 5865, 6045);
    FraResumo->setFont(Fonte(QStringLiteral("Tahoma"), 9.75));
    auto titulo = [&](const QString &texto, int l) { Kit::Rotulo(FraResumo, QString(), texto, l, 780, 1500, 300); };
    titulo(QStringLiteral("Dia"), 150);
    titulo(QStringLiteral("Dízimos R$"), 1230);
    titulo(QStringLiteral("Ofertas R$"), 2880);
    titulo(QStringLiteral("Total R$"), 4680);
    LstResumo = new QListWidget(FraResumo);
    LstResumo->setObjectName(QStringLiteral("LstResumo"));
    LstResumo->setFont(Fonte(QStringLiteral("Courier New"), 11.25));
    {
        QPalette pl = LstResumo->palette(); // black on white, not the frame's yellow
        pl.setColor(QPalette::Text, Qt::black);
        pl.setColor(QPalette::Base, Qt::white);
        LstResumo->setPalette(pl);
    }
    Kit::geo(LstResumo, 90, 1050, 5700, 4905);
    // The summary covers the right part of the window when open; the button that opens and
    // closes it stays above it, within reach of the mouse.
    FraResumo->raise();
    CmdOk->raise();
    // Out of the window while closed, and out of the Tab order with it.
    FraResumo->hide();

    // Tab: day, description, value, save, list; the kinds have their access keys.
    Kit::Ordem_Tab(this, {TxtDia, CboHistorico, TxtValor, CmdEnvia, LstLivroCx});
    Kit::AoSair(TxtDia, [this] { TxtDia_LostFocus(); });
    Kit::AoSair(CboHistorico, [this] { CboHistorico_LostFocus(); });
    Kit::AoSair(TxtValor, [this] { TxtValor_LostFocus(); });

    Timer = new Kit::Pisca(this, [this](bool) { Timer_Timer(); });
    Timer->setObjectName(QStringLiteral("Timer"));
}

bool LivroCaixa::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        // The list's Delete key is the record window's.
        if (obj == CboHistorico || obj == CboHistorico->lineEdit())
            CboHistorico_KeyUp(static_cast<QKeyEvent *>(event)->key());
    }
    return Kit::JanelaRegistro::eventFilter(obj, event);
}

// ---- loading

void LivroCaixa::Form_Load()
{
    if (QWidget *pai = Principal())
        Centraliza_Form(this, pai, QString());
    lePeriodo();
    // One question for the opening: a read that failed (the file busy, answered No) ends it,
    // and the window, whose empty list would pass for a month without entries, closes.
    if (!Carrega_Historico(QStringLiteral("O")) || !Carrega_Lancamentos())
        fecha();
}

bool LivroCaixa::Carrega_Historico(const QString &tipo)
{
    QString sql;
    if (tipo == QLatin1String("O"))
        sql = QStringLiteral("SELECT Descricao AS Descr FROM Ofertas WHERE CodIg = ?");
    else if (tipo == QLatin1String("D"))
        // A tither without an office (or whose office is not listed) keeps name and RI.
        sql = QStringLiteral("SELECT TRIM(COALESCE(D.Nome, '')) || ' RI:' || COALESCE(D.RI, '') || "
                             "COALESCE(' ' || C.Abreviado, '') AS Descr "
                             "FROM Dizimos AS D LEFT JOIN Cargos AS C ON C.Codigo = D.Cargo WHERE D.CodIg = ?");
    else if (tipo == QLatin1String("S"))
        sql = QStringLiteral("SELECT COALESCE(Descricao, '') || ' CT:' || Codigo AS Descr FROM Saidas WHERE CodIg = ?");
    else
        return true;
    const QString texto = CboHistorico->currentText();
    const int escolhido = CboHistorico->currentIndex();
    CboHistorico->setCurrentIndex(-1);
    CboHistorico->setEditText(texto);
    if (!Carrega_Combo(CboHistorico, sql, QStringLiteral("Descr"), QString(), {periodo().numCodIg()}, true)) {
        // Not read: the box offers what it offered, and the kind stays that of its items.
        CboHistorico->setCurrentIndex(escolhido);
        CboHistorico->setEditText(texto);
        (m_historicos == QLatin1String("D") ? OptDizimos : m_historicos == QLatin1String("S") ? OptSaidas : OptOfertas)
            ->setChecked(true);
        return false;
    }
    m_historicos = tipo;
    // The text that was typed stays as typed when no item begins with it.
    if (CboHistorico->currentIndex() < 0 && CboHistorico->currentText() != texto)
        CboHistorico->setEditText(texto);
    return true;
}

QString LivroCaixa::OfDzSd() const
{
    if (OptOfertas->isChecked())
        return QStringLiteral("O");
    if (OptDizimos->isChecked())
        return QStringLiteral("D");
    if (OptSaidas->isChecked())
        return QStringLiteral("S");
    return QString();
}

void LivroCaixa::OptOfertas_Click()
{
    Carrega_Historico(QStringLiteral("O"));
    TxtDia->setFocus();
}

void LivroCaixa::OptDizimos_Click()
{
    Carrega_Historico(QStringLiteral("D"));
    TxtDia->setFocus();
}

void LivroCaixa::OptSaidas_Click()
{
    Carrega_Historico(QStringLiteral("S"));
    TxtDia->setFocus();
}

bool LivroCaixa::escolheTipo(QRadioButton *opcao)
{
    opcao->setChecked(true);
    const bool lido = Carrega_Historico(opcao == OptOfertas ? QStringLiteral("O")
                                            : opcao == OptDizimos ? QStringLiteral("D")
                                                                  : QStringLiteral("S"));
    TxtDia->setFocus();
    return lido;
}

// ---- fields

void LivroCaixa::TxtDia_LostFocus()
{
    const QString t = TxtDia->text();
    if (!Vb::isNumeric(t))
        return;
    const int dia = int(Vb::roundEven(Vb::toDouble(t)));
    TxtDia->setText(dia < 0 ? QStringLiteral("-%1").arg(-dia, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("%1").arg(dia, 2, 10, QLatin1Char('0')));
    if (dia > 0 && OptOfertas->isChecked() && CboHistorico->currentText().isEmpty()) {
        // A day that is no date of the working month preselects nothing.
        const QString semana = Semana_Do_Dia(dia, int(periodo().numMes()), int(periodo().numAno()));
        if (!semana.isEmpty())
            Seleciona_Combo(CboHistorico, semana);
    }
}

void LivroCaixa::TxtValor_LostFocus()
{
    const QString t = TxtValor->text();
    if (!Vb::isNumeric(t))
        return;
    if (const auto m = Money::parse(t))
        TxtValor->setText(m->format());
}

void LivroCaixa::CboHistorico_Click()
{
    if (OptSaidas->isChecked())
        Conta_Historico = Marcador_Conta(CboHistorico->currentText());
}

void LivroCaixa::CboHistorico_KeyUp(int tecla)
{
    if (tecla == Qt::Key_F5) {
        if (OptOfertas->isChecked())
            Carrega_Historico(QStringLiteral("O"));
        else if (OptDizimos->isChecked())
            Carrega_Historico(QStringLiteral("D"));
        else if (OptSaidas->isChecked())
            Carrega_Historico(QStringLiteral("S"));
    } else if (tecla == Qt::Key_Backspace) {
        const QString t = CboHistorico->currentText();
        if (t.size() >= 48)
            CboHistorico->setEditText(t.left(t.size() - 1));
    }
}

void LivroCaixa::CboHistorico_LostFocus()
{
    if (!TxtValor->text().isEmpty() || !CboHistorico->currentText().contains(QLatin1String("PREBENDA")))
        return;
    const auto entradas = Money::parse(TxtEntradas->text());
    if (!entradas)
        return;
    TxtValor->setText(Preset_Prebenda(*entradas).format());
}

int LivroCaixa::lerDia() const
{
    return int(Vb::roundEven(Vb::toDouble(TxtDia->text())));
}

// ---- save

void LivroCaixa::CmdEnvia_Click()
{
    salva();
}

std::optional<Kit::JanelaRegistro::Gravado> LivroCaixa::Grava(const QVariant &emEdicao)
{
    // 1-5: the fields.
    if (!Confere_Campo(CboMesAno, Label11, QStringLiteral("T"), QStringLiteral("S")))
        return std::nullopt;
    if (!Confere_Campo(TxtDia, Label1, QStringLiteral("N"), QStringLiteral("S")))
        return std::nullopt;
    const int dia = lerDia();
    if (dia < 1 || dia > 31) {
        aviso(QStringLiteral("Dia inválido. Preencha corretamente."));
        return std::nullopt;
    }
    if (!Confere_Campo(CboHistorico, Label2, QStringLiteral("T"), QStringLiteral("S")))
        return std::nullopt;
    if (!Confere_Campo(TxtValor, Label3, QStringLiteral("N"), QStringLiteral("S")))
        return std::nullopt;
    const auto valor = Money::parse(TxtValor->text());
    if (!valor) {
        aviso(QStringLiteral("Preencha ") + Label3->text() + QStringLiteral(" Corretamente."));
        return std::nullopt;
    }
    // The amount must fit its ten-column field of the entry line and of the printout.
    if (!Cabe_Na_Coluna(*valor)) {
        aviso(QStringLiteral("Valor fora do limite do Livro Caixa: informe um valor maior que -100.000,00 "
                             "e menor que 1.000.000,00."));
        return std::nullopt;
    }
    // 6-8: the description.
    const QString historico = CboHistorico->currentText();
    if (historico.contains(QLatin1Char('\''))) {
        aviso(QStringLiteral("Para prosseguir retire apóstrofos (') do Histórico."));
        return std::nullopt;
    }
    const QString tipo = OfDzSd();
    DescricaoDizimo dizimo;
    if (OptDizimos->isChecked()) {
        const qsizetype ri = historico.indexOf(QLatin1String("RI:"));
        if (ri >= 0 && historico.indexOf(QLatin1Char('.'), ri) >= 0) {
            aviso(QStringLiteral("Para prosseguir retire pontos (.) do Nº do RI."));
            return std::nullopt;
        }
        dizimo = Normaliza_Dizimo(historico);
        if (!dizimo.cabe) {
            aviso(QStringLiteral("O Nº do RI é longo demais: o Histórico do dízimo não cabe em 50 caracteres. "
                                 "Verifique."));
            return std::nullopt;
        }
    } else if (OptSaidas->isChecked()) {
        const QString marcador = Marcador_Conta(historico);
        if (Conta_Historico.isEmpty() || marcador.isEmpty()) {
            aviso(QStringLiteral("Para prosseguir é necessário o Nº da Conta (CT:\?\?\?) no Histórico."));
            return std::nullopt;
        }
        if (marcador != Conta_Historico) {
            aviso(QStringLiteral("A Conta ") + marcador + QStringLiteral(" é Inválida para este Histórico. Verifique."));
            return std::nullopt;
        }
    }

    // The box keeps what was typed until the entry is stored (a tithe's display form there
    // would be read as new input by the next Gravar, were this one refused or failed).
    QString descricao, gravada;
    if (tipo == QLatin1String("D")) {
        descricao = dizimo.exibida;
        gravada = dizimo.gravada;
    } else {
        descricao = historico;
        gravada = historico.trimmed();
    }
    const QString linha = Linha_Lancamento(tipo, dia, descricao, *valor);
    // Into the month the list shows.
    const QStringList campos{periodo().codIg, periodo().ano, periodo().mes, QString::number(dia), tipo, gravada,
                             valor->format()};
    // The removal of the entry it replaces, the next code, the new entry and the month's
    // transmission mark go in one transaction: the list changes only when it was committed.
    qint64 codigo = 0;
    if (!Tenta([&] { Substitui(emEdicao, [&](LocalDatabase &db) { codigo = Insere_Lancamento(db, campos); }); }))
        return std::nullopt;
    TxtCodigo->setText(QString::number(codigo));
    m_lidos.insert(codigo, LancamentoLido{dia, tipo, gravada, valor->cents()});
    return Gravado{linha, codigo};
}

void LivroCaixa::Limpa_Campos()
{
    Limpa_Campos_LivroCx();
    TxtDia->setFocus();
}

bool LivroCaixa::Dados_Em_Edicao() const
{
    return !CboHistorico->currentText().isEmpty();
}

void LivroCaixa::Depois_Da_Mudanca()
{
    Calcula_Saldo();
    Conta_Regs();
}



void LivroCaixa::Limpa_Campos_LivroCx()
{
    TxtDia->clear();
    CboHistorico->setCurrentIndex(-1);
    CboHistorico->clearEditText();
    TxtValor->clear();
    TxtEntradas->clear();
    TxtSaidas->clear();
    TxtSaldo->clear();
    esqueceEdicao();
}

void LivroCaixa::Limpa_Tudo()
{
    Limpa_Campos_LivroCx();
    LstLivroCx->limpa();
    m_lidos.clear();
}

// ---- list

bool LivroCaixa::Carrega_Lancamentos()
{
    Ampulheta ampulheta;
    const Periodo mes = PeriodoJanela::Le();
    QVector<std::pair<QString, QVariant>> linhas;
    QHash<qint64, LancamentoLido> lidos;
    if (!leLancamentos(mes, linhas, lidos))
        return false;
    Limpa_Tudo();
    definePeriodo(mes);
    m_lidos = std::move(lidos);
    LstLivroCx->carrega(linhas);
    // The month box names the month listed.
    Mostra_Periodo(CboMesAno, periodo());
    Calcula_Saldo();
    Conta_Regs();
    return true;
}

bool LivroCaixa::Relista()
{
    QVector<std::pair<QString, QVariant>> linhas;
    QHash<qint64, LancamentoLido> lidos;
    if (!leLancamentos(periodo(), linhas, lidos))
        return false;
    m_lidos = std::move(lidos);
    carregaLinhas(std::move(linhas));
    return true;
}

bool LivroCaixa::leLancamentos(const Periodo &p, QVector<std::pair<QString, QVariant>> &linhas,
                               QHash<qint64, LancamentoLido> &lidos)
{
    // The lines are built as the rows are read, then go into the list sorted, in one insertion.
    const auto le = [&] {
        linhas.clear();
        lidos.clear();
        lidos.reserve(512); // a month is a few hundred entries
        int cTipo = -1, cDia = -1, cHistorico = -1, cValor = -1, cCodigo = -1;
        Percorre_Proc(QStringLiteral("ProcPesqLivroCaixa"), {p.codIg, p.ano, p.mes}, [&](const QSqlQuery &q) {
            if (cTipo < 0) {
                const QSqlRecord campos = q.record();
                int *c[5] = {&cTipo, &cDia, &cHistorico, &cValor, &cCodigo};
                const char *nomes[5] = {"Tipo", "Dia", "Historico", "Valor", "Codigo"};
                for (int k = 0; k < 5; ++k) {
                    *c[k] = campos.indexOf(QLatin1String(nomes[k]));
                    if (*c[k] < 0)
                        throw OrvError(3265, QStringLiteral("Item not found in this collection: %1").arg(QLatin1String(nomes[k])));
                }
            }
            const LancamentoLido l{q.value(cDia), q.value(cTipo), q.value(cHistorico), q.value(cValor)};
            const qint64 codigo = q.value(cCodigo).toLongLong();
            linhas.append({Linha_Registro(l.tipo.toString(), l.dia.toInt(), l.historico.toString(),
                                          Money::fromCents(l.valor.toLongLong())),
                           QVariant(codigo)});
            lidos.insert(codigo, l);
        });
    };
    return Tenta(le);
}

void LivroCaixa::LstLivroCx_DblClick()
{
    edita();
}

bool LivroCaixa::Le(const QVariant &id)
{
    const QListWidgetItem *item = LstLivroCx->itemDoId(id);
    if (!item)
        return false;
    const QString linha = item->text();
    const LinhaLida l = Le_Linha(linha);
    // The amount whole, as read: the line's ten columns cut one stored wider by another tool
    // (whose save is then refused as too wide, saying so).
    const auto lido = m_lidos.constFind(id.toLongLong());
    const auto valor = [&](const QString &coluna) {
        return lido != m_lidos.constEnd() ? Money::fromCents(lido->valor.toLongLong()).format() : coluna;
    };
    QRadioButton *opcao = l.tipo == QLatin1String("O") ? OptOfertas
        : l.tipo == QLatin1String("D")                  ? OptDizimos
        : l.tipo == QLatin1String("S")                  ? OptSaidas
                                                         : nullptr;
    // The entry's kind, with its descriptions, first: when they cannot be read the edit does not
    // begin, and the fields stay as they were.
    if (!opcao || !escolheTipo(opcao))
        return false;
    TxtDia->setText(linha.mid(2, 2));
    QString descricao;
    if (opcao == OptOfertas) {
        TxtValor->setText(valor(l.entrada));
        descricao = l.descricao;
    } else if (opcao == OptDizimos) {
        TxtValor->setText(valor(l.entrada));
        descricao = Gravada_Da_Linha(linha);
    } else {
        TxtValor->setText(valor(l.saida));
        descricao = l.descricao;
    }
    Seleciona_Combo(CboHistorico, descricao);
    // A description that no item begins with comes back exactly as it was (a numeric one
    // too, which the combo routine would look for among the item codes).
    if (CboHistorico->currentIndex() < 0)
        CboHistorico->setEditText(descricao);
    if (l.tipo == QLatin1String("S"))
        Conta_Historico = Marcador_Conta(CboHistorico->currentText());
    // The stored entry stays until the edited one is saved in its place.
    return true;
}

void LivroCaixa::LstLivroCx_KeyUp(int tecla)
{
    if (tecla == Qt::Key_Delete)
        removeSelecionado();
}

QString LivroCaixa::Pergunta_Remocao(const QListWidgetItem *item) const
{
    return QStringLiteral("Deseja remover ") + item->text().left(56).trimmed() + QStringLiteral(" ?");
}

RegistroLido LivroCaixa::Lido(const QVariant &id) const
{
    const auto it = m_lidos.constFind(id.toLongLong());
    if (it == m_lidos.constEnd())
        return RegistroLido();
    return Registro_Lancamento(id.toLongLong(), periodo().numCodIg(), periodo().numAno(), periodo().numMes(), *it);
}

void LivroCaixa::Esquece(const QVariant &id)
{
    m_lidos.remove(id.toLongLong());
}

void LivroCaixa::Ao_Apagar(LocalDatabase &db)
{
    // any change of the month's cash book takes away its mark of having been sent (the rows
    // listed are of the month listed)
    Deleta_Transmissao(db, int(periodo().numMes()), int(periodo().numAno()));
}

void LivroCaixa::Calcula_Saldo()
{
    // The entries the list shows, by their amounts as read: a line shows ten columns of an
    // amount, and one stored wider by another tool would be read back cut.
    Totais t;
    for (const QVariant &id : LstLivroCx->ids()) {
        const auto it = m_lidos.constFind(id.toLongLong());
        if (it != m_lidos.constEnd())
            t.soma(it->tipo.toString(), Money::fromCents(it->valor.toLongLong()));
    }
    TxtEntradas->setText(t.entradas.format());
    TxtSaidas->setText(t.saidas.format());
    TxtSaldo->setText(t.saldo().format());
    if (TxtSaldo->palette().color(QPalette::Text) != Kit::Amarelo)
        Kit::CaixaPreta(TxtSaldo, Kit::Amarelo); // ends a blink
    m_piscaSaldo = false;
}

void LivroCaixa::Conta_Regs()
{
    LstLivroCx->atualizaContador();
}

// ---- daily summary

void LivroCaixa::CmdOk_Click()
{
    if (FraResumo->x() == Kit::px(13380)) {
        FraResumo->move(Kit::px(7400), FraResumo->y());
        FraResumo->show();
        CmdOk->setText(QStringLiteral("Fechar"));
        Carrega_Resumo();
    } else {
        FraResumo->move(Kit::px(13380), FraResumo->y());
        FraResumo->hide();
        CmdOk->setText(QStringLiteral("Resumo"));
    }
}

void LivroCaixa::Carrega_Resumo()
{
    // The day's tithes and offerings, like the PIX, MAQ, DIN and DEV figures, come from the
    // entries the list shows: an entry under edit, still stored but out of the list, is out of
    // every figure.
    QMap<int, Money> dizimos, ofertas;
    QVector<std::pair<QString, Money>> linhas;
    for (int i = 0; i < LstLivroCx->count(); ++i) {
        const QListWidgetItem *item = LstLivroCx->item(i);
        const auto it = m_lidos.constFind(Kit::ListaOrdenada::idDe(item).toLongLong());
        if (it == m_lidos.constEnd())
            continue;
        const QString tipo = it->tipo.toString();
        const Money valor = Money::fromCents(it->valor.toLongLong());
        QMap<int, Money> *destino = tipo == QLatin1String("D") ? &dizimos : tipo == QLatin1String("O") ? &ofertas : nullptr;
        if (destino)
            (*destino)[it->dia.toInt()] += valor;
        linhas.append({item->text(), valor});
    }
    const auto saldo = Money::parse(TxtSaldo->text());
    LstResumo->clear();
    LstResumo->addItems(Linhas_Resumo(dizimos, ofertas, linhas, saldo ? *saldo : Money()));
}

// ---- timer

void LivroCaixa::Timer_Timer()
{
    LblOrv->setAlignment((LblOrv->alignment() & Qt::AlignRight) ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                                   : (Qt::AlignRight | Qt::AlignVCenter));
    m_piscaOpcao = !m_piscaOpcao;
    for (QRadioButton *o : {OptOfertas, OptDizimos, OptSaidas})
        Kit::CorTexto(o, o->isChecked() && m_piscaOpcao ? QColor(Qt::black) : Kit::Amarelo);
    const auto saldo = Money::parse(TxtSaldo->text());
    if (saldo && saldo->cents() < 0) {
        m_piscaSaldo = !m_piscaSaldo;
        Kit::CaixaPreta(TxtSaldo, m_piscaSaldo ? QColor(Qt::black) : Kit::Amarelo);
    }
}
