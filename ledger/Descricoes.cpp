// The descriptions window.
#include "Descricoes.h"

#include "DialogService.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "VbText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>

namespace {

RegistroLido ofertaLida(qint64 codigo, qint64 codIg, const QVariant &descricao)
{
    // The snapshot of an Ofertas row that registra keeps, both after a read and after a save.
    return RegistroLido{QStringLiteral("Ofertas"),
                        {{QStringLiteral("Codigo"), codigo}, {QStringLiteral("CodIg"), codIg}, {QStringLiteral("Descricao"), descricao}}};
}

RegistroLido dizimistaLido(qint64 codigo, qint64 codIg, const QVariant &ri, const QVariant &nome, const QVariant &cargo)
{
    return RegistroLido{QStringLiteral("Dizimos"),
                        {{QStringLiteral("Codigo"), codigo},
                         {QStringLiteral("CodIg"), codIg},
                         {QStringLiteral("RI"), ri},
                         {QStringLiteral("Nome"), nome},
                         {QStringLiteral("Cargo"), cargo}}};
}

Msg::Answer pergunta(const QString &texto, Msg::Answer padrao)
{
    // Every question is Yes/No with the window's title and a default answer chosen by the caller.
    return Msg::box(texto, Msg::YesNo, Msg::Question, Titulo(), padrao);
}

void informa(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Information, Titulo());
}

} // namespace

// Fixed columns are laid out as 4 for the office abbreviation and dot, 51 for the name, 10 for the
// RI and 12 for the office. Le reads them back at offsets 4, 55 and 65. When offices are hidden,
// the first four columns stay blank so those offsets hold.
QString Linha_Dizimista(bool mostraCargo, const QString &abreviado, const QString &nome, const QString &ri,
                        const QString &cargo)
{
    const QString E = QStringLiteral("E");
    const QString parteCargo = mostraCargo ? abreviado + QLatin1Char('.') : QString();
    return Alinha_Texto(parteCargo, 4, E) + Alinha_Texto(nome, 51, E) + Alinha_Texto(ri, 10, E)
        + Alinha_Texto(cargo, 12, QStringLiteral("D"));
}

Descricoes::Descricoes() : Kit::JanelaRegistro(QStringLiteral("Descricoes"))
{
    monta();
}

