// The refresh of the local support tables from the central system: the run over its items, and
// the items themselves.
#include "Refresh.h"

#include "Central.h"
#include "DialogService.h"
#include "Funcoes.h"
#include "Transmissao.h"
#include "VbText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <cmath>

int Atualizador::pausaInicio = 50;
int Atualizador::pausaPasso = 200;

namespace {

// The cancel button stopped the run.
struct Cancelamento {};
// The treasurer answered Não to the busy question of an item's commit: the item's transaction
// is rolled back and the run ends, with nothing more to tell.
struct Desistencia {};

// The file held by another connection, once waited for: a save's 3260 or a read's 3187.
bool ocupada(const OrvError &e)
{
    return e.number() == LocalDatabase::Busy || e.number() == LocalDatabase::BusyRead;
}

// Half away from zero, as the number formats round.
long long arredonda(double v)
{
    return (long long)(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// "#,###": thousands points, no digit for zero.
QString milhares(double v)
{
    const long long n = arredonda(v);
    if (n == 0)
        return QString();
    QString d = QString::number(n < 0 ? -n : n);
    for (int i = int(d.size()) - 3; i > 0; i -= 3)
        d.insert(i, QLatin1Char('.'));
    if (n < 0)
        d.prepend(QLatin1Char('-'));
    return d;
}

// An action statement prepared once and run for many rows of an item. A failure is worded by
// the database layer, which runs the statement once more on its own.
class Comando {
public:
    Comando(LocalDatabase &db, const QString &sql) : m_db(db), m_sql(sql), m_q(db.handle())
    {
        m_preparado = m_q.prepare(m_sql);
    }
    void executa(const QVariantList &valores)
    {
        if (m_preparado) {
            for (int i = 0; i < valores.size(); ++i)
                m_q.bindValue(i, valores[i]);
            if (m_q.exec())
                return;
        }
        m_db.execute(m_sql, valores);
    }

private:
    LocalDatabase &m_db;
    QString m_sql;
    QSqlQuery m_q;
    bool m_preparado = false;
};

// A pause that keeps the window answering (a click on the cancel button is seen at the next
// progress update).
void pausa(int ms)
{
    if (ms <= 0)
        return;
    if (!QCoreApplication::instance()) {
        QThread::msleep(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A yield to pending window events. Labels repaint and a click is seen within a few
// milliseconds; yielding more often than that only slows a run without pauses.
void cede()
{
    static QElapsedTimer desde;
    if (!QCoreApplication::instance() || (desde.isValid() && desde.elapsed() < 5))
        return;
    QCoreApplication::processEvents();
    desde.restart();
}

// This congregation's code as a number ("0012" is 12).
qint64 proprio()
{
    return qint64(Vb::val(Param(1)));
}

// A central text in capitals; a null stays null.
QVariant maiusculas(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toString().toUpper());
}

// A central whole number; a null stays null.
QVariant inteiro(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toLongLong());
}

// The remittance-base rule of a congregation: the newest remittance record of the
// congregation in its sector. A congregation without a record has no rule (0).
int regraDaCongregacao(qint64 codigo)
{
    const auto rs = Abre_Consulta_Central(
        QStringLiteral("Select Codigo,CodDesconto From tblcongremessas Where setor = (Select setor From "
                       "tblcongregacoes Where codigo = ?) And congregacao = ? ORDER BY Codigo DESC LIMIT 1"),
        {codigo, codigo});
    if (!rs)
        throw OrvError(91, QStringLiteral("Object variable or With block variable not set"));
    if (rs->eof())
        return 0;
    const QVariant v = rs->value(QStringLiteral("CodDesconto"));
    return v.isNull() ? 0 : int(Vb::roundEven(Vb::toDouble(v.toString())));
}

const char *const kOfertas[] = {
    "DOMINGO - CULTO COM A FAMÍLIA",
    "DOMINGO - CULTO DE MISSÕES",
    "SEGUNDA-FEIRA - CULTO DE ORAÇÃO",
    "TERÇA-FEIRA - CULTO DE ENSINO E DOUTRINA",
    "QUARTA-FEIRA - CULTO DE NOITE DA BENÇÃO",
    "QUINTA-FEIRA - CULTO DE NOITE DA BENÇÃO",
    "SEXTA-FEIRA - CULTO DE ENSINO E DOUTRINA",
    "SÁBADO - CEIA DO SENHOR",
};

} // namespace

TextoProgresso Texto_Progresso(double atual, double total)
{
    const double parte = atual / total;
    TextoProgresso t;
    t.registros = milhares(atual) + QStringLiteral("/") + milhares(total) + QStringLiteral(" Registro(s)");
    t.barra = QString(int(Vb::roundEven(parte * 35)), QLatin1Char('='));
    const long long por = arredonda(parte * 100);
    t.andamento = (por == 0 ? QString() : QString::number(por)) + QStringLiteral("%");
    return t;
}

TextoProgresso Texto_Progresso_Limpo()
{
    return {QStringLiteral("0 Registro(s)"), QString(), QStringLiteral("0%")};
}

Atualizador::Atualizador(PainelAtualizacao &painel) : m_painel(painel) {}

Atualizador::Fim Atualizador::executa()
{
    m_ampulheta.emplace();
    // Every item holds its connections for its own work only; the central list goes with the
    // run, and so does its hourglass.
    struct Saida {
        Atualizador *a;
        ~Saida()
        {
            a->m_central.reset();
            a->m_ampulheta.reset();
        }
    } saida{this};

    if (!Testa_Conexao(Param(11), QStringLiteral("S")))
        return Fim::SemConexao;
    for (int n = 1; n <= 9; ++n) {
        if (!m_painel.marcado(n) && n != 6 && n != 8)
            continue;
        for (;;) {
            // kept whole, so that the dialog still knows its kind (a refused login is no matter
            // of the connector)
            std::exception_ptr erro;
            try {
                Atualiza_Dados(n);
            } catch (const Cancelamento &) {
                // told once the item's transaction has ended, its rows kept: the file is not
                // held from the other instances while the message waits
                Msg::box(QStringLiteral("Operação Cancelada pelo Usuário"), Msg::Ok, Msg::Information, Titulo());
                return Fim::Cancelada;
            } catch (const Desistencia &) {
                // the busy question of the item's commit was answered Não: the dialog said
                // why, and nothing of the item was kept
                return Fim::Interrompida;
            } catch (const std::exception &) {
                erro = std::current_exception();
            }
            if (!erro)
                break;
            // an error while the cancel button holds the focus is the cancel
            if (m_painel.cancelaAtivo())
                return Fim::Cancelada;
            if (!Trata_Erro(erro))
                return Fim::Interrompida;
            // Yes: the item again from its start, under the hourglass again
            ampulhetaDeNovo();
        }
    }
    return Fim::Concluida;
}

void Atualizador::Atualiza_Dados(int item)
{
    m_item = item;
    m_reg = 0;
    m_total = 0;
    Limpa_Percent();
    m_painel.inicioItem(item);
    switch (item) {
    case 1: Gera_Calculos(); break;
    case 2: Gera_Deptos(); break;
    case 3: Gera_Cargos(); break;
    case 4: Gera_Igrejas(); break;
    case 5: Gera_Ofertas(); break;
    case 6: Gera_Saidas(); break;
    case 7: Gera_Dizimistas(); break;
    case 8: Gera_Transmissao(); break;
    default: break;
    }
    m_painel.fimItem(item);
}

void Atualizador::Mostra_Percent(double atual, double total)
{
    m_painel.mostraProgresso(Texto_Progresso(atual, total));
    Refreshs();
}

void Atualizador::Limpa_Percent()
{
    m_painel.mostraProgresso(Texto_Progresso_Limpo());
    Refreshs();
    pausa(pausaInicio);
}

void Atualizador::paraSeCancelado()
{
    if (m_painel.cancelaAtivo())
        throw Cancelamento{};
}

void Atualizador::Refreshs()
{
    paraSeCancelado();
    cede();
    pausa(pausaPasso);
}

void Atualizador::ampulhetaDeNovo()
{
    m_ampulheta.reset();
    m_ampulheta.emplace();
}

void Atualizador::naVez(const std::function<void()> &passo, bool cedeVez, int limite)
{
    QElapsedTimer espera;
    espera.start();
    for (;;) {
        try {
            // each try waits for the file only a moment, so the screen and the cancel button
            // answer between tries (the connection opened here keeps that wait for the item)
            const LocalDatabase::BusyWait tentativa(esperaPorTentativa);
            passo();
            return;
        } catch (const OrvError &e) {
            if (!ocupada(e) || espera.elapsed() >= limite)
                throw;
        }
        if (cedeVez) {
            paraSeCancelado();
            cede();
        }
    }
}

// Runs an item's writes in one transaction on a connection that the item holds alone: the
// screen gets a turn after every row, and whatever another window opens, saves or releases
// meanwhile never touches it. The hold goes on every path, an exception included. A cancel or
// an error keeps the rows already written, unless the item is all or nothing.
void Atualizador::gravaLocal(bool tudoOuNada, const std::function<void(LocalDatabase &)> &escreve)
{
    BancoLocal db;
    std::optional<Transaction> t;
    naVez([&] {
        t.reset();
        db = Abre_Conexao(false);
        // The item's changes stay in memory until its commit, so the file stays readable by
        // the other windows while the item runs (a change written out early would lock them
        // out).
        db->execute(QStringLiteral("PRAGMA cache_spill = OFF"));
        // The file's write lock from the start: the item reads before it writes, and a
        // deferred transaction that meets another instance's save when it first writes fails
        // at once (busy) instead of waiting.
        t.emplace(*db, Transaction::Write);
    });
    try {
        escreve(*db);
    } catch (...) {
        if (!tudoOuNada) {
            try {
                confirma(*t);
            } catch (const Desistencia &) {
                throw; // the rows written go too, and the run ends
            } catch (...) {
                // the first failure is the one to report
            }
        }
        throw;
    }
    confirma(*t);
}

// A commit that meets readers waits for them, and the rows written stay whatever the cancel
// button says meanwhile. A commit told busy keeps SQLite's pending lock on the item's
// connection, so that the readers end and no new read starts: a read of this instance's windows
// would wait for it too, and the run it interrupted could not let it go. So the commit is tried
// again without giving the screen a turn in between (the readers of the other instances end
// meanwhile), but only for SQLite's busy wait of every save: a read that another program holds
// longer would keep the window from repainting and its cancel button from answering. Then the
// common dialog asks, as for any save (the file busy, 3260). The question is modal: this
// instance's windows wait for its answer. The pending lock stays meanwhile, so the other
// program's reads under way can end and a Sim after they did commits at once. Não leaves the
// transaction to be rolled back: nothing of the item is stored, and the run ends.
void Atualizador::confirma(Transaction &t)
{
    for (;;) {
        try {
            naVez([&] { t.commit(); }, false, esperaPeloCommit);
            return;
        } catch (const OrvError &e) {
            if (!ocupada(e))
                throw;
            if (!Trata_Erro(e))
                throw Desistencia{};
        }
        ampulhetaDeNovo();
    }
}

qint64 Atualizador::Conta_Regs(const QString &tabela)
{
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!nome.match(tabela.trimmed()).hasMatch())
        throw OrvError(3078, QStringLiteral("The database engine cannot find the input table or query '%1'.").arg(tabela));
    const RecordSet rs = Abre_Consulta(QStringLiteral("Select Count(0) as Conta From ") + tabela.trimmed());
    if (rs.eof() || rs.isNull(QStringLiteral("Conta")))
        return 0;
    return rs.integer(QStringLiteral("Conta"));
}

double Atualizador::Conta_Records() const
{
    return m_central ? double(m_central->recordCount()) : 0.0;
}

bool Atualizador::lista(const QString &sql, const QVariantList &binds)
{
    m_central.reset();
    m_central = Abre_Consulta_Central(sql.trimmed(), binds);
    return m_central.has_value();
}

void Atualizador::Gera_Calculos()
{
    m_total = 6;
    gravaLocal(false, [&](LocalDatabase &db) {
        for (int n = 1; n <= 6; ++n) {
            Dynaset ds = db.dynaset(QStringLiteral("TipoCalculo"), QStringLiteral("Tipo = ?"), {n});
            if (ds.eof()) {
                ds.addNew();
                ds.setField(QStringLiteral("Tipo"), n);
            } else {
                ds.edit();
            }
            ds.setField(QStringLiteral("Descricao"), QStringLiteral("Cálculo %1").arg(n, 2, 10, QLatin1Char('0')));
            ds.update();
            m_reg = n;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Deptos()
{
    if (!lista(QStringLiteral("Select descricao From tbldepartamentos Where descricao <> '---'")))
        return;
    m_total = Conta_Records();
    const qint64 own = proprio();
    gravaLocal(false, [&](LocalDatabase &db) {
        // A department of that name under any congregation code counts as present, whatever
        // the case of its letters (accented ones too).
        QSet<QString> presentes;
        const RecordSet atuais = db.snapshot(QStringLiteral("SELECT Descricao FROM Departamentos"));
        for (const auto &linha : atuais.rows())
            presentes.insert(linha[0].toString().toCaseFolded());
        m_reg = 0;
        for (m_central->moveFirst(); !m_central->eof(); m_central->moveNext()) {
            const QString nome = m_central->text(QStringLiteral("descricao"));
            if (!presentes.contains(nome.toCaseFolded())) {
                const qint64 codigo = Proximo_Codigo(db, QStringLiteral("ProcProximoDeptos"));
                m_painel.mostraCodigo(QString::number(codigo));
                Dynaset ds = db.dynaset(QStringLiteral("Departamentos"), QStringLiteral("0"));
                ds.addNew();
                ds.setField(QStringLiteral("Codigo"), codigo);
                ds.setField(QStringLiteral("CodIg"), own);
                ds.setField(QStringLiteral("Descricao"), nome.toUpper());
                ds.update();
                presentes.insert(nome.toCaseFolded());
            }
            ++m_reg;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Cargos()
{
    if (!lista(QStringLiteral("Select codigo,descricao,descricaocompleta From tblcargos")))
        return;
    m_total = Conta_Records();
    gravaLocal(false, [&](LocalDatabase &db) {
        m_reg = 0;
        for (m_central->moveFirst(); !m_central->eof(); m_central->moveNext()) {
            const qint64 codigo = m_central->integer(QStringLiteral("codigo"));
            Dynaset ds = db.dynaset(QStringLiteral("Cargos"), QStringLiteral("Codigo = ?"), {codigo});
            bool grava = true;
            if (ds.eof()) {
                // the offices were numbered in 16 bits: higher codes are left out
                if (codigo < 32767) {
                    ds.addNew();
                    ds.setField(QStringLiteral("Codigo"), codigo);
                } else {
                    grava = false;
                }
            } else {
                ds.edit();
            }
            if (grava) {
                ds.setField(QStringLiteral("Descricao"), maiusculas(m_central->value(QStringLiteral("descricao"))));
                const QVariant abreviado = m_central->value(QStringLiteral("descricaocompleta"));
                ds.setField(QStringLiteral("Abreviado"),
                            abreviado.isNull() ? QVariant() : QVariant(abreviado.toString()));
                ds.update();
            }
            ++m_reg;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Igrejas()
{
    const qint64 own = proprio();
    const QString tipo = Param(8);
    bool ok;
    if (tipo == QStringLiteral("S")) {
        ok = lista(QStringLiteral("Select codigo, nome FROM tblcongregacoes WHERE setor = (Select setor FROM "
                                  "tblcongregacoes WHERE codigo = ?) And codigo <> ?"),
                   {own, own});
    } else if (tipo == QStringLiteral("R")) {
        ok = lista(QStringLiteral("Select c.CODIGO, c.NOME FROM tblcongregacoes c, tblsetores s Where s.Codigo = c.Setor "
                                  "And s.codigo In (Select codigo FROM tblsetores WHERE codregional=(Select codregional "
                                  "FROM tblsetores WHERE codigo=(Select setor FROM tblcongregacoes WHERE codigo = ?)))"),
                   {own});
    } else {
        m_reg = 1;
        m_total = 1;
        Mostra_Percent(m_reg, m_total);
        return;
    }
    if (!ok)
        return;
    m_total = Conta_Records();
    gravaLocal(false, [&](LocalDatabase &db) {
        m_reg = 0;
        for (m_central->moveFirst(); !m_central->eof(); m_central->moveNext()) {
            const qint64 c = m_central->integer(QStringLiteral("codigo"));
            if (c != own) {
                const QVariant nomeCentral = m_central->value(QStringLiteral("nome"));
                const QVariant nome = nomeCentral.isNull() ? QVariant()
                                                           : QVariant(nomeCentral.toString().left(30).toUpper());
                const int regra = regraDaCongregacao(c);
                Dynaset ds = db.dynaset(QStringLiteral("Igrejas"), QStringLiteral("CodIg = ? And CodCongrega = ?"), {own, c});
                if (ds.eof()) {
                    ds.addNew();
                    ds.setField(QStringLiteral("CodIg"), own);
                    ds.setField(QStringLiteral("CodCongrega"), c);
                } else {
                    ds.edit();
                }
                ds.setField(QStringLiteral("Nome"), nome);
                ds.setField(QStringLiteral("Calculo"), regra == 0 ? 3 : regra);
                ds.update();
            }
            ++m_reg;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Ofertas()
{
    qint64 ofertas = 0;
    naVez([&] { ofertas = Conta_Regs(QStringLiteral("Ofertas")); });
    if (ofertas >= 1) {
        m_reg = 8;
        m_total = 8;
        Mostra_Percent(m_reg, m_total);
        return;
    }
    m_total = 8;
    gravaLocal(false, [&](LocalDatabase &db) {
        for (int n = 1; n <= 8; ++n) {
            db.executeSaved(QStringLiteral("ProcInsOfertas"),
                            {QString::number(n), Param(1), QString::fromUtf8(kOfertas[n - 1]), QString(), QString()});
            m_reg = n;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Saidas()
{
    // The accounts are in hand before the old ones go: without them the old ones stay.
    if (!lista(QStringLiteral("Select CodSeq,Descricao FROM tblcontas WHERE tipo = 'D'")))
        return;
    m_total = Conta_Records();
    const qint64 own = proprio();
    gravaLocal(true, [&](LocalDatabase &db) {
        db.execute(QStringLiteral("Delete From Saidas"));
        m_reg = 0;
        for (m_central->moveFirst(); !m_central->eof(); m_central->moveNext()) {
            Dynaset ds = db.dynaset(QStringLiteral("Saidas"), QStringLiteral("0"));
            ds.addNew();
            ds.setField(QStringLiteral("Codigo"), m_central->integer(QStringLiteral("CodSeq")));
            ds.setField(QStringLiteral("CodIg"), own);
            ds.setField(QStringLiteral("Descricao"), maiusculas(m_central->value(QStringLiteral("Descricao"))));
            ds.update();
            ++m_reg;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Dizimistas()
{
    const qint64 own = proprio();
    if (!lista(QStringLiteral("SELECT * FROM vws_getmember WHERE Congregacao = ?"), {own}))
        return;
    m_total = Conta_Records();
    gravaLocal(false, [&](LocalDatabase &db) {
        // The tithers by RI, under any congregation code: the first row of an RI is the one
        // a look-up finds. Codigo is the row's key.
        QHash<QString, qint64> porRI;
        const RecordSet atuais = db.snapshot(QStringLiteral("SELECT Codigo, RI FROM Dizimos ORDER BY rowid"));
        porRI.reserve(atuais.recordCount() + int(m_total));
        for (const auto &linha : atuais.rows()) {
            const QString ri = linha[1].toString();
            if (!porRI.contains(ri))
                porRI.insert(ri, linha[0].toLongLong());
        }
        // Nobody else writes the table inside the transaction, so the next free code only
        // grows by one with every row added.
        qint64 proximo = Proximo_Codigo(db, QStringLiteral("ProcProximoDizimos"));
        Comando insere(db, QStringLiteral("INSERT INTO Dizimos (Codigo, RI, CodIg, Nome, Cargo) VALUES (?, ?, ?, ?, ?)"));
        Comando altera(db, QStringLiteral("UPDATE Dizimos SET CodIg = ?, Nome = ?, Cargo = ? WHERE Codigo = ?"));
        m_reg = 0;
        for (m_central->moveFirst(); !m_central->eof(); m_central->moveNext()) {
            const QString ri = m_central->text(QStringLiteral("CodMembro"));
            const QVariant nome = maiusculas(m_central->value(QStringLiteral("NomeMembro")));
            const QVariant cargo = inteiro(m_central->value(QStringLiteral("Ministerio")));
            const auto achado = porRI.constFind(ri);
            if (achado == porRI.cend()) {
                m_painel.mostraCodigo(QString::number(proximo));
                insere.executa({proximo, ri, own, nome, cargo});
                porRI.insert(ri, proximo);
                ++proximo;
            } else {
                altera.executa({own, nome, cargo, *achado});
            }
            ++m_reg;
            Mostra_Percent(m_reg, m_total);
        }
    });
}

void Atualizador::Gera_Transmissao()
{
    bool tem = false;
    naVez([&] { tem = Tem_Tabela(); });
    if (!tem)
        gravaLocal(true, [](LocalDatabase &db) { Cria_Tabela(db); });
    m_reg = 1;
    m_total = 1;
    Mostra_Percent(m_reg, m_total);
    Msg::box(QStringLiteral("Processo Concluido.\rExamine seus Dados."), Msg::Ok, Msg::Information, Titulo());
    Limpa_Percent();
}
