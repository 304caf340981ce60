// The common error dialog, the error tail that runs a step under it, and the hourglass pointer.
#include "Funcoes.h"

#include "CentralDatabase.h"
#include "DialogService.h"
#include "ProgramFolder.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QHash>

// Set by Informa_Erro and by both Trata_Erro overloads (the second through the first) before any
// dialog. It stays zero until the first error is handled.
double Num_Erro = 0;

namespace {

// The line separator for every message text. textoDoErro splits on it with section(), so the
// table's multi-line texts must use it too.
const QString CR = QStringLiteral("\r");

// The runtime's own descriptions, by number.
const QHash<int, QString> &descricoes()
{
    // Built once on the first call. The static local is initialised only once, even when several
    // threads make that first call.
    static const QHash<int, QString> d = {
        {3, QStringLiteral("Return sem GoSub")},
        {5, QStringLiteral("Chamada de procedimento ou argumento inválido")},
        {6, QStringLiteral("Estouro")},
        {7, QStringLiteral("Memória insuficiente")},
        {9, QStringLiteral("Subscrito fora do intervalo")},
        {10, QStringLiteral("Esta matriz é fixa ou está temporariamente bloqueada")},
        {11, QStringLiteral("Divisão por zero")},
        {13, QStringLiteral("Tipos incompatíveis")},
        {14, QStringLiteral("Espaço insuficiente para seqüência de caracteres")},
        {16, QStringLiteral("Expressão muito complexa")},
        {17, QStringLiteral("Impossível executar a operação solicitada")},
        {18, QStringLiteral("Ocorreu interrupção do usuário")},
        {20, QStringLiteral("Resume sem erro")},
        {28, QStringLiteral("Espaço insuficiente para pilha")},
        {35, QStringLiteral("Sub ou Function não definida")},
        {47, QStringLiteral("Excesso de clientes de aplicativos de DLL")},
        {48, QStringLiteral("Erro ao carregar DLL")},
        {49, QStringLiteral("Convenção de chamada de DLL incorreta")},
        {51, QStringLiteral("Erro interno")},
        {52, QStringLiteral("Nome ou número de arquivo incorreto")},
        {53, QStringLiteral("Arquivo não encontrado")},
        {54, QStringLiteral("Modo de arquivo incorreto")},
        {55, QStringLiteral("Arquivo já aberto")},
        {57, QStringLiteral("Erro de E/S do dispositivo")},
        {58, QStringLiteral("Arquivo já existe")},
        {59, QStringLiteral("Comprimento de registro incorreto")},
        {61, QStringLiteral("Disco cheio")},
        {62, QStringLiteral("Entrada após o final do arquivo")},
        {63, QStringLiteral("Número de registro incorreto")},
        {67, QStringLiteral("Excesso de arquivos")},
        {68, QStringLiteral("Dispositivo não disponível")},
        {70, QStringLiteral("Permissão negada")},
        {71, QStringLiteral("Disco não está pronto")},
        {74, QStringLiteral("Impossível renomear com unidade diferente")},
        {75, QStringLiteral("Erro de acesso ao caminho/arquivo")},
        {76, QStringLiteral("Caminho não encontrado")},
        {91, QStringLiteral("Variável de objeto ou variável do bloco With não definida")},
        {92, QStringLiteral("Loop For não inicializado")},
        {93, QStringLiteral("Seqüência padrão inválida")},
        {94, QStringLiteral("Uso inválido de Nulo")},
        {380, QStringLiteral("Valor de propriedade inválido")},
        {429, QStringLiteral("O componente ActiveX não pode criar o objeto")},
        {438, QStringLiteral("O objeto não oferece suporte para esta propriedade ou método")},
        {440, QStringLiteral("Erro de automação")},
        {481, QStringLiteral("Imagem inválida")},
        {482, QStringLiteral("Erro de impressora")},
        {484, QStringLiteral("Problema ao obter informações da impressora a partir do sistema")},
    };
    return d;
}

} // namespace

// Any number outside the table, including zero and negative numbers, gets the generic text.
QString Descricao_Padrao(int numero)
{
    const auto it = descricoes().constFind(numero);
    if (it != descricoes().cend())
        return *it;
    return QStringLiteral("Erro definido pelo aplicativo ou pelo objeto");
}

