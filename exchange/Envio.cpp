// The send of a month to the central system: its checks, the look-up of the expense accounts,
// and the transaction that replaces the month.
#include "Envio.h"

#include "Central.h"
#include "Clock.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Lancamento.h"
#include "LocalDatabase.h"
#include "Transmissao.h"
#include "VbText.h"

#include <QSet>

#include <functional>

namespace {

// Runs one step of a run: an error goes to the common dialog (Yes runs the step again);
// the object-not-set condition (no central connection) ends the run without a message.
bool passo(const std::function<void()> &f)
{
    for (;;) {
        try {
            f();
            return true;
        } catch (const OrvError &e) {
            if (e.number() == 91 || !Trata_Erro(e))
                return false;
        }
    }
}

RecordSet consultaCentral(const QString &sql, const QVariantList &binds)
{
    auto rs = Abre_Consulta_Central(sql, binds);
    if (!rs)
        throw OrvError(91, QStringLiteral("No central connection."));
    return *rs;
}

// The period's entries, each kind read by the saved query through abre.
QVector<LinhaFechamento> linhasDoMes(const PeriodoJanela &periodo,
                                     const std::function<RecordSet(const QStringList &params)> &abre)
{
    QVector<LinhaFechamento> linhas;
    for (const char *tipo : {"O", "D", "S"}) {
        RecordSet r = abre(periodo.parametros() << QString::fromLatin1(tipo));
        for (r.moveFirst(); !r.eof(); r.moveNext())
            linhas << Linha_Fechamento(r.text(QStringLiteral("Tipo")), int(r.integer(QStringLiteral("Dia"))),
                                       r.text(QStringLiteral("Historico")), r.money(QStringLiteral("Valor")));
    }
    return linhas;
}

const QString kConsultaMes = QStringLiteral("ProcImpLivroCaixa");

// The month's rows of this congregation sent by this program.
const QString kFiltroMes = QStringLiteral(" Where congregacao = ? And mes = ? And ano = ? And protocolo = 'QXL'");

QVariantList valoresDoMes(const ContextoEnvio &ctx)
{
    return {ctx.congregacao, ctx.mes, ctx.ano};
}

} // namespace

QVector<LinhaFechamento> Linhas_Do_Mes(const PeriodoJanela &periodo)
{
    return linhasDoMes(periodo, [](const QStringList &p) { return Abre_Proc(kConsultaMes, p); });
}

QStringList Textos_Das_Linhas(const QVector<LinhaFechamento> &linhas)
{
    QStringList textos;
    textos.reserve(linhas.size());
    for (const LinhaFechamento &l : linhas)
        textos << l.texto;
    return textos;
}

bool Marca_Mes_Enviado(const PeriodoJanela &periodo, const QVector<LinhaFechamento> &enviadas)
{
    const BancoLocal db = Abre_Conexao(false);
    Transaction t(*db, Transaction::Write);
    if (linhasDoMes(periodo, [&](const QStringList &p) { return db->openSaved(kConsultaMes, p); }) != enviadas)
        return false;
    Registra_Transmissao(*db, periodo.numMes(), periodo.numAno());
    t.commit();
    return true;
}

QString Tabela_Envio()
{
    return QStringLiteral("tbllanc");
}

QString Busca_Setor(const QString &codigo)
{
    const RecordSet rs = consultaCentral(QStringLiteral("Select setor FROM tblcongregacoes WHERE codigo = ?"),
                                         {qint64(Val(codigo))});
    if (rs.eof())
        return QStringLiteral("0");
    return rs.text(QStringLiteral("setor"));
}

QString Busca_Caixa_Interno(const QString &codigo)
{
    const RecordSet rs = consultaCentral(
        QStringLiteral("SELECT Codigo From tblcaixas WHERE congregacao IN (SELECT codigo From tblcongregacoes "
                       "WHERE setor = (SELECT setor FROM tblcongregacoes WHERE codigo = ?)) AND descricao LIKE '%INT'"),
        {qint64(Val(codigo))});
    if (rs.eof())
        return QStringLiteral("0");
    return rs.text(QStringLiteral("Codigo"));
}

