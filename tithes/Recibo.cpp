// The receipts window.
#include "Recibo.h"

#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Kit.h"
#include "VbText.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kTextoItem = 46; // typed characters of an item
constexpr int kValor = 10;     // typed characters of an amount

void Informa(const QString &texto)
{
    Msg::box(texto, Msg::Ok, Msg::Information, Titulo());
}

} // namespace

Recibo::Recibo() : Janela(QStringLiteral("Recibo"))
{
    Kit::Painel(this, QStringLiteral(" Impressão de Recibo Avulso"), 11700, 7110);

    Kit::Rotulo_Tamanho(this, QStringLiteral("LblTitulo"), QStringLiteral("Recibo para Pagamento Avulso"), 150, 150, 5400,
                        480, 18);

    // The buttons, from the left: new, copy, save, print.
    auto botao = [&](const QString &nome, const QString &texto, const QIcon &figura, const QString &dica, int l) {
        QPushButton *b = Kit::BotaoFigura(this, nome, figura, dica, l, 90, 1400, 660, texto);
        b->setFont(Fonte(QStringLiteral("Tahoma"), 11.25));
        return b;
    };
    CmdNovo = botao(QStringLiteral("CmdNovo"), QStringLiteral("Novo"), Kit::Figura_Padrao(QStyle::SP_FileIcon),
                    QStringLiteral("Novo Recibo"), 5700);
    CmdCopia = botao(QStringLiteral("CmdCopia"), QStringLiteral("Cópia"), Kit::Figura_Padrao(QStyle::SP_FileLinkIcon),
                     QStringLiteral("Novo Recibo"), 7140);
    CmdGrava = botao(QStringLiteral("CmdGrava"), QStringLiteral("Salva"), Kit::Figura_Padrao(QStyle::SP_DialogSaveButton),
                     QString(), 8580);
    CmdGrava->setFont(Fonte(QStringLiteral("Tahoma"), 12));
    CmdImprime = botao(QStringLiteral("CmdImprime"), QStringLiteral("Imprime"), Kit::Figura_Impressora(),
                       QStringLiteral("Imprime Recibo"), 10020);
    // Each button as wide as its picture and caption need, the row ending at the boxes' right
    // edge: a face wider than the form's must cut no caption, and the title keeps its room.
    int direita = Kit::px(11580);
    for (QPushButton *b : {CmdImprime, CmdGrava, CmdCopia, CmdNovo}) {
        const int largura = b->sizeHint().width();
        b->setGeometry(direita - largura, b->y(), largura, b->height());
        direita -= largura + Kit::px(40);
    }

    // Number, code and total.
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label1"), QStringLiteral("Recibo Nº"), 150, 1050, 1400, 345, 14.25);
    CboRecibo = Kit::Combo(this, QStringLiteral("CboRecibo"), 1620, 1005, 1800, 420);
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label2"), QStringLiteral("Código"), 3900, 1050, 1000, 345, 14.25);
    TxtCodIgreja = Kit::Caixa(this, QStringLiteral("TxtCodIgreja"), 4980, 1005, 1000, 420, QStringLiteral("I"), 4);
    TxtCodIgreja->setReadOnly(true);
    TxtCodIgreja->setAlignment(Qt::AlignCenter);
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label3"), QStringLiteral("R$"), 8580, 1050, 450, 345, 14.25);
    TxtTotal = Kit::CaixaLeitura(this, QStringLiteral("TxtTotal"), 9120, 1005, 2460, 420);

    // Payee and CPF.
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label4"), QStringLiteral("Eu,"), 150, 1650, 500, 345, 14.25);
    TxtEu = Kit::Caixa(this, QStringLiteral("TxtEu"), 720, 1605, 7500, 420, QStringLiteral("M"), 50);
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label5"), QStringLiteral("CPF"), 8430, 1650, 600, 345, 14.25);
    TxtCpf = Kit::Caixa(this, QStringLiteral("TxtCpf"), 9120, 1605, 2460, 420, QString(), 15);
    TxtCpf->setAlignment(Qt::AlignCenter);
    Instala_KeyPress(TxtCpf, [](int k) { return ((k >= '0' && k <= '9') || k == '.' || k == '-' || k == 8) ? k : 0; });

    // The paying congregation.
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label6"),
                        QStringLiteral("Recebi a importância supra citada referente ao(s) iten(s) abaixo descrito(s) de"),
                        150, 2220, 11400, 345, 14.25);
    TxtCongregacao = Kit::Caixa(this, QStringLiteral("TxtCongregacao"), 150, 2610, 11430, 420, QStringLiteral("M"), 100);
    TxtCongregacao->setReadOnly(true);

    // The four items.
    for (int i = 0; i < 4; ++i) {
        const int t = 3270 + i * 570;
        Kit::Rotulo_Tamanho(this, QStringLiteral("LblItem%1").arg(i + 1), QStringLiteral("%1)").arg(i + 1), 150, t + 45, 450, 345, 14.25);
        CboTexto[i] = Kit::Combo(this, QStringLiteral("CboTexto%1").arg(i + 1), 660, t, 7560, 420, true);
        CboTexto[i]->setToolTip(QStringLiteral("Use Seta Abaixo para selecionar histórico"));
        // Only the edit line shows; Up and Down step through the items.
        CboTexto[i]->setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }"
                                                  "QComboBox::down-arrow { image: none; width: 0px; }"));
        QComboBox *cbo = CboTexto[i];
        Instala_KeyPress(cbo, [cbo](int k) {
            if (cbo->currentText().size() >= kTextoItem)
                return 0;
            return Filtra_Tecla(k, QStringLiteral("M"));
        });
        Kit::Rotulo_Tamanho(this, QStringLiteral("LblValor%1").arg(i + 1), QStringLiteral("R$"), 8580, t + 45, 450, 345, 14.25);
        TxtValor[i] = Kit::Caixa(this, QStringLiteral("Txt%1Valor").arg(i + 1), 9120, t, 2460, 420);
        TxtValor[i]->setAlignment(Qt::AlignCenter);
        QLineEdit *caixa = TxtValor[i];
        // The length is a limit of typing: the formatted amount may be longer than what was typed.
        Instala_KeyPress(caixa, [caixa](int k) {
            if (k != 8 && caixa->text().size() - caixa->selectedText().size() >= kValor)
                return 0;
            return Filtra_Tecla(k, QStringLiteral("V"));
        });
        caixa->installEventFilter(this);
    }

    // The date.
    TxtDia = Kit::Caixa(this, QStringLiteral("TxtDia"), 3300, 5700, 600, 420, QStringLiteral("I"), 2);
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label7"), QStringLiteral("de"), 4020, 5745, 400, 345, 14.25);
    TxtMes = Kit::Caixa(this, QStringLiteral("TxtMes"), 4530, 5700, 2400, 420, QStringLiteral("M"), 10);
    Kit::Rotulo_Tamanho(this, QStringLiteral("Label8"), QStringLiteral("de"), 7050, 5745, 400, 345, 14.25);
    TxtAno = Kit::Caixa(this, QStringLiteral("TxtAno"), 7560, 5700, 900, 420, QStringLiteral("I"), 4);
    for (QLineEdit *e : {TxtDia, TxtMes, TxtAno})
        e->setAlignment(Qt::AlignCenter);

    TxtCodigo = Kit::Caixa(this, QStringLiteral("TxtCodigo"), 150, 6450, 900, 300);
    TxtCodigo->hide();

    LblOrv = Kit::Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 9800, 6690, 1780, 270, 7.5);
    LblOrv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The total is read only and a stop of Tab, so that it can be selected and copied.
    Kit::Ordem_Tab(this, {CboRecibo,   TxtCodIgreja, TxtTotal,    TxtEu,       TxtCpf,      TxtCongregacao,
                          CboTexto[0], TxtValor[0],  CboTexto[1], TxtValor[1], CboTexto[2], TxtValor[2],
                          CboTexto[3], TxtValor[3],  TxtDia,      TxtMes,      TxtAno,      CmdImprime,
                          CmdNovo,     CmdCopia,     CmdGrava});

    connect(CboRecibo, &QComboBox::currentIndexChanged, this, [this] { CboRecibo_Click(); });
    connect(CmdNovo, &QPushButton::clicked, this, [this] { CmdNovo_Click(); });
    connect(CmdCopia, &QPushButton::clicked, this, [this] { CmdCopia_Click(); });
    connect(CmdGrava, &QPushButton::clicked, this, [this] { CmdGrava_Click(); });
    connect(CmdImprime, &QPushButton::clicked, this, [this] { CmdImprime_Click(); });
}