// The table's own texts come first. Number 3049 returns the given description as the whole
// message. Any other number outside the switch goes to Descricao_Padrao, which ignores the
// description.
QString Texto_Erro(int numero, const QString &descricao)
{
    switch (numero) {
    case 13: return QStringLiteral("Tipo Incompatível.");
    case 52: return QStringLiteral("Nº de Arquivo Inválido ou Fechado.");
    case 53: return QStringLiteral("Arquivo / Caminho Inválidos ou Inexistentes.");
    case 62: return QStringLiteral("Ponteiro passou do último registro.");
    case 68: return QStringLiteral("Dispositivo Inválido ou Inexistente.");
    case 91:
    case 3420: return QStringLiteral("O objeto não é válido ou não está definido.");
    case 94: return QStringLiteral("Campo obrigatório não aceita Nulo.");
    case 380: return QStringLiteral("Valor impróprio para o Campo especificado.");
    case 438: return QStringLiteral("Objeto não suporta a propriedade ou método solicitado.");
    case 481: return QStringLiteral("Tipo de Imagem inválida ou corrompida.");
    case 482: return QStringLiteral("Verifique se a Impressora existe, se está ligada e se tem papel.");
    case 484: return QStringLiteral("Erro de Comunicação. Verifique a configuração da Impressora.");
    case 3011: return QStringLiteral("Impossivel abrir Banco de Dados.");
    case 3021: return QStringLiteral("Registro não encontrado.");
    case 3022: return QStringLiteral("Valor duplicado no índice, chave primária ou relacionamento.");
    case 3027: return QStringLiteral("Não é possível gravar: a base de dados está somente para leitura.");
    case 3044: return QStringLiteral("Caminho não é Valido.");
    case 3049: return descricao; // the file that is not a database of ours, named
    case 3061:
    case 3315: return QStringLiteral("Podem existir campos em branco que a Tabela de Dados exige preenchidos.");
    case 3075: return QStringLiteral("Erro de sintaxe na expressão de consulta.");
    case 3086: return QStringLiteral("Não é possivel excluir nas tabelas especificadas.");
    case 3146:
        // Ends with Descricao_Padrao(3146). 3146 is not in the runtime table, so the last line is
        // the generic text.
        return QStringLiteral("A conexão com a base de dados foi interrompida.") + CR
            + QStringLiteral("Para solucionar, feche todo o sistema e reabra-o.") + CR + Descricao_Padrao(numero);
    case 3151:
        return QStringLiteral("A conexão com a base de dados não foi estabelecida.") + CR
            + QStringLiteral("Para solucionar, instale o Orv-Connector-532.") + CR
            + QStringLiteral("O Arquivo deve estar na pasta do sistema.");
    case 3186: return QStringLiteral("Não é possivel salvar, atualmente bloqueado por outro usuário.");
    case 3187: return QStringLiteral("Não é possível ler; atualmente bloqueado por um outro usuário."); // a read, where 3260 is a save
    case 3189: return QStringLiteral("Impossivel abrir Tabela.");
    case 3197: return QStringLiteral("Outro usuário atualizando este registro.");
    case 3200: {
        // The table is named between apostrophes in the error's own description, from its
        // 5th character on; without them the name stays empty.
        QString tabela;
        // The search starts at index 4. For "The record in 'Itens' is used", p1 is 14 and p2 is
        // 20, so mid(15, 5) gives "Itens". An apostrophe within the first four characters is never
        // taken as the opening one.
        const int p1 = descricao.indexOf(QLatin1Char('\''), 4);
        const int p2 = p1 < 0 ? -1 : descricao.indexOf(QLatin1Char('\''), p1 + 1);
        if (p1 >= 0 && p2 > p1)
            tabela = descricao.mid(p1 + 1, p2 - p1 - 1);
        return QStringLiteral("Não é possível excluir ou alterar registros. ")
            + QStringLiteral("Já que existem registros relacionados na tabela ") + tabela
            + QStringLiteral(", a integridade referencial seria violada.");
    }
    case 3201:
        return QStringLiteral("Não é possivel adicionar ou alterar registros. ") + CR
            + QStringLiteral("A integridade referencial requer um registro relacionado ")
            + QStringLiteral("em outras tabelas.");
    case 3202:
    case 3260: return QStringLiteral("Não é possível salvar; atualmente bloqueado por um outro usuário.");
    case 3265: return QStringLiteral("Campo de tabela ou Parâmetro de Procedure informado não encontrado.");
    case 3421: return QStringLiteral("Erro de conversão de tipo de dados.");
    case 3704: return QStringLiteral("Parâmetros insuficientes para a operação ou Banco de Dados fechado.");
    case 3705: return QStringLiteral("Parâmetros insuficientes para a operação ou Banco de Dados aberto anteriormente.");
    case 8012: return QStringLiteral("O dispositivo de comunicação não pode ser aberto.");
    case 20500: return QStringLiteral("Não há memória suficiente para executar o relatório.");
    case 20507: return QStringLiteral("Nome do arquivo de relatório (RPT) inválido ou inexistente.");
    default: return Descricao_Padrao(numero);
    }
}

// A refused login or a server that did not answer is no matter of the connector: Yes then
// tries the connection again instead of offering the connector.
static bool conectorPodeAjudar(const OrvError &erro)
{
    // Any error that is not a CentralConnectError counts as one the connector may help with.
    const auto *c = dynamic_cast<const CentralConnectError *>(&erro);
    return !c || c->connectorMayHelp();
}