RecordSet Caixas_Do_Setor(const QString &codigo)
{
    return consultaCentral(
        QStringLiteral("SELECT Codigo, Descricao From tblcaixas WHERE congregacao IN (SELECT codigo From tblcongregacoes "
                       "WHERE setor = (SELECT setor FROM tblcongregacoes WHERE codigo = ?))"),
        {qint64(Val(codigo))});
}

QString Caixa_Fechado(int mes, int ano, qint64 caixa)
{
    const RecordSet rs = consultaCentral(
        QStringLiteral("SELECT fechado FROM tblresumomes Where mes = ? AND ano = ? AND codigocentral = ?"), {mes, ano, caixa});
    return rs.eof() ? QString() : rs.text(QStringLiteral("fechado"));
}

namespace {

// The account keys of the expense lines, each once, in the lines' order.
QStringList chavesDasSaidas(const QStringList &linhas)
{
    QStringList chaves;
    for (const QString &linha : linhas)
        if (linha.startsWith(QLatin1Char('S')))
            if (const QString c = Chave_Conta(linha); !c.isEmpty() && !chaves.contains(c))
                chaves << c;
    return chaves;
}

} // namespace

ContasEnvio Busca_Contas(const QStringList &linhas)
{
    const QStringList chaves = chavesDasSaidas(linhas);
    ContasEnvio out;
    if (chaves.isEmpty())
        return out;
    QStringList marcas;
    QVariantList valores;
    for (const QString &c : chaves) {
        marcas << QStringLiteral("?");
        valores << qint64(Val(c));
    }
    RecordSet rs = consultaCentral(QStringLiteral("Select codseq, reduzido FROM tblcontas WHERE codseq IN (")
                                       + marcas.join(QLatin1Char(',')) + QStringLiteral(")"),
                                   valores);
    for (const QString &c : chaves)
        out.contas.insert(c, 4710);
    QSet<QString> semNumero;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString chave = Vb::numberText(double(rs.integer(QStringLiteral("codseq"))));
        bool ok = false;
        const qint64 numero = rs.text(QStringLiteral("reduzido")).trimmed().toLongLong(&ok);
        if (!ok)
            semNumero.insert(chave);
        out.contas.insert(chave, numero);
    }
    for (const QString &c : chaves)
        if (semNumero.contains(c))
            out.semNumero << c;
    return out;
}

ContasConferidas Confere_Contas(const QStringList &linhas)
{
    ContasConferidas c;
    if (chavesDasSaidas(linhas).isEmpty())
        return c;
    if (!Tem_Internet()) {
        c.motivo = QStringLiteral("sem internet");
        return c;
    }
    if (!Testa_Conexao(Param(11), QStringLiteral("N"))) {
        c.motivo = QStringLiteral("servidor inacessível");
        return c;
    }
    if (!Host_Conhecido(Param(11))) {
        c.motivo = QStringLiteral("servidor não configurado");
        return c;
    }
    try {
        c.semNumero = Busca_Contas(linhas).semNumero;
    } catch (const CentralConnectError &e) {
        c.motivo = e.causeWord();
    } catch (const OrvError &e) {
        // 91: no connection (the host stopped answering since it was tested)
        c.motivo = e.number() == 91 ? QStringLiteral("servidor inacessível") : QStringLiteral("falha na consulta");
    }
    return c;
}