void Recibo::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // The numbers could not be read (answered Não): an empty list would pass for a congregation
    // without receipts, so the window closes.
    if (!Carrega_Combo_Recibos() || !Carrega_Combo_Saidas()) {
        fecha();
        return;
    }
    CboRecibo->setFocus();
}

bool Recibo::Carrega_Combo_Recibos()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqRecibos2"), {Param(1)}); }))
        return false;
    Lista_Recibos(rs);
    return true;
}

void Recibo::Lista_Recibos(const RecordSet &rs)
{
    // Filling the list chooses nothing (a first item would otherwise be chosen and shown).
    const QSignalBlocker quieto(CboRecibo);
    CboRecibo->clear();
    for (const auto &row : rs.rows()) {
        const qint64 n = row.value(0).toLongLong();
        CboRecibo->addItem(Numero_Recibo(n), n);
    }
    CboRecibo->setCurrentIndex(-1);
    m_numero = 0;
}

Recibo::Mostrado Recibo::mostrado() const
{
    Mostrado m;
    for (int i = 0; i < CboRecibo->count(); ++i)
        m.numeros.append({CboRecibo->itemText(i), CboRecibo->itemData(i).toLongLong()});
    m.escolhido = CboRecibo->currentIndex();
    m.numero = m_numero;
    m.campos = Campos();
    for (int i = 0; i < 4; ++i)
        m.itens[i] = CboTexto[i]->currentIndex();
    m.mostrado = m_mostrado;
    return m;
}