namespace {

// The error's text with its detail line and the contact line, and the dialog's title.
QString textoDoErro(const OrvError &erro)
{
    // Starts from the table text, so the contact line below is added to every text, including a
    // description passed through for 3049.
    QString texto = Texto_Erro(erro.number(), erro.description());
    // A failed central connection that no connector mends (a refused login, a server that did
    // not answer): the table's first line, then the cause and what to check, never the
    // connector's remedy.
    if (const auto *c = dynamic_cast<const CentralConnectError *>(&erro); c && !c->connectorMayHelp())
        texto = texto.section(CR, 0, 0) + CR + erro.detail() + CR + c->checkLine();
    else if (!erro.detail().isEmpty())
        texto += CR + erro.detail();
    // The contact line always closes the text, whichever branch ran above.
    return texto + CR + QStringLiteral("Contacte área de Zuvururu.");
}

QString tituloDoErro(const OrvError &erro)
{
    // Example: error 3022 gives the title "<<< Ocorrência de Erro 3022 >>>".
    return QStringLiteral("<<< Ocorrência de Erro ") + QString::number(erro.number()) + QStringLiteral(" >>>");
}

// Back to the normal pointer, whatever the failed work left.
void ponteiroNormal()
{
    // Works only when a widget application exists. Without one there is no pointer to restore, and
    // events are not processed either.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QCoreApplication::processEvents();
        // Pops every stacked override, however many nested or leftover Ampulheta objects pushed. A
        // live Ampulheta's destructor then finds no override and restores nothing.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
}

} // namespace

void Informa_Erro(const OrvError &erro)
{
    // The number is stored even when no box is shown, which happens for error 0 and for a read the
    // user already gave up.
    Num_Erro = erro.number();
    // LeituraDesistida marks a failure the user already declined, so no second box appears.
    if (erro.number() != 0 && !dynamic_cast<const LeituraDesistida *>(&erro))
        Msg::box(textoDoErro(erro), Msg::Ok, Msg::Critical, tituloDoErro(erro));
    ponteiroNormal();
}

bool Trata_Erro(const OrvError &erro)
{
    Num_Erro = erro.number();
    // An error numbered 0 shows no dialog and keeps true.
    bool result = true;
    if (dynamic_cast<const LeituraDesistida *>(&erro)) {
        // the treasurer already answered No to this failure in this load step
        result = false;
    } else if (erro.number() != 0) {
        // The retry question follows the full error text on its own line.
        const QString prompt = textoDoErro(erro) + CR + QStringLiteral("Continua Tentando ?");
        // Yes is the default button, so Enter retries.
        const Msg::Answer a = Msg::box(prompt, Msg::YesNo, Msg::Critical, tituloDoErro(erro), Msg::AnsYes);
        if (a != Msg::AnsYes) {
            result = false;
            // The refusal is handed to Desiste_Da_Leitura. A later LeituraDesistida then returns
            // false at once, without asking again.
            Desiste_Da_Leitura(erro);
        } else if (erro.number() == 3151 && conectorPodeAjudar(erro)
                   && QFile::exists(ProgramFolder::file(QStringLiteral("\\Orv-Connector-532.msi")))) {
            // There is no Windows installer to start here: say which package brings the
            // ODBC connector.
            Msg::box(QStringLiteral("O conector ODBC da base central é instalado pelo pacote odbc-mariadb.") + CR
                         + QStringLiteral("Peça ao responsável pelo computador: apt-get install odbc-mariadb"),
                     Msg::Ok, Msg::Information, Titulo());
            // Even after Yes, a 3151 that a connector may help with, when the installer file is
            // present, ends the step with false after the information box instead of retrying.
            result = false;
        }
    }
    // The pointer is reset after the dialog, whatever the answer was.
    ponteiroNormal();
    return result;
}

bool Trata_Erro(const std::exception_ptr &erro)
{
    try {
        // Rethrows so each catch clause below can choose by the error's dynamic type. An OrvError
        // subclass is caught by reference and keeps its own kind.
        std::rethrow_exception(erro);
    } catch (const OrvError &e) {
        return Trata_Erro(e);
    } catch (const std::exception &e) {
        // A standard exception becomes error 51, and its what() text, in the local encoding, goes
        // in as the description.
        return Trata_Erro(OrvError(51, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        // Any other thrown type becomes a plain error 51.
        return Trata_Erro(OrvError(51));
    }
}

bool Tenta(const std::function<void()> &passo)
{
    // Repeats the step until it succeeds or Trata_Erro answers false.
    for (;;) {
        try {
            passo();
            return true;
        } catch (const GravacaoRecusada &) {
            throw; // the record window tells it: the same save again cannot succeed
        } catch (const std::exception &) {
            if (!Trata_Erro(std::current_exception()))
                return false;
        }
    }
}

Ampulheta::Ampulheta()
{
    // Sets the hourglass only when a widget application exists.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

Ampulheta::~Ampulheta()
{
    // Restores one level, and only if an override is still set. After ponteiroNormal has emptied
    // the stack, it does nothing.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