std::optional<PlanoEnvio> Confere_Envio(PainelEnvio &painel, const PeriodoJanela &periodo, const QStringList &linhas)
{
    if (!Testa_Conexao(Param(11), QStringLiteral("S")))
        return std::nullopt;
    painel.mensagem(QStringLiteral("Validando Sistema com Versão 1.0.") + QString::number(Revisao())
                    + QStringLiteral(". Aguarde..."));
    const QString publicada = Versao_Sistema();
    if (publicada != Versao_Programa()) {
        painel.mensagem(QStringLiteral("Baixe a nova Versão ") + publicada + QStringLiteral(" pela tela 'Sobre o Sistema'"));
        return std::nullopt;
    }

    const QString codigo = QString::number(qint64(Val(periodo.codIg)));
    painel.mensagem(QStringLiteral("Validando Igreja / Setor. Aguarde..."));
    QString setor;
    if (!passo([&] { setor = Busca_Setor(codigo); }))
        return std::nullopt;
    if (setor == QStringLiteral("0") || setor.trimmed().isEmpty()) {
        painel.mensagem(QStringLiteral("Setor Inválido. Verifique."));
        return std::nullopt;
    }

    PlanoEnvio plano;
    if (const auto escolhido = painel.caixaEscolhido()) {
        plano.ctx.caixa = *escolhido;
    } else {
        painel.mensagem(QStringLiteral("Validando Caixa. Aguarde..."));
        QString interno;
        if (!passo([&] { interno = Busca_Caixa_Interno(codigo); }))
            return std::nullopt;
        if (interno == QStringLiteral("0") || interno.trimmed().isEmpty()) {
            if (Msg::box(QStringLiteral("Seu caixa interno não foi encontrado no sistema.\r\nDeseja selecionar o caixa manualmente?"),
                         Msg::YesNo, Msg::Question, Titulo(), Msg::AnsNo)
                == Msg::AnsYes) {
                painel.mensagem(QStringLiteral("Carregando possiveis Caixas. Aguarde..."));
                passo([&] { painel.carregaCaixas(codigo); });
            } else {
                painel.mensagem(QStringLiteral("Infelizmente seus dados não foram enviados ao Tarvex."));
            }
            return std::nullopt;
        }
        plano.ctx.caixa = interno.toLongLong();
    }

    plano.ctx.setor = setor.trimmed().toLongLong();
    plano.ctx.congregacao = qint64(Val(periodo.codIg));
    plano.ctx.mes = int(Val(periodo.mes));
    plano.ctx.ano = int(Val(periodo.ano));
    painel.mensagem(QStringLiteral("Verificando se o caixa está aberto. Aguarde..."));
    QString fechado;
    if (!passo([&] { fechado = Caixa_Fechado(plano.ctx.mes, plano.ctx.ano, plano.ctx.caixa); }))
        return std::nullopt;
    if (fechado == QStringLiteral("1")) {
        Msg::box(QStringLiteral("O seu caixa de Nº ") + QString::number(plano.ctx.caixa)
                     + QStringLiteral(" está fechado.\r\nNão é possível transmitir o fechamento.\r\nFale com o pessoal da Controladoria."),
                 Msg::Ok, Msg::Information, Titulo());
        return std::nullopt;
    }

    painel.mensagem(QStringLiteral("Verificando dados lançados para a congregação. Aguarde..."));
    bool anteriores = false;
    if (!passo([&] {
            anteriores = !consultaCentral(QStringLiteral("Select congregacao From ") + Tabela_Envio() + kFiltroMes
                                              + QStringLiteral(" LIMIT 1"),
                                          valoresDoMes(plano.ctx))
                              .isEmpty();
        }))
        return std::nullopt;

    // The expense accounts of the month, looked up at once: an account the central system does
    // not hold is booked to 4710; one without its number refuses the send here, before anything
    // (the central rows, the month's mark) has changed.
    ContasEnvio contas;
    if (!passo([&] { contas = Busca_Contas(linhas); }))
        return std::nullopt;
    if (!contas.semNumero.isEmpty()) {
        painel.mensagem(QString());
        Msg::box(QStringLiteral("A conta ") + contas.semNumero.first()
                     + QStringLiteral(" não tem número reduzido no Tarvex.\r\nNenhum dado foi enviado. "
                                      "Fale com o pessoal da Controladoria."),
                 Msg::Ok, Msg::Exclamation, Titulo());
        return std::nullopt;
    }
    plano.contas = std::move(contas.contas);

    if (anteriores) {
        if (Msg::box(QStringLiteral("Existem Dados Anteriores da Congregação. Deseja sobrepor?"), Msg::YesNo, Msg::Question,
                     Titulo(), Msg::AnsNo)
            != Msg::AnsYes) {
            painel.limpaMensagem();
            return std::nullopt;
        }
        plano.sobrepor = true;
    }
    return plano;
}