void Recibo::volta(const Mostrado &m)
{
    {
        const QSignalBlocker quieto(CboRecibo);
        CboRecibo->clear();
        for (const auto &[texto, numero] : m.numeros)
            CboRecibo->addItem(texto, numero);
        CboRecibo->setCurrentIndex(m.escolhido);
    }
    m_numero = m.numero;
    Mostra(m.campos);
    for (int i = 0; i < 4; ++i) {
        CboTexto[i]->setCurrentIndex(m.itens[i]);
        CboTexto[i]->setEditText(m.campos.texto[i]);
    }
    m_novo = m.campos.novo;
    m_lido = m.campos.lido;
    m_mostrado = m.mostrado;
}

bool Recibo::Carrega_Combo_Saidas()
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqSaidas"), {Param(1)}); }))
        return false;
    QStringList itens;
    itens.reserve(rs.recordCount());
    for (const auto &row : rs.rows())
        itens << row.value(0).toString();
    Kit::Ordena_Textos(itens);
    for (QComboBox *c : CboTexto) {
        c->clear();
        c->addItems(itens);
        c->setCurrentIndex(-1);
        c->clearEditText();
    }
    return true;
}

void Recibo::CboRecibo_Click()
{
    const int i = CboRecibo->currentIndex();
    if (i < 0)
        return;
    if (Carrega_Recibos(CboRecibo->itemData(i).toLongLong()))
        return;
    // Not read: the receipt shown stays, under its own number (none chosen when none was), so
    // that no save or close stores it under the number clicked.
    const QSignalBlocker quieto(CboRecibo);
    Seleciona_Combo(CboRecibo, m_numero);
}

void Recibo::Mostra(const CamposRecibo &c)
{
    TxtCodIgreja->setText(c.codIgreja);
    TxtTotal->setText(c.total);
    TxtEu->setText(c.eu);
    TxtCpf->setText(c.cpf);
    TxtCongregacao->setText(c.congregacao);
    for (int i = 0; i < 4; ++i) {
        CboTexto[i]->setCurrentIndex(-1);
        CboTexto[i]->setEditText(c.texto[i]);
        TxtValor[i]->setText(c.valor[i]);
    }
    TxtDia->setText(c.dia);
    TxtMes->setText(c.mes);
    TxtAno->setText(c.ano);
}

void Recibo::Mostra_Padroes()
{
    const CamposRecibo c = Campos_Novos(Clock::today());
    TxtCodIgreja->setText(c.codIgreja);
    TxtTotal->setText(c.total);
    TxtCongregacao->setText(c.congregacao);
    TxtDia->setText(c.dia);
    TxtMes->setText(c.mes);
    TxtAno->setText(c.ano);
}