void Descricoes::monta()
{
    Kit::Painel(this, QStringLiteral(" Cadastro de Históricos"), 10050, 6825);

    // Each option is watched by eventFilter so that a mouse press reaches Opt_MouseDown before the
    // click changes the kind.
    auto opcao = [&](const QString &nome, const QString &texto, int l, int wd) {
        QRadioButton *o = Kit::Opcao(this, nome, texto, l, 330, wd, 405, 15.75);
        o->installEventFilter(this);
        return o;
    };
    OptOfertas = opcao(QStringLiteral("OptOfertas"), QStringLiteral("&Ofertas"), 4305, 1755);
    OptDizimos = opcao(QStringLiteral("OptDizimos"), QStringLiteral("&Dízimos"), 6165, 1695);
    OptSaidas = opcao(QStringLiteral("OptSaidas"), QStringLiteral("&Saídas"), 8085, 1365);
    OptOfertas->setChecked(true);
    // m_tipo is the kind the window shows. Seta_Label restores its option when a read of another
    // kind fails.
    m_tipo = OptOfertas;
    connect(OptOfertas, &QRadioButton::clicked, this, [this] { OptOfertas_Click(); });
    connect(OptDizimos, &QRadioButton::clicked, this, [this] { OptDizimos_Click(); });
    connect(OptSaidas, &QRadioButton::clicked, this, [this] { OptSaidas_Click(); });

    // The description's caption, box and save button move with the kind (Seta_Tela).
    LblText = Kit::Rotulo(this, QStringLiteral("LblText"), QString(), 120, 1230, 6615, 285);
    TxtDescricao = Kit::Caixa(this, QStringLiteral("TxtDescricao"), 120, 1560, 8900, 405, QStringLiteral("M"), 50);
    TxtDescricao->installEventFilter(this);
    // The RI box and the office combo share a row. They show only in the Dízimos layout, where
    // Seta_Tela moves the description up above them.
    LblRI = Kit::Rotulo(this, QStringLiteral("LblRI"), QStringLiteral("Nº do R.I."), 120, 1500, 1545, 405);
    TxtRI = Kit::Caixa(this, QStringLiteral("TxtRI"), 120, 1800, 3675, 405);
    // The one box whose length also cuts what the program puts in it: the office rule writes
    // ten zeros and the RI is eight, and an edited line's RI column is ten wide.
    TxtRI->setMaxLength(8);
    LblCargo = Kit::Rotulo(this, QStringLiteral("LblCargo"), QStringLiteral("Cargo"), 3990, 1500, 1245, 405);
    CboCargo = Kit::Combo(this, QStringLiteral("CboCargo"), 3990, 1800, 5115, 405);
    CboCargo->installEventFilter(this);

    CmdEnvia = Kit::Botao(this, QStringLiteral("CmdEnvia"), QString(), 9285, 1560, 648, 435);
    CmdEnvia->setIcon(Kit::Figura_Padrao(QStyle::SP_DialogSaveButton));
    CmdEnvia->setToolTip(QStringLiteral("Gravar"));
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });

    LblList = Kit::Rotulo(this, QStringLiteral("LblList"), QString(), 150, 2340, 4125, 405);
    ChkCargos = Kit::Marca(this, QStringLiteral("ChkCargos"), QStringLiteral("Mostra Cargos"), 4008, 2265, 2040, 405);
    connect(ChkCargos, &QCheckBox::clicked, this, [this] { ChkCargos_Click(); });

    LstDescricao = new Kit::ListaOrdenada(this, QStringLiteral("LstDescricao"), 120, 2670, 9810, 3840, 12);
    setLista(LstDescricao);
    LblRegs = LstDescricao->Contador(QStringLiteral("LblRegs"), 105, 6555, 2400, 240);
    LblRegs->setFont(Fonte(QStringLiteral("Tahoma"), 9.75));
    LblOrv = Kit::Rotulo(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 8805, 6585, 1140, 195);
    LblOrv->setFont(Fonte(QStringLiteral("Tahoma"), 7.5));
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Kit::geo(LblOrv, 8805, 6585, 1140, 195);
    Kit::Cresce_A_Esquerda(LblOrv);

    // A hidden box that receives the code of the last saved record.
    TxtCodigo = new QLineEdit(this);
    TxtCodigo->setObjectName(QStringLiteral("TxtCodigo"));
    Limita_Digitacao(TxtCodigo, 8);
    TxtCodigo->hide();

    setTabOrder(TxtDescricao, TxtRI);
    setTabOrder(TxtRI, CboCargo);
    setTabOrder(CboCargo, CmdEnvia);
    setTabOrder(CmdEnvia, LstDescricao);
    setTabOrder(LstDescricao, OptOfertas);
    setTabOrder(OptOfertas, OptDizimos);
    setTabOrder(OptDizimos, OptSaidas);
    setTabOrder(OptSaidas, ChkCargos);

    // The timer's ticks drive Timer_Timer, which makes the checked option blink.
    Timer = new Kit::Pisca(this, [this](bool) { Timer_Timer(); });
    Timer->setObjectName(QStringLiteral("Timer"));
    // Starts in the layout without RI and office, matching the checked Ofertas option.
    Seta_Tela(false);
}

bool Descricoes::eventFilter(QObject *obj, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Before the click changes the kind.
        if (obj == OptOfertas || obj == OptDizimos || obj == OptSaidas)
            Opt_MouseDown();
        break;
    case QEvent::FocusOut:
        // Losing focus to the combo's own popup is ignored, so the RI is not filled while the list
        // is open.
        if (obj == CboCargo && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            CboCargo_LostFocus();
        break;
    case QEvent::KeyRelease:
        // The list's Delete key is the record window's.
        if (obj == TxtDescricao)
            TxtDescricao_KeyUp();
        break;
    default:
        break;
    }
    // Events are always passed on to the record window, so none is consumed here.
    return Kit::JanelaRegistro::eventFilter(obj, event);
}

