// The parameters window.
#include "Parametr.h"
#include "Kit.h"

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Settings.h"
#include "VbText.h"

#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>

namespace {


const char *const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                              "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

} // namespace

Parametr::Parametr() : Janela(QStringLiteral("Parametr"))
{
    setWindowTitle(QStringLiteral(" Parâmetros do Sistema"));
    setFixedSize(Kit::px(9000), Kit::px(6000));
    setStyleSheet(QStringLiteral("QLineEdit, QComboBox { color: yellow; background: black; font-family: Tahoma; font-size: 11pt; }"
                                 "QLineEdit:read-only { color: #b0a000; background: #202020; }"));
    // One line per field: its caption, in the window's own colours, and the field to its right;
    // the boxes' colours come from the style sheet above.
    int y = 240;
    auto rotulo = [&](const QString &texto) {
        auto *l = new QLabel(texto, this);
        Kit::geo(l, 240, y + 40, 2200, 330);
    };
    auto texto = [&](const QString &caption, const QString &nome, int largura, int max) {
        rotulo(caption);
        QLineEdit *e = Kit::Caixa(this, nome, 2500, y, largura, 405, QString(), max);
        y += 540;
        return e;
    };
    auto lista = [&](const QString &caption, const QString &nome, int largura) {
        rotulo(caption);
        QComboBox *c = Kit::Combo(this, nome, 2500, y, largura, 405);
        y += 540;
        return c;
    };
    TxtRazao = texto(QStringLiteral("Razão Social"), QStringLiteral("TxtRazao"), 6200, 50);
    TxtCodigo = texto(QStringLiteral("Código da Igreja"), QStringLiteral("TxtCodigo"), 1000, 4);
    CboTipo = lista(QStringLiteral("Tipo da Igreja"), QStringLiteral("CboTipo"), 3000);
    TxtSetor = texto(QStringLiteral("Regional/Setor"), QStringLiteral("TxtSetor"), 6200, 50);
    TxtCongregacao = texto(QStringLiteral("Congregação"), QStringLiteral("TxtCongregacao"), 6200, 50);
    CboMes = lista(QStringLiteral("Mes/Ano Operação"), QStringLiteral("CboMes"), 2200);
    TxtAno = Kit::Caixa(this, QStringLiteral("TxtAno"), 4800, y - 540, 900, 405, QString(), 4);
    TxtBanco = texto(QStringLiteral("Banco"), QStringLiteral("TxtBanco"), 6200, 50);
    TxtAgencia = texto(QStringLiteral("Agência"), QStringLiteral("TxtAgencia"), 1800, 10);
    TxtConta = texto(QStringLiteral("Conta"), QStringLiteral("TxtConta"), 3000, 20);

    auto *grava = Kit::Botao(this, QStringLiteral("CmdGrava"), QStringLiteral("Salvar"), 7400, y, 1300, 450);
    grava->setToolTip(QStringLiteral("Salva Parâmetros"));
    connect(grava, &QPushButton::clicked, this, &Parametr::CmdGrava_Click);
    auto *orv = new QLabel(QStringLiteral("Orvalen Zuvururu"), this);
    orv->setObjectName(QStringLiteral("LblOrv"));
    orv->setFont(QFont(QStringLiteral("Tahoma"), 7));
    Kit::geo(orv, 240, y + 600, 3000, 300);

    setTabOrder(TxtRazao, TxtCodigo);
    setTabOrder(TxtCodigo, CboTipo);
    setTabOrder(CboTipo, TxtSetor);
    setTabOrder(TxtSetor, TxtCongregacao);
    setTabOrder(TxtCongregacao, CboMes);
    setTabOrder(CboMes, TxtAno);
    setTabOrder(TxtAno, TxtBanco);
    setTabOrder(TxtBanco, TxtAgencia);
    setTabOrder(TxtAgencia, TxtConta);

    // Every key offered to a box marks the parameters as changed, typed, pasted or composed.
    for (QLineEdit *e : {TxtRazao, TxtCodigo, TxtSetor, TxtCongregacao, TxtAno, TxtBanco, TxtAgencia, TxtConta})
        Kit::Filtro(e, (e == TxtCodigo || e == TxtAno) ? QStringLiteral("I") : QStringLiteral("M"), [this] { Salvo = false; });
    for (QComboBox *c : {CboTipo, CboMes})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Salvo = false; });
}

void Parametr::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    Carrega_Combo_Param();
    Carrega_Combo_Mes();
    const bool lidos = Carrega_Campos();
    Salvo = true;
    // Empty boxes for a row that could not be read would pass for a program without its
    // parameters (and leave the bank fields open to anybody): the window closes, asking nothing.
    if (!lidos)
        fecha();
}

void Parametr::Carrega_Combo_Param()
{
    CboTipo->addItems({QStringLiteral("CONGREGAÇÃO"), QStringLiteral("SETOR"), QStringLiteral("REGIONAL")});
    CboTipo->setCurrentIndex(-1);
}