bool Recibo::Carrega_Recibos(qint64 numero)
{
    Ampulheta ampulheta;
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcPesqRecibos"), {QString::number(numero)}); }))
        return false;
    Mostra_Lido(numero, rs);
    return true;
}

void Recibo::Mostra_Lido(qint64 numero, const RecordSet &rs)
{
    m_numero = numero;
    m_novo = rs.eof();
    m_lido = RegistroLido();
    m_mostrado.clear();
    if (m_novo) {
        Mostra(Campos_Novos(Clock::today()));
        return;
    }
    m_lido = Recibo_Lido(numero, rs);
    Mostra(Campos_Gravados(rs));
    m_mostrado = Parametros_Recibo(Campos());
}

bool Recibo::Existe_Recibo(qint64 numero) const
{
    for (int i = 0; i < CboRecibo->count(); ++i)
        if (Vb::val(CboRecibo->itemText(i)) == double(numero))
            return true;
    return false;
}

bool Recibo::Novo_Recibo()
{
    if (!Proximo_Codigo(TxtCodigo, QStringLiteral("ProcProximoRecibos")))
        return false;
    const QString proposto = TxtCodigo->text();
    Limpa_Controles(this);
    m_numero = 0;
    TxtCodigo->setText(proposto);
    const qint64 n = proposto.toLongLong();
    if (n < 1)
        return false;
    const bool novo = !Existe_Recibo(n);
    {
        const QSignalBlocker quieto(CboRecibo);
        if (novo)
            CboRecibo->addItem(Numero_Recibo(n), n);
        Seleciona_Combo(CboRecibo, n);
    }
    if (!Carrega_Recibos(n))
        return false;
    if (novo)
        Mostra_Padroes();
    // A proposed number is a new receipt even when another instance stored it since it was
    // read: its save takes the next free number instead of replacing that receipt.
    m_novo = true;
    m_lido = RegistroLido();
    m_mostrado.clear();
    return true;
}

void Recibo::CmdNovo_Click()
{
    const Mostrado antes = mostrado();
    if (!Novo_Recibo())
        volta(antes); // no number read: the window shows what it showed
    TxtEu->setFocus();
}

CamposRecibo Recibo::Campos() const
{
    CamposRecibo c;
    const int i = CboRecibo->currentIndex();
    c.escolhido = i >= 0;
    if (c.escolhido) {
        c.numero = CboRecibo->itemData(i).toLongLong();
        c.textoNumero = CboRecibo->itemText(i);
    }
    c.novo = m_novo;
    c.lido = m_lido;
    c.codIgreja = TxtCodIgreja->text();
    c.total = TxtTotal->text();
    c.eu = TxtEu->text();
    c.cpf = TxtCpf->text();
    c.congregacao = TxtCongregacao->text();
    for (int k = 0; k < 4; ++k) {
        c.texto[k] = CboTexto[k]->currentText();
        c.valor[k] = TxtValor[k]->text();
    }
    c.dia = TxtDia->text();
    c.mes = TxtMes->text();
    c.ano = TxtAno->text();
    return c;
}

// Saves the receipt shown, under the common error handling. A new receipt whose number another
// instance of the program stored meanwhile went under the next free number: the list shows that
// number, c carries it, and the user is told. A stored one changed or removed elsewhere since it
// was read is not saved, and the user is told (imprime: nor printed): what was typed stays in
// the boxes, and boxes that hold only what was read show the receipt as stored now.
Recibo::Gravacao Recibo::salva(CamposRecibo &c, bool imprime)
{
    qint64 numero = 0;
    RegistroLido gravado;
    ReciboAgora agora;
    bool alterado = false;
    {
        Ampulheta ampulheta;
        try {
            if (!Tenta([&] { numero = Salva_Recibo(c, &gravado, &agora); }))
                return Gravacao::Falhou;
        } catch (const RegistroAlterado &) {
            alterado = true;
        }
    }
    if (alterado) {
        Recusa_Alterado(c, agora, imprime);
        return Gravacao::Recusado;
    }
    m_novo = false;
    m_lido = gravado;
    if (numero != c.numero) {
        const QString antigo = c.textoNumero;
        c.numero = numero;
        c.textoNumero = Numero_Recibo(numero);
        const int i = CboRecibo->currentIndex();
        CboRecibo->setItemText(i, c.textoNumero);
        CboRecibo->setItemData(i, numero);
        m_numero = numero;
        Informa(QStringLiteral("O Recibo Nº ") + antigo
                + QStringLiteral(" foi gravado em outra janela ou em outro programa enquanto este era preenchido.\r")
                + QStringLiteral("Este recibo foi salvo como Recibo Nº ") + c.textoNumero + QStringLiteral("."));
    }
    m_mostrado = Parametros_Recibo(c);
    return Gravacao::Salvo;
}

