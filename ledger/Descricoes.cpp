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
#include <QStyle>
#include <QTimer>

namespace {

const QColor kFundo(64, 64, 64);
const QColor kAmarelo(255, 255, 0);

void geo(QWidget *w, int l, int t, int wd, int h)
{
    w->setGeometry(l / 15, t / 15, wd / 15, h / 15);
}

void corTexto(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, cor);
    p.setColor(QPalette::ButtonText, cor);
    w->setPalette(p);
}

int paramInt(int n)
{
    return int(Vb::roundEven(Vb::toDouble(Param(n))));
}

Msg::Answer pergunta(const QString &texto, Msg::Answer padrao)
{
    return Msg::box(texto, Msg::YesNo, Msg::Question, Titulo(), padrao);
}

void informa(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Information, Titulo());
}

} // namespace

QString Linha_Dizimista(bool mostraCargo, const QString &abreviado, const QString &nome, const QString &ri,
                        const QString &cargo)
{
    const QString E = QStringLiteral("E");
    const QString parteCargo = mostraCargo ? abreviado + QLatin1Char('.') : QString();
    return Alinha_Texto(parteCargo, 4, E) + Alinha_Texto(nome, 51, E) + Alinha_Texto(ri, 10, E)
        + Alinha_Texto(cargo, 12, QStringLiteral("D"));
}

Descricoes::Descricoes() : Janela(QStringLiteral("Descricoes"))
{
    monta();
}

void Descricoes::monta()
{
    setWindowTitle(QStringLiteral(" Cadastro de Históricos"));
    setFixedSize(10050 / 15, 6825 / 15);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kFundo);
    setPalette(p);
    setFont(Fonte(QStringLiteral("Tahoma"), 12));

    auto opcao = [&](const QString &nome, const QString &texto, int l, int wd) {
        auto *o = new QRadioButton(texto, this);
        o->setObjectName(nome);
        o->setFont(Fonte(QStringLiteral("Tahoma"), 15.75));
        corTexto(o, kAmarelo);
        geo(o, l, 330, wd, 405);
        o->installEventFilter(this);
        return o;
    };
    OptOfertas = opcao(QStringLiteral("OptOfertas"), QStringLiteral("&Ofertas"), 4305, 1755);
    OptDizimos = opcao(QStringLiteral("OptDizimos"), QStringLiteral("&Dízimos"), 6165, 1695);
    OptSaidas = opcao(QStringLiteral("OptSaidas"), QStringLiteral("&Saídas"), 8085, 1365);
    OptOfertas->setChecked(true);
    connect(OptOfertas, &QRadioButton::clicked, this, [this] { OptOfertas_Click(); });
    connect(OptDizimos, &QRadioButton::clicked, this, [this] { OptDizimos_Click(); });
    connect(OptSaidas, &QRadioButton::clicked, this, [this] { OptSaidas_Click(); });

    auto rotulo = [&](const QString &nome, const QString &texto) {
        auto *lb = new QLabel(texto, this);
        lb->setObjectName(nome);
        corTexto(lb, kAmarelo);
        return lb;
    };
    auto caixa = [&](const QString &nome, int max) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setMaxLength(max);
        QPalette pe = e->palette();
        pe.setColor(QPalette::Base, Qt::black);
        pe.setColor(QPalette::Text, Qt::white);
        e->setPalette(pe);
        return e;
    };
    LblText = rotulo(QStringLiteral("LblText"), QString());
    TxtDescricao = caixa(QStringLiteral("TxtDescricao"), 50);
    Instala_KeyPress(TxtDescricao, [](int k) { return Filtra_Tecla(k, QStringLiteral("M")); });
    TxtDescricao->installEventFilter(this);
    LblRI = rotulo(QStringLiteral("LblRI"), QStringLiteral("Nº do R.I."));
    geo(LblRI, 120, 1500, 1545, 405);
    TxtRI = caixa(QStringLiteral("TxtRI"), 8);
    geo(TxtRI, 120, 1800, 3675, 405);
    LblCargo = rotulo(QStringLiteral("LblCargo"), QStringLiteral("Cargo"));
    geo(LblCargo, 3990, 1500, 1245, 405);
    CboCargo = new QComboBox(this);
    CboCargo->setObjectName(QStringLiteral("CboCargo"));
    geo(CboCargo, 3990, 1800, 5115, 405);
    CboCargo->installEventFilter(this);

    CmdEnvia = new QPushButton(this);
    CmdEnvia->setObjectName(QStringLiteral("CmdEnvia"));
    CmdEnvia->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    CmdEnvia->setToolTip(QStringLiteral("Gravar"));
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });

    LblList = rotulo(QStringLiteral("LblList"), QString());
    geo(LblList, 150, 2340, 4125, 405);
    ChkCargos = new QCheckBox(QStringLiteral("Mostra Cargos"), this);
    ChkCargos->setObjectName(QStringLiteral("ChkCargos"));
    corTexto(ChkCargos, kAmarelo);
    geo(ChkCargos, 4008, 2265, 2040, 405);
    connect(ChkCargos, &QCheckBox::clicked, this, [this] { ChkCargos_Click(); });

    LstDescricao = new QListWidget(this);
    LstDescricao->setObjectName(QStringLiteral("LstDescricao"));
    LstDescricao->setFont(Fonte(QStringLiteral("Courier New"), 12));
    LstDescricao->setSortingEnabled(true);
    LstDescricao->setUniformItemSizes(true);
    geo(LstDescricao, 120, 2670, 9810, 3840);
    connect(LstDescricao, &QListWidget::itemDoubleClicked, this, [this] { LstDescricao_DblClick(); });
    LstDescricao->installEventFilter(this);

    LblRegs = rotulo(QStringLiteral("LblRegs"), QStringLiteral("0 Registros"));
    LblRegs->setFont(Fonte(QStringLiteral("Tahoma"), 9.75));
    geo(LblRegs, 105, 6555, 2400, 240);
    LblOrv = rotulo(QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"));
    LblOrv->setFont(Fonte(QStringLiteral("Tahoma"), 7.5));
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    geo(LblOrv, 8805, 6585, 1140, 195);
    const int larguraOrv = qMax(LblOrv->width(), LblOrv->fontMetrics().horizontalAdvance(LblOrv->text()) + 4);
    LblOrv->setGeometry(LblOrv->geometry().right() + 1 - larguraOrv, LblOrv->y(), larguraOrv,
                        qMax(LblOrv->height(), LblOrv->fontMetrics().height()));

    TxtCodigo = new QLineEdit(this);
    TxtCodigo->setObjectName(QStringLiteral("TxtCodigo"));
    TxtCodigo->setMaxLength(8);
    TxtCodigo->hide();

    setTabOrder(TxtDescricao, TxtRI);
    setTabOrder(TxtRI, CboCargo);
    setTabOrder(CboCargo, CmdEnvia);
    setTabOrder(CmdEnvia, LstDescricao);
    setTabOrder(LstDescricao, OptOfertas);
    setTabOrder(OptOfertas, OptDizimos);
    setTabOrder(OptDizimos, OptSaidas);
    setTabOrder(OptSaidas, ChkCargos);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(300);
    connect(Timer, &QTimer::timeout, this, [this] { Timer_Timer(); });
    Timer->start();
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
        if (obj == CboCargo && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            CboCargo_LostFocus();
        break;
    case QEvent::KeyRelease:
        if (obj == TxtDescricao)
            TxtDescricao_KeyUp();
        else if (obj == LstDescricao)
            LstDescricao_KeyUp(static_cast<QKeyEvent *>(event)->key());
        break;
    default:
        break;
    }
    return Janela::eventFilter(obj, event);
}