void Parametr::Carrega_Combo_Mes()
{
    for (int i = 0; i < 12; ++i)
        CboMes->addItem(QString::fromUtf8(kMeses[i]), i + 1);
    CboMes->setCurrentIndex(-1);
}

void Parametr::Posiciona_Combo(QComboBox *combo, const QString &valor)
{
    const double n = Vb::val(valor);
    for (int i = 0; i < combo->count(); ++i) {
        const bool casa = n > 0 ? (combo->itemData(i).isValid() && combo->itemData(i).toDouble() == n)
                                : (!valor.isEmpty() && combo->itemText(i).left(1) == valor);
        if (casa) {
            combo->setCurrentIndex(i);
            Salvo = false; // selecting raises the list's click
            return;
        }
    }
}

bool Parametr::Carrega_Campos()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Consulta(QStringLiteral("ProcPesqParametros")); }))
        return false;
    m_lidos = Parametros_Do_Registro(rs);
    Mostra_Campos(m_lidos);
    return true;
}

namespace {

// The columns of ProcPesqParametros, in its order.
const QStringList &colunasParametros()
{
    static const QStringList c{QStringLiteral("Codigo"),   QStringLiteral("Razao"), QStringLiteral("Reg_Setor"),
                               QStringLiteral("Congrega"), QStringLiteral("Tipo"),  QStringLiteral("Mes"),
                               QStringLiteral("Ano"),      QStringLiteral("Banco"), QStringLiteral("Agencia"),
                               QStringLiteral("Conta")};
    return c;
}

QString textoDe(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

bool mesmaLinha(const ParametrosGravados &a, const ParametrosGravados &b)
{
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    if (a->size() != b->size())
        return false;
    for (qsizetype i = 0; i < a->size(); ++i) {
        const QVariant &x = a->at(i);
        const QVariant &y = b->at(i);
        if (x.isNull() != y.isNull() || (!x.isNull() && x.toString() != y.toString()))
            return false;
    }
    return true;
}

} // namespace

ParametrosGravados Parametros_Do_Registro(const RecordSet &rs)
{
    if (rs.eof())
        return std::nullopt;
    QVariantList valores;
    for (const QString &c : colunasParametros())
        valores << rs.value(c);
    return valores;
}

void Parametr::Mostra_Campos(const ParametrosGravados &row)
{
    for (QLineEdit *e : {TxtCodigo, TxtRazao, TxtSetor, TxtCongregacao, TxtAno, TxtBanco, TxtAgencia, TxtConta})
        e->clear();
    CboTipo->setCurrentIndex(-1);
    CboMes->setCurrentIndex(-1);
    if (row) {
        const auto valor = [&](const char *coluna) {
            return textoDe(row->at(colunasParametros().indexOf(QLatin1String(coluna))));
        };
        const QString codigo = valor("Codigo");
        TxtCodigo->setText(IsNumeric(codigo) ? QStringLiteral("%1").arg(qlonglong(Vb::toDouble(codigo)), 4, 10, QLatin1Char('0'))
                                             : codigo);
        Posiciona_Combo(CboTipo, valor("Tipo"));
        TxtRazao->setText(valor("Razao"));
        TxtSetor->setText(valor("Reg_Setor"));
        TxtCongregacao->setText(valor("Congrega"));
        Posiciona_Combo(CboMes, valor("Mes"));
        TxtAno->setText(valor("Ano"));
        TxtBanco->setText(valor("Banco"));
        TxtAgencia->setText(valor("Agencia"));
        TxtConta->setText(valor("Conta"));
    }
    if (TxtAno->text().isEmpty())
        TxtAno->setText(QString::number(Clock::today().year()));
    // Bank fields: the special user may change them; anybody else may only fill an empty one.
    const bool especial = Usuario == Settings::text(QStringLiteral("parameters/special_user"));
    for (QLineEdit *e : {TxtBanco, TxtAgencia, TxtConta})
        e->setReadOnly(!especial && !e->text().isEmpty());
}

bool Parametr::Valida_Campos() const
{
    return !TxtCodigo->text().trimmed().isEmpty() && CboTipo->currentIndex() >= 0 && !TxtRazao->text().trimmed().isEmpty()
        && !TxtSetor->text().trimmed().isEmpty() && !TxtCongregacao->text().trimmed().isEmpty()
        && CboMes->currentIndex() >= 0 && Vb::val(TxtAno->text()) != 0 && !TxtBanco->text().trimmed().isEmpty()
        && !TxtAgencia->text().trimmed().isEmpty() && !TxtConta->text().trimmed().isEmpty();
}

QStringList Parametr::Parametros_Salvar() const
{
    return {TxtCodigo->text(),
            TxtRazao->text(),
            CboTipo->currentIndex() >= 0 ? CboTipo->currentText().left(1) : QString(),
            TxtSetor->text(),
            TxtCongregacao->text(),
            TxtAno->text(),
            CboMes->currentIndex() >= 0 ? QString::number(CboMes->currentData().toInt()) : QString(),
            QStringLiteral("A"),
            TxtBanco->text(),
            TxtAgencia->text(),
            TxtConta->text()};
}

Parametr::Gravacao Parametr::Salva_Campos()
{
    Ampulheta ampulheta;
    if (!Valida_Campos()) {
        Msg::box(QStringLiteral("Preencha todos os campos corretamente."), Msg::Ok, Msg::Information, Titulo());
        return Gravacao::NaoConferida;
    }
    // The code and the year are stored as whole numbers: a text the key filter lets through but
    // that is no number ("20-6") is named here, rather than failing in the store.
    static const QRegularExpression inteiro(QStringLiteral("^\\s*-?\\d+\\s*$"));
    for (const auto &[caixa, rotulo] : {std::pair{TxtCodigo, QStringLiteral("Código da Igreja")},
                                        std::pair{TxtAno, QStringLiteral("Mes/Ano Operação")}}) {
        if (!inteiro.match(caixa->text()).hasMatch()) {
            Msg::box(QStringLiteral("Preencha ") + rotulo + QStringLiteral(" Corretamente."), Msg::Ok, Msg::Information,
                     Titulo());
            return Gravacao::NaoConferida;
        }
    }
    const QStringList params = Parametros_Salvar();
    ParametrosGravados gravados;
    try {
        if (!Tenta([&] { gravados = gravaParametros(params, &m_lidos); }))
            return Gravacao::Desistida;
    } catch (const ParametrosAlterados &e) {
        // Another window or program stored other parameters since this window read them: what
        // they stored is shown, and is what the next Salvar replaces.
        m_lidos = e.atuais;
        Mostra_Campos(m_lidos);
        Msg::box(e.detail() + QStringLiteral("\rNada foi gravado. A janela mostra agora os parâmetros como estão gravados."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return Gravacao::Recusada;
    }
    m_lidos = gravados;
    Msg::box(QStringLiteral("Operação realizada com Sucesso."), Msg::Ok, Msg::Information, Titulo());
    return Gravacao::Gravada;
}

ParametrosAlterados::ParametrosAlterados(ParametrosGravados atuais)
    : GravacaoRecusada(QStringLiteral("Os parâmetros do sistema foram alterados em outra janela ou em outro programa.")),
      atuais(std::move(atuais))
{
}

ParametrosGravados gravaParametros(const QStringList &params, const ParametrosGravados *lidos)
{
    // The check and the write in one transaction that holds the file's write lock from its
    // start: two instances saving the first parameters at the same moment store one row, and a
    // window whose row was changed since it read it writes nothing.
    ParametrosGravados gravados;
    Na_Transacao([&](LocalDatabase &db) {
        const ParametrosGravados atuais = Parametros_Do_Registro(db.openSaved(QStringLiteral("ProcPesqParametros"), {}));
        if (lidos && !mesmaLinha(*lidos, atuais))
            throw ParametrosAlterados(atuais);
        const bool existe = !db.openSaved(QStringLiteral("ProcSelParametros"), params).eof();
        db.executeSaved(existe ? QStringLiteral("ProcUpdParametros") : QStringLiteral("ProcInsParametros"), params);
        db.executeSaved(QStringLiteral("ProcUpdParametro1"), params);
        if (existe)
            db.executeSaved(QStringLiteral("ProcDelParametrosExtras"), {});
        gravados = Parametros_Do_Registro(db.openSaved(QStringLiteral("ProcPesqParametros"), {}));
    });
    return gravados;
}

Parametr::Gravacao Parametr::Grava()
{
    const Gravacao g = Salva_Campos();
    // Param then holds the row as now stored, the caption and the menus follow it; a save given
    // up at the error dialog asks nothing more (the file is still held).
    if (g != Gravacao::Desistida) {
        Carrega_Parametros();
        if (QWidget *p = Principal())
            p->setWindowTitle(Param(99));
        Habilita_Menus();
    }
    Salvo = true;
    return g;
}

void Parametr::CmdGrava_Click()
{
    Grava();
}

void Parametr::Form_Unload(bool &cancel)
{
    if (Salvo)
        return;
    if (Msg::box(QStringLiteral("Deseja Salvar Parâmetros ?"), Msg::YesNo, Msg::Question, Titulo(), Msg::AnsYes)
        != Msg::AnsYes)
        return;
    // Refused because another window or program changed the parameters: the window stays open,
    // showing them as stored, as its message says.
    if (Grava() == Gravacao::Recusada) {
        cancel = true;
        return;
    }
    Fecha_Outros_Forms(objectName());
}