// ---- opening and kinds

void Descricoes::Form_Load()
{
    if (QWidget *pai = Principal())
        Centraliza_Form(this, pai, QString());
    // The offices are loaded with their codes as item data and then left unselected. A failed load
    // is reported to the check below.
    const bool cargos = Carrega_Combo(CboCargo, QStringLiteral("ProcPesqCargos"), QStringLiteral("Descr"),
                                      QStringLiteral("Codigo"));
    CboCargo->setCurrentIndex(-1);
    // One question for the opening: a read that failed (answered Não) ends it, and the window,
    // whose empty list would pass for a congregation without descriptions, closes.
    if (!Seta_Label() || !cargos)
        fecha();
}

void Descricoes::OptOfertas_Click()
{
    Seta_Label();
}

void Descricoes::OptDizimos_Click()
{
    Seta_Label();
}

void Descricoes::OptSaidas_Click()
{
    Seta_Label();
}

// The answer is not used: the click goes on. Typed text is only offered for saving before the kind
// changes.
void Descricoes::Opt_MouseDown()
{
    Valida_Saida();
}

// For example, in Dízimos the label moves from 1230 to 660 and the box from 1560 to 990, widened
// to 9795. The save button drops to 1800, beside the office combo.
void Descricoes::Seta_Tela(bool dizimos)
{
    TxtDescricao->clear();
    CboCargo->setCurrentIndex(-1);
    for (QWidget *w : {static_cast<QWidget *>(LblCargo), static_cast<QWidget *>(CboCargo),
                       static_cast<QWidget *>(LblRI), static_cast<QWidget *>(TxtRI)})
        w->setVisible(dizimos);
    Kit::geo(LblText, 120, dizimos ? 660 : 1230, 6615, 285);
    Kit::geo(TxtDescricao, 120, dizimos ? 990 : 1560, dizimos ? 9795 : 8900, 405);
    Kit::geo(CmdEnvia, 9285, dizimos ? 1800 : 1560, 648, 435);
}

// Called by the opening and by each option's click. A failure restores m_tipo's option and returns
// false without touching the screen.
bool Descricoes::Seta_Label()
{
    Ampulheta ampulheta;
    // The chosen kind's lines are read before anything changes: a read given up leaves the
    // window on the kind it shows, with its option, headings, fields and list.
    const Periodo p = PeriodoJanela::Le();
    Dados dados;
    if (!leDados(p, dados)) {
        m_tipo->setChecked(true);
        return false;
    }
    // Saídas gets a disabled save button: Grava saves nothing for that kind.
    m_tipo = OptDizimos->isChecked() ? OptDizimos : OptSaidas->isChecked() ? OptSaidas : OptOfertas;
    // A change of kind leaves any record taken into the fields where it is.
    esqueceEdicao();
    if (m_tipo == OptDizimos) {
        Seta_Tela(true);
        LblText->setText(QStringLiteral("Nome Completo da Pessoa"));
        LblList->setText(QStringLiteral("Históricos para Dízimos"));
        CmdEnvia->setEnabled(true);
        ChkCargos->setVisible(true);
    } else if (m_tipo == OptSaidas) {
        Seta_Tela(false);
        LblText->setText(QStringLiteral("Descreva a Despesa"));
        LblList->setText(QStringLiteral("Históricos para Saídas"));
        CmdEnvia->setEnabled(false);
        ChkCargos->setVisible(false);
    } else {
        Seta_Tela(false);
        LblText->setText(QStringLiteral("Dia da Semana e Tipo de Culto"));
        LblList->setText(QStringLiteral("Históricos para Ofertas"));
        CmdEnvia->setEnabled(true);
        ChkCargos->setVisible(false);
    }
    mostraDados(p, std::move(dados));
    return true;
}