// ---- opening and kinds

void Descricoes::Form_Load()
{
    if (QWidget *pai = Principal())
        Centraliza_Form(this, pai, QString());
    Carrega_Combo(CboCargo, QStringLiteral("ProcPesqCargos"), QStringLiteral("Descr"), QStringLiteral("Codigo"));
    CboCargo->setCurrentIndex(-1);
    Seta_Label();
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

void Descricoes::Opt_MouseDown()
{
    Valida_Saida();
}

void Descricoes::Seta_Tela(bool dizimos)
{
    TxtDescricao->clear();
    CboCargo->setCurrentIndex(-1);
    for (QWidget *w : {static_cast<QWidget *>(LblCargo), static_cast<QWidget *>(CboCargo),
                       static_cast<QWidget *>(LblRI), static_cast<QWidget *>(TxtRI)})
        w->setVisible(dizimos);
    geo(LblText, 120, dizimos ? 660 : 1230, 6615, 285);
    geo(TxtDescricao, 120, dizimos ? 990 : 1560, dizimos ? 9795 : 8900, 405);
    geo(CmdEnvia, 9285, dizimos ? 1800 : 1560, 648, 435);
}

void Descricoes::Seta_Label()
{
    // A change of kind leaves any record taken into the fields where it is.
    m_emEdicao = 0;
    if (OptDizimos->isChecked()) {
        Seta_Tela(true);
        LblText->setText(QStringLiteral("Nome Completo da Pessoa"));
        LblList->setText(QStringLiteral("Históricos para Dízimos"));
        CmdEnvia->setEnabled(true);
        ChkCargos->setVisible(true);
    } else if (OptSaidas->isChecked()) {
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
    Carrega_Dados();
}

void Descricoes::Carrega_Dados()
{
    Ampulheta ampulheta;
    LstDescricao->clear();
    const QStringList params{Param(1)};
    LstDescricao->setSortingEnabled(false);
    struct Ordena {
        QListWidget *l;
        ~Ordena()
        {
            l->setSortingEnabled(true);
            l->sortItems();
        }
    } ordena{LstDescricao};
    RecordSet rs;
    const bool dizimos = OptDizimos->isChecked();
    const QString consulta = dizimos ? QStringLiteral("ProcPesqDizimos")
        : OptSaidas->isChecked()     ? QStringLiteral("ProcPesqSaidas")
                                     : QStringLiteral("ProcPesqOfertas");
    if (!Tenta([&] { rs = Abre_Proc(consulta, params); }))
        return;
    for (; !rs.eof(); rs.moveNext()) {
        QString linha;
        if (dizimos)
            linha = Linha_Dizimista(ChkCargos->isChecked(), rs.text(QStringLiteral("Abreviado")),
                                    rs.text(QStringLiteral("Nome")), rs.text(QStringLiteral("RI")),
                                    rs.text(QStringLiteral("Cargo")));
        else
            linha = rs.text(QStringLiteral("Descricao"));
        auto *item = new QListWidgetItem(linha);
        item->setData(Qt::UserRole, rs.integer(QStringLiteral("Codigo")));
        LstDescricao->addItem(item);
    }
    Conta_Regs();
}

void Descricoes::Conta_Regs()
{
    const int n = LstDescricao->count();
    LblRegs->setText((n == 0 ? QString() : QLocale(QLocale::Portuguese, QLocale::Brazil).toString(n))
                     + QStringLiteral(" Registro(s)"));
}

// ---- saving

void Descricoes::CmdEnvia_Click()
{
    Ampulheta ampulheta;
    if (OptSaidas->isChecked())
        return; // the expense accounts come from the central system
    const bool ok = OptDizimos->isChecked() ? gravaDizimista() : gravaOferta();
    if (!ok)
        return;
    TxtDescricao->clear();
    TxtRI->clear();
    CboCargo->setCurrentIndex(-1);
    Conta_Regs();
    TxtDescricao->setFocus();
}

bool Descricoes::gravaOferta()
{
    if (!Confere_Campo(TxtDescricao, LblText, QStringLiteral("T"), QStringLiteral("S")))
        return false;
    if (!Proximo_Codigo(TxtCodigo, QStringLiteral("ProcProximoOfertas")))
        return false;
    const qint64 codigo = qint64(Vb::roundEven(Vb::toDouble(TxtCodigo->text())));
    const QString descricao = TxtDescricao->text();
    const qint64 antigo = m_emEdicao;
    const bool gravou = Tenta([&] {
        Na_Transacao([&](LocalDatabase &db) {
            db.executeSaved(QStringLiteral("ProcInsOfertas"), {QString::number(codigo), Param(1), descricao});
            if (antigo > 0)
                db.executeSaved(QStringLiteral("ProcDelOfertas"), {QString::number(antigo)});
        });
    });
    if (!gravou)
        return false;
    terminaGravacao(codigo, descricao);
    return true;
}

bool Descricoes::gravaDizimista()
{
    if (!Confere_Campo(TxtDescricao, LblText, QStringLiteral("T"), QStringLiteral("S")))
        return false;
    if (!Confere_Campo(TxtRI, LblRI, QStringLiteral("N"), QStringLiteral("S")))
        return false;
    if (TxtRI->text().contains(QLatin1Char('.'))) {
        informa(QStringLiteral("Informe ") + LblRI->text() + QStringLiteral(" somente com números"));
        return false;
    }
    if (!Confere_Campo(CboCargo, LblCargo, QStringLiteral("L"), QStringLiteral("S")))
        return false;
    if (!Proximo_Codigo(TxtCodigo, QStringLiteral("ProcProximoDizimos")))
        return false;
    const qint64 codigo = qint64(Vb::roundEven(Vb::toDouble(TxtCodigo->text())));
    const QString nome = TxtDescricao->text();
    const QString ri = TxtRI->text();
    const qint64 cargo = CboCargo->currentData().toLongLong();
    const qint64 antigo = m_emEdicao;
    const bool gravou = Tenta([&] {
        Na_Transacao([&](LocalDatabase &db) {
            db.execute(QStringLiteral("INSERT INTO Dizimos (Codigo,CodIg,RI,Nome,Cargo) VALUES (?,?,?,?,?)"),
                       {codigo, paramInt(1), ri, nome, cargo});
            if (antigo > 0)
                db.executeSaved(QStringLiteral("ProcDelDizimos"), {QString::number(antigo)});
        });
    });
    if (!gravou)
        return false;
    const QString abreviado = Extrai_Texto(CboCargo->currentText(), QStringLiteral("["), QStringLiteral("]"));
    terminaGravacao(codigo, Linha_Dizimista(ChkCargos->isChecked(), abreviado, nome, ri, QString::number(cargo)));
    return true;
}

void Descricoes::terminaGravacao(qint64 codigo, const QString &linha)
{
    if (m_emEdicao > 0) {
        for (int i = 0; i < LstDescricao->count(); ++i)
            if (LstDescricao->item(i)->data(Qt::UserRole).toLongLong() == m_emEdicao) {
                delete LstDescricao->takeItem(i);
                break;
            }
        m_emEdicao = 0;
    }
    auto *item = new QListWidgetItem(linha);
    item->setData(Qt::UserRole, codigo);
    LstDescricao->addItem(item);
}

void Descricoes::CboCargo_LostFocus()
{
    // The offices in the first and the ninth place are registered without a number.
    const int i = CboCargo->currentIndex();
    if (i == 0 || i == 8)
        TxtRI->setText(QStringLiteral("0000000000"));
}

// ---- editing and removing

void Descricoes::LstDescricao_DblClick()
{
    QListWidgetItem *item = LstDescricao->currentItem();
    if (!item || !item->isSelected())
        return;
    if (!TxtDescricao->text().isEmpty()
        && pergunta(QStringLiteral("Existe dado em edição. Confirma sobrepor?"), Msg::AnsYes) != Msg::AnsYes)
        return;
    Ampulheta ampulheta;
    Deleta_Historico(QStringLiteral("S"));
}

void Descricoes::LstDescricao_KeyUp(int tecla)
{
    if (tecla != Qt::Key_Delete)
        return;
    QListWidgetItem *item = LstDescricao->currentItem();
    if (!item || !item->isSelected())
        return;
    if (pergunta(QStringLiteral("Deseja remover ") + item->text().left(54).trimmed() + QStringLiteral(" ?"), Msg::AnsNo)
        != Msg::AnsYes)
        return;
    Deleta_Historico(QStringLiteral("N"));
}

void Descricoes::Deleta_Historico(const QString &modo)
{
    QListWidgetItem *item = LstDescricao->currentItem();
    if (!item)
        return;
    if (OptSaidas->isChecked()) {
        informa(QStringLiteral("Este Histórico não pode ser modificado"));
        return;
    }
    const qint64 codigo = item->data(Qt::UserRole).toLongLong();
    const QString linha = item->text();
    const bool dizimos = OptDizimos->isChecked();
    if (modo == QLatin1String("S")) {
        // The record comes into the fields; its stored row stays until the save replaces it.
        if (dizimos) {
            TxtDescricao->setText(linha.mid(4, 50).trimmed());
            TxtRI->setText(linha.mid(55, 10).trimmed());
            Seleciona_Combo(CboCargo, linha.mid(65, 12).trimmed());
        } else {
            TxtDescricao->setText(linha);
        }
        m_emEdicao = codigo;
        return;
    }
    const QString consulta = dizimos ? QStringLiteral("ProcDelDizimos") : QStringLiteral("ProcDelOfertas");
    if (!Tenta([&] { Executa_Proc(consulta, {QString::number(codigo)}); }))
        return;
    delete item;
    if (m_emEdicao == codigo)
        m_emEdicao = 0; // what the fields hold is saved as a new record
    Conta_Regs();
}

// ---- search, offices shown, timer, leaving

void Descricoes::TxtDescricao_KeyUp()
{
    const QString texto = TxtDescricao->text().toUpper();
    const int n = int(texto.size());
    const int inicio = OptDizimos->isChecked() ? 4 : 0;
    const int total = LstDescricao->count();
    for (int i = 0; i < total; ++i) {
        if (LstDescricao->item(i)->text().mid(inicio, n).toUpper() != texto)
            continue;
        if (i + 7 < total - 1)
            LstDescricao->setCurrentRow(i + 7);
        LstDescricao->setCurrentRow(i);
        return;
    }
}

void Descricoes::ChkCargos_Click()
{
    Carrega_Dados();
    TxtDescricao_KeyUp();
}

void Descricoes::Timer_Timer()
{
    m_pisca = !m_pisca;
    for (QRadioButton *o : {OptOfertas, OptDizimos, OptSaidas})
        corTexto(o, o->isChecked() && m_pisca ? QColor(Qt::black) : kAmarelo);
}

void Descricoes::Valida_Saida()
{
    if (OptSaidas->isChecked() || TxtDescricao->text().isEmpty())
        return;
    if (pergunta(QStringLiteral("Existe dado em edição. Deseja Salvar?"), Msg::AnsYes) == Msg::AnsYes) {
        CmdEnvia_Click();
        return;
    }
    TxtDescricao->clear();
    TxtRI->clear();
    CboCargo->setCurrentIndex(-1);
    m_emEdicao = 0;
}

void Descricoes::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel); // the window closes whatever the answer
    Valida_Saida();
}