bool Transmite_Mes(PainelEnvio &painel, const PlanoEnvio &plano, const QVector<LinhaFechamento> &linhas)
{
    const QString tabela = Tabela_Envio();
    auto sql = [&](bool dizimo) {
        const QStringList cols = Colunas_Tbllanc(dizimo);
        QStringList marcas;
        for (int i = 0; i < cols.size(); ++i)
            marcas << QStringLiteral("?");
        return QStringLiteral("Insert into ") + tabela + QStringLiteral(" (") + cols.join(QLatin1Char(','))
            + QStringLiteral(") values (") + marcas.join(QLatin1Char(',')) + QStringLiteral(")");
    };
    const QString insereDizimo = sql(true);
    const QString insereOutro = sql(false);
    const int n = int(linhas.size());

    // The month is replaced in one transaction on one connection: all of it or nothing. The
    // deletion of the earlier rows belongs to that transaction, so the connection opens first.
    // The connection is the attempt's own: what another window opens or closes while the run
    // gives the screen a turn never touches it, and when the attempt ends in any way other
    // than the commit it goes, rolling the month back.
    enum class Fim { Enviado, Cancelado, SemConexao };
    auto transacao = [&]() -> Fim {
        painel.mensagem(QStringLiteral("Abrindo Base de Dados Tarvex. Aguarde..."));
        const BancoCentral db = Abre_Conexao_Central(false);
        if (!db)
            return Fim::SemConexao;
        db->begin();
        Pausa(50);
        if (plano.sobrepor) {
            painel.mensagem(QStringLiteral("Deletando Dados Anteriores. Aguarde..."));
            db->execute(QStringLiteral("Delete From ") + tabela + kFiltroMes, valoresDoMes(plano.ctx));
        }
        painel.mensagem(QStringLiteral("Eliminando Dados de Transmissão. Aguarde..."));
        Elimina_Transmissao(plano.ctx.mes, plano.ctx.ano);
        Pausa(50);
        for (int i = 0; i < n; ++i) {
            painel.linhaAtual(i);
            const QString &linha = linhas[i].texto;
            const QString tipo = linha.left(1);
            if (tipo == QStringLiteral("D") || tipo == QStringLiteral("O") || tipo == QStringLiteral("S")) {
                painel.mensagem(tipo == QStringLiteral("D")   ? QStringLiteral("Enviando Dízimos para o Tarvex. Aguarde...")
                                : tipo == QStringLiteral("O") ? QStringLiteral("Enviando Ofertas para o Tarvex. Aguarde...")
                                                              : QStringLiteral("Enviando Saídas para o Tarvex. Aguarde..."));
                qint64 conta = 4710;
                if (tipo == QStringLiteral("S"))
                    conta = plano.contas.value(Chave_Conta(linha), 4710);
                const Money valor = tipo == QStringLiteral("S") ? linhas[i].saida : linhas[i].entrada;
                const QVariantList valores = Valores_Tbllanc(linha, valor, i + 1, plano.ctx, conta, Clock::now());
                if (db->executePrepared(tipo == QStringLiteral("D") ? insereDizimo : insereOutro, valores) != 1)
                    throw OrvError(3146, QStringLiteral("ODBC--call failed: the row was not written."));
            }
            painel.progresso(i, n);
            if (painel.cancelado()) {
                db->rollback();
                return Fim::Cancelado;
            }
        }
        db->commit();
        return Fim::Enviado;
    };
    // No message is shown while the transaction is open: the central server keeps the month's
    // rows locked for as long as it is, and a box waits for the treasurer. So the cancel is told
    // once the month was rolled back and the connection released, and an error (which leaves
    // the transaction, releasing its connection) is told by the common dialog, whose "Sim" runs
    // the month's transaction again from its beginning on a new connection (a connection lost
    // midway is never used again).
    for (;;) {
        try {
            const Fim fim = transacao();
            if (fim == Fim::Cancelado)
                Msg::box(QStringLiteral("Operação Cancelada pelo Usuário"), Msg::Ok, Msg::Information, Titulo());
            return fim == Fim::Enviado;
        } catch (const OrvError &e) {
            if (e.number() == 91 || !Trata_Erro(e))
                return false;
        }
    }
}