// Carrega_Dados reads the window's period afresh, while Relista reuses the period the list was
// last shown for.
bool Descricoes::Carrega_Dados()
{
    Ampulheta ampulheta;
    return listaDados(PeriodoJanela::Le());
}

bool Descricoes::Relista()
{
    return listaDados(periodo());
}

bool Descricoes::listaDados(const Periodo &p)
{
    Dados dados;
    if (!leDados(p, dados))
        return false;
    mostraDados(p, std::move(dados));
    return true;
}

// The query follows the checked option and filters by the period's congregation. Dízimos and
// Ofertas rows get a snapshot; Saídas lines get none, being read-only. Every line carries its code
// as its id.
bool Descricoes::leDados(const Periodo &p, Dados &dados) const
{
    RecordSet rs;
    const bool dizimos = OptDizimos->isChecked();
    const bool saidas = OptSaidas->isChecked();
    const QString consulta = dizimos ? QStringLiteral("ProcPesqDizimos")
        : saidas                     ? QStringLiteral("ProcPesqSaidas")
                                     : QStringLiteral("ProcPesqOfertas");
    if (!Tenta([&] { rs = Abre_Proc(consulta, {p.codIg}); }))
        return false;
    const bool cargos = ChkCargos->isChecked();
    dados.linhas.reserve(rs.recordCount());
    for (; !rs.eof(); rs.moveNext()) {
        QString linha;
        const qint64 codigo = rs.integer(QStringLiteral("Codigo"));
        if (dizimos) {
            linha = Linha_Dizimista(cargos, rs.text(QStringLiteral("Abreviado")), rs.text(QStringLiteral("Nome")),
                                    rs.text(QStringLiteral("RI")), rs.text(QStringLiteral("Cargo")));
            dados.lidos.append({codigo, dizimistaLido(codigo, p.numCodIg(), rs.value(QStringLiteral("RI")),
                                                      rs.value(QStringLiteral("Nome")), rs.value(QStringLiteral("Cargo")))});
        } else {
            linha = rs.text(QStringLiteral("Descricao"));
            if (!saidas)
                dados.lidos.append({codigo, ofertaLida(codigo, p.numCodIg(), rs.value(QStringLiteral("Descricao")))});
        }
        dados.linhas.append({linha, QVariant(codigo)});
    }
    return true;
}

void Descricoes::mostraDados(const Periodo &p, Dados dados)
{
    // The old snapshots are dropped before the new ones are registered, so none of them outlives
    // the list it came from.
    definePeriodo(p);
    esqueceRegistros();
    for (auto &[codigo, lido] : dados.lidos)
        registra(codigo, std::move(lido));
    // A tither under edit stays out of the list (ticking "Mostra Cargos" during the edit reads
    // it again): its save replaces it, and giving the edit up lists it again.
    carregaLinhas(std::move(dados.linhas));
}

void Descricoes::Conta_Regs()
{
    LstDescricao->atualizaContador();
}

// ---- saving

void Descricoes::CmdEnvia_Click()
{
    salva();
}

std::optional<Kit::JanelaRegistro::Gravado> Descricoes::Grava(const QVariant &emEdicao)
{
    // Giving no result means nothing is saved.
    if (OptSaidas->isChecked())
        return std::nullopt; // the expense accounts come from the central system
    return OptDizimos->isChecked() ? gravaDizimista(emEdicao) : gravaOferta(emEdicao);
}

void Descricoes::Limpa_Campos()
{
    TxtDescricao->clear();
    TxtRI->clear();
    CboCargo->setCurrentIndex(-1);
    TxtDescricao->setFocus();
}

bool Descricoes::Dados_Em_Edicao() const
{
    // Only the description counts as data under edit; an RI or an office on its own does not.
    return !TxtDescricao->text().isEmpty();
}