// Nothing was written: the receipt read is no longer the one stored. The list shows the numbers
// stored now (agora, read by the refused save). Boxes that hold what was read (or last saved)
// are no receipt of the user's: they show the receipt as stored now, or nothing is chosen when
// it is no longer listed, and nothing becomes a new receipt. What was typed stays in the boxes
// as a new receipt, under the next free number.
void Recibo::Recusa_Alterado(const CamposRecibo &digitados, const ReciboAgora &agora, bool imprime)
{
    const bool digitado = Parametros_Recibo(digitados) != m_mostrado;
    QString texto = QStringLiteral("O Recibo Nº ") + digitados.textoNumero
        + QStringLiteral(" foi alterado ou removido em outra janela ou em outro programa. ")
        + (imprime ? QStringLiteral("Nada foi gravado nem impresso.\r") : QStringLiteral("Nada foi gravado.\r"));
    {
        const QSignalBlocker quieto(CboRecibo); // choosing a number here reads nothing over the boxes
        Lista_Recibos(agora.numeros);
        const bool listado = Existe_Recibo(digitados.numero);
        if (!digitado) {
            if (listado && !agora.recibo.eof()) {
                Seleciona_Combo(CboRecibo, digitados.numero);
                Mostra_Lido(digitados.numero, agora.recibo);
                texto += QStringLiteral("O Recibo Nº ") + digitados.textoNumero
                    + QStringLiteral(" é mostrado como está gravado agora.");
            } else {
                Limpa_Controles(this);
                m_novo = true;
                m_lido = RegistroLido();
                m_mostrado.clear();
                texto += QStringLiteral("O Recibo Nº ") + digitados.textoNumero + QStringLiteral(" não está mais na lista.");
            }
        } else {
            if (!Existe_Recibo(agora.proximo))
                CboRecibo->addItem(Numero_Recibo(agora.proximo), agora.proximo);
            Seleciona_Combo(CboRecibo, agora.proximo);
            m_numero = agora.proximo;
            m_novo = true;
            m_lido = RegistroLido();
            m_mostrado.clear();
            Mostra(digitados);
            texto += QStringLiteral("Os dados digitados continuam nos campos, agora como Recibo Nº ")
                + CboRecibo->currentText()
                + QStringLiteral(": Salva, Imprime ou o fechamento desta janela os gravam como um novo recibo com esse número.");
            if (listado)
                texto += QStringLiteral("\rO Recibo Nº ") + digitados.textoNumero
                    + QStringLiteral(" como está gravado agora é mostrado ao escolhê-lo na lista.");
        }
    }
    Informa(texto);
}

void Recibo::CmdGrava_Click()
{
    CamposRecibo c = Campos();
    if (!Confere_Recibo(c))
        return;
    const qint64 mostrado = c.numero;
    if (salva(c) != Gravacao::Salvo || c.numero != mostrado)
        return; // told already where it went
    Msg::box(QStringLiteral("Salvo com Sucesso"), Msg::Ok, Msg::Information, QStringLiteral("OK ") + Usuario);
}

void Recibo::CmdImprime_Click()
{
    CamposRecibo c = Campos();
    if (!Confere_Recibo(c))
        return;
    if (Msg::box(QStringLiteral("Prepare a Impressora com papel A4. Tudo OK ?"), Msg::YesNo, Msg::Question, Titulo(),
                 Msg::AnsYes)
        != Msg::AnsYes)
        return;
    if (salva(c, true) != Gravacao::Salvo)
        return;
    Imprime_Recibo(c);
}

