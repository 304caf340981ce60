// The departments window.
#include "Departamentos.h"

#include "Comum.h"
#include "Funcoes.h"
#include "LocalDatabase.h"
#include "VbText.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace Kit;

Departamentos::Departamentos() : JanelaRegistro(QStringLiteral("Departamentos"))
{
    Painel(this, QStringLiteral(" Cadastro de Departamentos"), 8400, 6900);
    LblText = Rotulo(this, QStringLiteral("LblText"), QStringLiteral("Nome do Departamento"), 150, 120, 4000);
    TxtDepto = Caixa(this, QStringLiteral("TxtDepto"), 150, 420, 7100, 405, QStringLiteral("M"), 50);
    CmdEnvia = BotaoFigura(this, QStringLiteral("CmdEnvia"), Figura_Padrao(QStyle::SP_DialogSaveButton),
                           QStringLiteral("Gravar"), 7400, 270, 750, 705);
    connect(CmdEnvia, &QPushButton::clicked, this, [this] { CmdEnvia_Click(); });
    // A hidden box for the code of the department on screen: Le and Grava fill it and Limpa_Campos
    // clears it.
    TxtCodigo = Caixa(this, QStringLiteral("TxtCodigo"), 0, 0, 100, 100);
    TxtCodigo->hide();
    LblList = Rotulo(this, QStringLiteral("LblList"), QStringLiteral("Lista de Departamentos"), 150, 1080, 4000);
    auto *lista = new ListaOrdenada(this, QStringLiteral("LstDepto"), 150, 1380, 8100, 4800, 12);
    LblRegs = lista->Contador(QStringLiteral("LblRegs"), 150, 6240, 3000);
    // Hands the list to JanelaRegistro; from here on the other methods reach it through lista().
    setLista(lista);
    LblOrv = Rotulo_Tamanho(this, QStringLiteral("LblOrv"), QStringLiteral("Orvalen Zuvururu"), 5700, 6300, 2550, 300, 7.5);
    LblOrv->setAlignment(Qt::AlignRight);
    setTabOrder(TxtDepto, CmdEnvia);
    setTabOrder(CmdEnvia, lista);
    TxtDepto->setFocus();
}

void Departamentos::Form_Load()
{
    if (Principal())
        Centraliza_Form(this, Principal(), QString());
    // A list that could not be read (answered Não) would pass for a congregation without
    // departments: the window closes.
    if (!Carrega_Departamentos()) {
        fecha();
        return;
    }
    TxtDepto->setFocus();
}

// A full reload: the list, the cache, the boxes, any edit in progress and the registered records
// are all dropped before the read.
bool Departamentos::Carrega_Departamentos()
{
    Ampulheta ampulheta;
    lista()->limpa();
    m_nomes.clear();
    Limpa_Campos();
    esqueceEdicao();
    esqueceRegistros();
    // Refreshes periodo(), because leDepartamentos takes its codIg.
    lePeriodo();
    QVector<std::pair<QString, QVariant>> linhas;
    if (!leDepartamentos(linhas))
        return false;
    lista()->carrega(linhas);
    return true;
}

// Reads again without clearing the boxes and passes the lines to carregaLinhas; a failed read
// leaves the list as it was.
bool Departamentos::Relista()
{
    QVector<std::pair<QString, QVariant>> linhas;
    if (!leDepartamentos(linhas))
        return false;
    carregaLinhas(linhas);
    return true;
}

bool Departamentos::leDepartamentos(QVector<std::pair<QString, QVariant>> &linhas)
{
    RecordSet rs;
    if (!Tenta([&] { rs = Abre_Proc(QStringLiteral("ProcSelDeptos"), {periodo().codIg}); }))
        return false;
    // The cache and the registered records are cleared only after the procedure has opened, so a
    // failed read keeps the old ones.
    m_nomes.clear();
    esqueceRegistros();
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 codigo = rs.integer(QStringLiteral("Codigo"));
        const QString nome = rs.text(QStringLiteral("Descricao"));
        m_nomes.insert(codigo, nome);
        // The record is registered with the raw Descricao value as read.
        registra(codigo, lido(codigo, rs.value(QStringLiteral("Descricao"))));
        linhas.append({nome, codigo});
    }
    return true;
}

void Departamentos::CmdEnvia_Click()
{
    salva();
}

std::optional<Kit::JanelaRegistro::Gravado> Departamentos::Grava(const QVariant &antigo)
{
    Ampulheta ampulheta;
    // Flags "T" and "S" check the name box; a refusal returns without touching the store.
    if (!Confere_Campo(TxtDepto, LblText, QStringLiteral("T"), QStringLiteral("S")))
        return std::nullopt;
    // The name is stored trimmed, while the list line at the end uses the box's text as typed.
    const QString nome = TxtDepto->text().trimmed();
    // A renamed department keeps its code, and so its movements; a new one takes the next code
    // in the save's own transaction.
    qint64 codigo = 0;
    if (!Tenta([&] {
            Substitui(antigo, [&](LocalDatabase &db) {
                // An edit keeps the old code. A new department takes its code from Proximo_Codigo
                // on the same db handle that does the insert.
                codigo = antigo.isValid() ? antigo.toLongLong() : Proximo_Codigo(db, QStringLiteral("ProcProximoDeptos"));
                db.executeSaved(QStringLiteral("ProcInsDeptos"), {QString::number(codigo), periodo().codIg, nome});
            });
        }))
        return std::nullopt;
    // Once the save succeeds, the hidden box, the cache and the registered record all match what
    // was written.
    TxtCodigo->setText(QString::number(codigo));
    m_nomes.insert(codigo, nome);
    registra(codigo, lido(codigo, nome));
    return Gravado{TxtDepto->text(), codigo};
}

bool Departamentos::Le(const QVariant &id)
{
    // Reads only from the cache; an id that is not cached, such as one already forgotten, gives
    // false and leaves the boxes alone.
    const auto it = m_nomes.constFind(id.toLongLong());
    if (it == m_nomes.constEnd())
        return false;
    TxtCodigo->setText(QString::number(id.toLongLong()));
    TxtDepto->setText(*it);
    return true;
}

// A department is named by its code, and its name as read: a rename elsewhere keeps the code.
RegistroLido Departamentos::lido(qint64 codigo, const QVariant &nome) const
{
    // The record is keyed by Codigo and the numeric CodIg, with Descricao as its single value.
    return RegistroLido{QStringLiteral("Departamentos"),
                        {{QStringLiteral("Codigo"), codigo},
                         {QStringLiteral("CodIg"), periodo().numCodIg()},
                         {QStringLiteral("Descricao"), nome}}};
}

void Departamentos::Limpa_Campos()
{
    TxtCodigo->clear();
    TxtDepto->clear();
}

bool Departamentos::Dados_Em_Edicao() const
{
    // Only the name box counts as editing; the hidden code box alone never does.
    return !TxtDepto->text().isEmpty();
}