std::optional<Kit::JanelaRegistro::Gravado> Descricoes::gravaOferta(const QVariant &antigo)
{
    if (!Confere_Campo(TxtDescricao, LblText, QStringLiteral("T"), QStringLiteral("S")))
        return std::nullopt;
    const QString descricao = TxtDescricao->text();
    qint64 codigo = 0;
    const bool gravou = Tenta([&] {
        // Substitui is given the record under edit, together with the insert that takes a new code
        // and stores the new row.
        Substitui(antigo, [&](LocalDatabase &db) {
            codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoOfertas"));
            db.executeSaved(QStringLiteral("ProcInsOfertas"), {QString::number(codigo), periodo().codIg, descricao});
        });
    });
    if (!gravou)
        return std::nullopt;
    TxtCodigo->setText(QString::number(codigo));
    // The new row's snapshot is registered, so it can be edited or removed without a new read.
    registra(codigo, ofertaLida(codigo, periodo().numCodIg(), descricao));
    return Gravado{descricao, QVariant(codigo)};
}

std::optional<Kit::JanelaRegistro::Gravado> Descricoes::gravaDizimista(const QVariant &antigo)
{
    if (!Confere_Campo(TxtDescricao, LblText, QStringLiteral("T"), QStringLiteral("S")))
        return std::nullopt;
    if (!Confere_Campo(TxtRI, LblRI, QStringLiteral("N"), QStringLiteral("S")))
        return std::nullopt;
    // A dot is refused even after the numeric check has passed.
    if (TxtRI->text().contains(QLatin1Char('.'))) {
        informa(QStringLiteral("Informe ") + LblRI->text() + QStringLiteral(" somente com números"));
        return std::nullopt;
    }
    if (!Confere_Campo(CboCargo, LblCargo, QStringLiteral("L"), QStringLiteral("S")))
        return std::nullopt;
    const QString nome = TxtDescricao->text();
    const QString ri = TxtRI->text();
    // The office's code is the item data loaded at the opening.
    const qint64 cargo = CboCargo->currentData().toLongLong();
    qint64 codigo = 0;
    const bool gravou = Tenta([&] {
        Substitui(antigo, [&](LocalDatabase &db) {
            codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoDizimos"));
            db.execute(QStringLiteral("INSERT INTO Dizimos (Codigo,CodIg,RI,Nome,Cargo) VALUES (?,?,?,?,?)"),
                       {codigo, periodo().numCodIg(), ri, nome, cargo});
        });
    });
    if (!gravou)
        return std::nullopt;
    TxtCodigo->setText(QString::number(codigo));
    registra(codigo, dizimistaLido(codigo, periodo().numCodIg(), ri, nome, cargo));
    const QString abreviado = Extrai_Texto(CboCargo->currentText(), QStringLiteral("["), QStringLiteral("]"));
    // The line's abbreviation is the part between "[" and "]" of the chosen item's text. Its
    // office column shows the office code.
    return Gravado{Linha_Dizimista(ChkCargos->isChecked(), abreviado, nome, ri, QString::number(cargo)), QVariant(codigo)};
}

void Descricoes::CboCargo_LostFocus()
{
    // The offices in the first and the ninth place are registered without a number.
    const int i = CboCargo->currentIndex();
    // This overwrites any RI already typed. No selection (-1) leaves the RI as it is.
    if (i == 0 || i == 8)
        TxtRI->setText(QStringLiteral("0000000000"));
}

// ---- editing and removing

void Descricoes::LstDescricao_DblClick()
{
    edita();
}

void Descricoes::LstDescricao_KeyUp(int tecla)
{
    // Only Delete acts: it removes the selected line through the record window.
    if (tecla == Qt::Key_Delete)
        removeSelecionado();
}

QString Descricoes::Pergunta_Remocao(const QListWidgetItem *item) const
{
    // The first 54 columns are used: for a tither that is the abbreviation and the name, and for
    // other kinds the description's start.
    return QStringLiteral("Deseja remover ") + item->text().left(54).trimmed() + QStringLiteral(" ?");
}

bool Descricoes::somenteLeitura() const
{
    // Saídas records are refused with a message. Both editing and removal go through this check.
    if (!OptSaidas->isChecked())
        return false;
    informa(QStringLiteral("Este Histórico não pode ser modificado"));
    return true;
}