void Recibo::CmdCopia_Click()
{
    const int i = CboRecibo->currentIndex();
    if (i < 0) {
        Informa(QStringLiteral("Informe Recibo Nº corretamente."));
        return;
    }
    const qint64 n = CboRecibo->itemData(i).toLongLong();
    const QString texto = CboRecibo->itemText(i);
    const bool gravado = m_lido.valido();
    const Mostrado antes = mostrado();
    {
        // One question for the step's reads: once the file could not be read and the user gave
        // up, the other reads give up with it, nothing is copied or said, and the window shows
        // what it showed.
        const LeituraUnica leitura;
        bool lido = Novo_Recibo();
        TxtEu->setFocus();
        if (lido) {
            Seleciona_Combo(CboRecibo, n); // read: its number is the one shown
            lido = m_numero == n && CboRecibo->currentIndex() >= 0;
        }
        if (!lido) {
            volta(antes);
            return;
        }
    }
    if (gravado && m_novo) {
        // Removed elsewhere since it was shown: no copy of the defaults under its name.
        Limpa_Controles(this);
        m_numero = 0;
        if (!Carrega_Combo_Recibos())
            return;
        Informa(QStringLiteral("O Recibo Nº ") + texto
                + QStringLiteral(" foi removido em outra janela ou em outro programa. Nada foi copiado."));
        return;
    }
    Copia_Recibo();
}

void Recibo::Copia_Recibo()
{
    Ampulheta ampulheta;
    const CamposRecibo c = Campos();
    qint64 novo = 0;
    if (!Tenta([&] { novo = Salva_Copia(c, Clock::today()); }))
        return;
    Informa(QStringLiteral("O Recibo Nº ") + c.textoNumero + QStringLiteral(" foi copiado para o Recibo Nº ")
            + Numero_Recibo(novo) + QStringLiteral(" com a data de hoje"));
    if (Carrega_Combo_Recibos())
        Seleciona_Combo(CboRecibo, novo);
}

void Recibo::Calcula_Total()
{
    const QString valores[4] = {TxtValor[0]->text(), TxtValor[1]->text(), TxtValor[2]->text(), TxtValor[3]->text()};
    TxtTotal->setText(Total_Recibo(valores));
}

bool Recibo::TxtValor_LostFocus(int i)
{
    QLineEdit *caixa = TxtValor[i];
    // The total counts every box that shows an amount: a box whose text is no amount of a
    // receipt is not left with it.
    if (!Valor_Recibo(caixa->text())) {
        if (m_recusando)
            return false; // the focus is on its way back to the box refused first
        // Told once the focus has settled where the user sent it, then brought back.
        m_recusando = true;
        QTimer::singleShot(0, this, [this, i, caixa] {
            if (isVisible()) {
                Informa(QStringLiteral("Informe Valor do item %1 corretamente.").arg(i + 1));
                caixa->setFocus(Qt::OtherFocusReason);
                caixa->selectAll();
            }
            m_recusando = false;
        });
        return false;
    }
    caixa->setText(Formata_Valor_Recibo(caixa->text()));
    Calcula_Total();
    return true;
}

bool Recibo::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // A drop-down list or a switch to another program does not leave the box.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            for (int i = 0; i < 4; ++i)
                if (obj == TxtValor[i])
                    TxtValor_LostFocus(i);
    }
    return Janela::eventFilter(obj, event);
}

void Recibo::Form_Unload(bool &cancel)
{
    // The receipt shown is kept as it is when the window closes.
    if (CboRecibo->currentIndex() < 0 || Vb::toDouble(TxtCodIgreja->text()) <= 0)
        return;
    if (m_recusando) {
        cancel = true; // an amount box just left is being refused: the window stays with it
        return;
    }
    CamposRecibo c = Campos();
    // A stored receipt whose boxes hold what was read has nothing to store: nothing is written,
    // whatever its row holds now.
    if (!c.novo && Parametros_Recibo(c) == m_mostrado)
        return;
    // A box the table cannot take keeps the window open, with the focus back in that box, as
    // leaving an amount box does: the receipt is not lost.
    if (const std::optional<CaixaRecusada> r = Caixa_Recusada(c)) {
        Informa(r->mensagem);
        QLineEdit *caixa = r->caixa == CaixaRecusada::Valor ? TxtValor[r->item]
            : r->caixa == CaixaRecusada::Dia                ? TxtDia
            : r->caixa == CaixaRecusada::Mes                ? TxtMes
                                                            : TxtAno;
        caixa->setFocus(Qt::OtherFocusReason);
        caixa->selectAll();
        cancel = true;
        return;
    }
    if (salva(c) == Gravacao::Recusado)
        cancel = true; // the typed values stay in the boxes, as the message said
}