bool Descricoes::Pode_Apagar(const QVariant &)
{
    return !somenteLeitura();
}

bool Descricoes::Le(const QVariant &id)
{
    const QListWidgetItem *item = LstDescricao->itemDoId(id);
    if (!item || somenteLeitura())
        return false;
    // The record comes into the fields; its stored row stays until the save replaces it.
    const QString linha = item->text();
    if (OptDizimos->isChecked()) {
        // The offsets undo Linha_Dizimista's columns: the name at 4, the RI at 55 and the office
        // at 65.
        TxtDescricao->setText(linha.mid(4, 50).trimmed());
        TxtRI->setText(linha.mid(55, 10).trimmed());
        Seleciona_Combo(CboCargo, linha.mid(65, 12).trimmed());
    } else {
        TxtDescricao->setText(linha);
    }
    return true;
}

void Descricoes::Deleta_Historico(const QString &modo)
{
    const QVariant id = Kit::ListaOrdenada::idDe(LstDescricao->currentItem());
    // Without a current item nothing happens. "S" takes the item into the fields for editing; any
    // other mode removes it.
    if (!id.isValid())
        return;
    if (modo == QLatin1String("S")) {
        if (Le(id))
            defineEdicao(id);
    } else {
        removeLinha(id);
    }
}

// ---- search, offices shown, timer, leaving

void Descricoes::TxtDescricao_KeyUp()
{
    // This finds the first line whose text, from column 4 for tithers, starts with the typed text,
    // ignoring case. An empty text matches the first line.
    const QString texto = TxtDescricao->text().toUpper();
    const int n = int(texto.size());
    const int inicio = OptDizimos->isChecked() ? 4 : 0;
    const int total = LstDescricao->count();
    for (int i = 0; i < total; ++i) {
        if (LstDescricao->item(i)->text().mid(inicio, n).toUpper() != texto)
            continue;
        // Selecting seven rows further first scrolls them into view. For example, with 30 lines
        // and a match at 5, row 12 is selected and then row 5.
        if (i + 7 < total - 1)
            LstDescricao->setCurrentRow(i + 7);
        LstDescricao->setCurrentRow(i);
        return;
    }
}

void Descricoes::ChkCargos_Click()
{
    if (!Carrega_Dados()) {
        // Not read: the list keeps its lines, and the box the shape they have.
        const QSignalBlocker quieto(ChkCargos);
        // The tick is undone without signals, so the list and the box agree again.
        ChkCargos->setChecked(!ChkCargos->isChecked());
        return;
    }
    TxtDescricao_KeyUp();
}

void Descricoes::Timer_Timer()
{
    // The checked option alternates between black and yellow; the others stay yellow.
    m_pisca = !m_pisca;
    for (QRadioButton *o : {OptOfertas, OptDizimos, OptSaidas})
        Kit::CorTexto(o, o->isChecked() && m_pisca ? QColor(Qt::black) : Kit::Amarelo);
}

bool Descricoes::Valida_Saida(bool fechando)
{
    // In Saídas, or with an empty description, there is nothing to save, so leaving is allowed.
    if (OptSaidas->isChecked() || TxtDescricao->text().isEmpty())
        return true;
    if (pergunta(QStringLiteral("Existe dado em edição. Deseja Salvar?"), Msg::AnsYes) == Msg::AnsYes) {
        // a save that did not complete (refused, a check, the file busy, an error) keeps what
        // was typed in the fields; the closing goes on unless what another window or instance
        // stored refused it
        return fechando ? !salvaAoFechar() : salva();
    }
    // Answered No: the fields are cleared and the edit is forgotten, so the record's line is
    // listed again at the next read.
    TxtDescricao->clear();
    TxtRI->clear();
    CboCargo->setCurrentIndex(-1);
    esqueceEdicao();
    return true;
}

void Descricoes::Form_Unload(bool &cancel)
{
    // the window stays open with what was typed only when what another window or instance
    // stored refused its closing save
    cancel = !Valida_Saida(true);
}
