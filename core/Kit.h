#pragma once

// The window kit: one way to lay out and drive every window.
//
// Forms are laid out in twips (15 to the pixel) on the dark grey panel, with yellow captions
// and black boxes with white text, in Tahoma and Courier New through Fonte(). The kit holds
// the controls every window uses (captions, boxes, options, buttons, frames), the monospace
// sorted list whose lines carry their row's identity with its "#,### Registro(s)" label, the
// 300 ms blink, the progress label of marks with its percentage, the folder and file pickers
// inside a frame, and the record window: fields, checks, a save in one transaction, a sorted
// list, double-click edit that keeps the stored row until the save replaces it, Delete-key
// removal that takes the line away only after the row went, and the closing prompt.

#include "BancoLocal.h"
#include "Janela.h"
#include "PeriodoJanela.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QListWidget>
#include <QObject>
#include <QRect>
#include <QStyle>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QIcon;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QTreeView;

namespace Kit {

// ---- geometry: positions and sizes of the forms are in twips

constexpr int px(int twips) { return twips / 15; }
inline QRect ret(int l, int t, int largura, int altura) { return QRect(px(l), px(t), px(largura), px(altura)); }
inline void geo(QWidget *w, int l, int t, int largura, int altura) { w->setGeometry(ret(l, t, largura, altura)); }

// ---- keyboard

// Enter and Return on a focused push button click it, as Space does, in every window and
// dialog of the program; while a feature window has the focus, Alt with a letter that one of
// its buttons or captions underlines goes to that control, not to the main menu; Ctrl+F4
// closes the active child window through its closing step; and Alt with a character that no
// control and no menu takes types nothing into a box.
// Installed once; every feature window calls it when it is built.
void Teclado_Botoes();
// The main menu bar: a letter that several of its entries underline ("&Bases de Apoio" and
// "So&bre o Sistema") moves between them on each Alt with that letter, whichever window is
// active: a menu opens, a command is highlighted and runs only on Enter (Escape, a click or
// another key takes the highlight off); no shared letter runs a command by itself.
void Letras_Comuns(QMenuBar *barra);

// ---- key filters

// Routes the keys of a text or combo box through the filter of a mode (A, L, M, V, I, H, D).
// `mudou`, when given, runs for every key the box is offered (a window's changed flag), typed,
// pasted or committed by an input method.
void Filtro(QWidget *ctl, const QString &modo, std::function<void()> mudou = {});
// The same with a length cap: while the box's text has fewer than `limite` characters the key
// goes through the filter; from there on every key is dropped, Backspace too.
void Filtro_Limitado(QWidget *ctl, const QString &modo, int limite, std::function<void()> mudou = {});
// The text of a text box or of an editable combo box.
QString Texto_Da_Caixa(const QWidget *ctl);

// ---- palette and fonts

inline const QColor Fundo{0x40, 0x40, 0x40};
inline const QColor Amarelo{0xFF, 0xFF, 0x00};

// The dark grey panel with yellow captions, for a form that sets its own size and font.
void Cores_Painel(QWidget *form);
// A feature window's form: title, fixed size (twips), the dark grey panel and its font.
void Painel(QWidget *form, const QString &titulo, int largura, int altura,
            const QString &fonte = QStringLiteral("Tahoma"), double pontos = 12);
// The colour of a control's text (captions, options, check boxes).
void CorTexto(QWidget *w, const QColor &cor);
// A black box with white (or the given) text; the list of a combo box stays readable.
void CaixaPreta(QWidget *w, const QColor &texto = Qt::white);
// The drop-down list of a combo box in white on black with a visible selection, whatever the
// combo box itself or its window's style sheet paints.
void ListaLegivel(QComboBox *c);

// ---- controls (positions in twips; each gets its object name)

// A yellow caption; it is widened, when its text needs it, so that no box hides it.
QLabel *Rotulo(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura,
               int altura = 330);
// A yellow caption in Tahoma of its own size (the maker's mark, titles), widened when its
// text needs it.
QLabel *Rotulo_Tamanho(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura, int altura,
                       double pontos);
// A caption that keeps its right edge: when its text needs more room (or height) than it has,
// it grows to the left (and down).
void Cresce_A_Esquerda(QLabel *rotulo);
// A caption to the left of its box: when its text needs more room than it has, it grows to
// the left, keeping its right edge clear of the box, so that the box never hides it.
void Antes_De(QLabel *rotulo, const QWidget *caixa);
// A black text box; modo names its key filter (A, L, M, V, I, H, D; empty: none), maximo the
// most characters it takes from the keyboard or a paste (0: no limit; Limita_Digitacao): text
// that the program sets is never cut.
QLineEdit *Caixa(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                 const QString &modo = QString(), int maximo = 0);
// A read-only box that takes no focus (totals, balances).
QLineEdit *CaixaLeitura(QWidget *pai, const QString &nome, int l, int t, int largura, int altura);
// A black combo box; editable ones take typed text (no completer, no insertion).
QComboBox *Combo(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                 bool editavel = false);
// The box of a window's working month, display only (Mostra_Periodo fills it): a combo box whose
// one line shows the month and takes no typing.
QComboBox *Caixa_Mes(QWidget *pai, const QString &nome, int l, int t, int largura, int altura);
// An option. The options of one parent are a group, and the group is one stop of Tab, at its
// chosen option (whatever chose it: a click, an arrow, its access key, the program), unless the
// window's Tab order leaves the options out (Ordem_Tab): then none is a stop. An option's
// access key chooses it, and gives it the focus where its group is a stop of Tab; where it is
// not, the focus stays where it was; the key of the option already chosen only gives it the
// focus (its click step, which may empty what was typed, does not run again). The arrow keys
// step through the group's options in their order (Right and Down to the next, Left and Up to
// the one before, round from the last to the first): the option stepped to takes the focus
// first and is then chosen, so that what its click step does with the focus comes last.
QRadioButton *Opcao(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura,
                    int altura, double pontos = 12);
// Puts the stop of Tab of an option's group on its chosen option again, or takes it off every
// option of a group that the Tab order leaves out (the kit's options do it themselves whenever
// their choice or their focus changes).
void Parada_Das_Opcoes(QRadioButton *opcao);
// Whether an option's group is a stop of Tab.
bool Opcao_Na_Ordem(const QRadioButton *opcao);
// The place of a kit's option in the order options were made (0 for another option).
int Ordem_Da_Opcao(const QRadioButton *opcao);
// The arrow keys' step from an option to the next (passo 1) or the one before (-1) of its group,
// in their order; false when the group has no other option to step to.
bool Passo_Das_Opcoes(QRadioButton *opcao, int passo);
QCheckBox *Marca(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura,
                 int altura, double pontos = 12);
QPushButton *Botao(QWidget *pai, const QString &nome, const QString &texto, int l, int t, int largura,
                   int altura);
QGroupBox *Moldura(QWidget *pai, const QString &nome, const QString &titulo, int l, int t, int largura,
                   int altura);
// One of the style's standard pictures, drawn once per program run.
const QIcon &Figura_Padrao(QStyle::StandardPixmap figura);
// A button that shows a picture (and its caption when given), with its tooltip.
QPushButton *BotaoFigura(QWidget *pai, const QString &nome, const QIcon &figura, const QString &dica, int l, int t,
                         int largura, int altura, const QString &texto = QString());
// The picture of the print buttons: a small printer.
QIcon Figura_Impressora();

// Runs a step every time the control loses the focus (the forms' LostFocus handlers); a
// drop-down list opening and a switch to another program leave the focus where it was.
void AoSair(QWidget *w, std::function<void()> passo);
// Every activation of a feature window (its frame in the main window) puts the focus in
// that control again.
void Foco_Ao_Ativar(QWidget *janela, QWidget *campo);
// The Tab order of a window, given whole: Tab goes round these controls in this order, a
// read-only box among them too (its text can then be selected and copied), and the window
// opens with the focus on the first. Any other control of the window is no stop of Tab (a
// click still gives it the focus). Options given are one stop per group, at the chosen one.
void Ordem_Tab(QWidget *janela, std::initializer_list<QWidget *> ordem);

// "1.234 Registro(s)"; an empty list says " Registro(s)".
QString Texto_Registros(int quantidade);

// ---- text order

// The one order of every sorted list and combo box, and of every printout or page that
// follows a list: Brazilian Portuguese collation, capitals and small letters alike, an
// accented letter beside its plain one ("ÁLVARO" before "BRUNO", "JOÃO" before "JOSÉ");
// blanks, signs and digits come before letters and keep their order among themselves, so
// padded columns and right-aligned numbers order as they read. Texts the collation holds
// equal are ordered by their characters. Negative, zero or positive, as a comes before,
// with or after b.
int Compara_Texto(QStringView a, QStringView b);
inline bool Antes(const QString &a, const QString &b) { return Compara_Texto(a, b) < 0; }
// Sorts in that order, equal texts keeping the order they had.
void Ordena_Textos(QStringList &textos);
// The places of (text, data) items in that order, equal texts keeping their order; the items
// are left where they are.
QVector<int> Ordem_Itens(const QVector<std::pair<QString, QVariant>> &itens);

// A bare list box that selects the line an arrow key, Home, End, Page Up or Page Down reaches,
// and the line under the focus when the key cannot move (as every list of the kit does).
QListWidget *Lista_Teclado(QWidget *pai);

// A monospace list in white on black that keeps its lines in the order they were added (the
// lists whose order carries meaning: a closing's lines, a month's lines to send, the months
// sent).
QListWidget *Lista(QWidget *pai, const QString &nome, int l, int t, int largura, int altura, double pontos = 9.75,
                   const QString &fonte = QStringLiteral("Courier New"));

// ---- the sorted list

// A monospace list kept in text order (Compara_Texto) whose lines carry their row's identity (a code or a
// row id) as item data; edit and removal use that, never a number read back from the text.
class ListaOrdenada : public QListWidget {
    Q_OBJECT
public:
    ListaOrdenada(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                  double pontos = 9.75, const QString &fonte = QStringLiteral("Courier New"));

    // The label that shows "#,### Registro(s)"; it opens with the forms' "0 Registros" and
    // follows every change made through the list from then on.
    QLabel *Contador(const QString &nome, int l, int t, int largura, int altura = 255);
    void ligaContador(QLabel *rotulo);

    // One line with its identity, put in its sorted place.
    QListWidgetItem *adiciona(const QString &linha, const QVariant &id);
    // Replaces the contents: the lines are sorted first and go in with one insertion.
    void carrega(const QVector<std::pair<QString, QVariant>> &linhas);
    // Clears the list (and the count).
    void limpa();
    // Removes the line of an identity (and leaves no line selected); false when there is none.
    bool remove(const QVariant &id);

    QListWidgetItem *itemDoId(const QVariant &id) const;
    static QVariant idDe(const QListWidgetItem *item);
    // The selected line, or null when none is selected.
    QListWidgetItem *selecionado() const;
    QStringList linhas() const;
    QVector<QVariant> ids() const;

    void atualizaContador();

    // Lines with a check box in front (a list of what to print): set before the lines go in.
    void setMarcavel(bool marcavel);
    bool marcavel() const { return m_marcavel; }
    bool marcado(int linha) const;
    void marca(int linha, bool marcado);
    void marcaTodos(bool marcado);

protected:
    void keyPressEvent(QKeyEvent *evento) override;

private:
    void aplicaMarca(QListWidgetItem *item) const;

    QLabel *m_contador = nullptr;
    bool m_marcavel = false;
};

// ---- blinking

// The 300 ms blink of the forms: every tick flips a state and hands it over.
class Pisca : public QObject {
    Q_OBJECT
public:
    Pisca(QObject *pai, std::function<void(bool aceso)> passo, int ms = 300);
    QTimer *timer() const { return m_timer; }
    bool aceso() const { return m_aceso; }
    // Back to the lit state, telling the step.
    void apaga();

private:
    QTimer *m_timer;
    bool m_aceso = false;
    std::function<void(bool)> m_passo;
};

// ---- progress

// The marks of a progress label for a fraction, out of the given width.
int Marcas(double fracao, int largura = 73);
// "nn%" of a fraction, "%" for zero; the half goes away from zero, or to the even neighbour.
QString Percentual(double fracao, bool metadeAoPar = false);

// A label of marks with a label of its percentage.
class Progresso {
public:
    Progresso() = default;
    Progresso(QLabel *barra, QLabel *percentual, int marcas = 73, QChar marca = QLatin1Char('='));
    void mostra(double atual, double total);
    void completo();
    void limpa();
    QLabel *barra() const { return m_barra; }
    QLabel *percentual() const { return m_percentual; }

private:
    QLabel *m_barra = nullptr;
    QLabel *m_percentual = nullptr;
    int m_marcas = 73;
    QChar m_marca = QLatin1Char('=');
};

// ---- folder and file pickers inside a frame

// A folder view inside the frame's rectangle; a text box, when given, follows it.
class SeletorPasta : public QFrame {
    Q_OBJECT
public:
    SeletorPasta(QWidget *pai, const QString &nome, int l, int t, int largura, int altura);
    QString pasta() const;
    void definePasta(const QString &pasta);
    void ligaCaixa(QLineEdit *caixa);
    QTreeView *arvore() const { return m_arvore; }

signals:
    void pastaMudou(const QString &pasta);
    // A folder chosen in the view: every change, and a click on (or Enter in) the folder that
    // is already the chosen one.
    void pastaEscolhida(const QString &pasta);

private:
    QTreeView *m_arvore;
    QFileSystemModel *m_modelo;
    QString m_pasta;
};

// A folder view above a list of the files of the chosen folder that match the filters; the
// file list's caption, when given, stands between the two.
class SeletorArquivo : public QFrame {
    Q_OBJECT
public:
    SeletorArquivo(QWidget *pai, const QString &nome, int l, int t, int largura, int altura,
                   const QStringList &filtros, const QString &rotuloArquivos = QString());
    QString pasta() const;
    void definePasta(const QString &pasta);
    // The chosen file's full path, empty when none is chosen.
    QString arquivo() const;
    void defineFiltros(const QStringList &filtros);
    void atualiza();
    SeletorPasta *pastas() const { return m_pastas; }
    QListWidget *arquivos() const { return m_arquivos; }

signals:
    void arquivoEscolhido(const QString &caminho);

private:
    SeletorPasta *m_pastas;
    QListWidget *m_arquivos;
    QStringList m_filtros;
};

// ---- the record window

// A window of fields saved as rows and listed as lines. The window builds its controls,
// hands its list to setLista() and supplies its checks, writes and reads; the kit drives
// the save, the edit, the removal and the closing prompt.
//
// Every save and every removal keeps one order (Substitui, removeLinha): in one transaction
// that holds the file's write lock, the row in edition, or the row to remove, is deleted as the
// window read it (Lido: its key and the values read); when no such row is left, another window
// or instance changed or removed it, nothing is written and the user is told; only then does the
// save take its next code and write.
class JanelaRegistro : public Janela {
    Q_OBJECT
public:
    explicit JanelaRegistro(const QString &nome, QWidget *parent = nullptr);

    ListaOrdenada *lista() const { return m_lista; }
    // The identity of the row taken into the fields by a double click (invalid: none). Its
    // stored row stays until the edited values are saved; its line is out of the list while
    // the edit is open.
    QVariant emEdicao() const { return m_emEdicao; }

    // The save: the window's checks and write, then the list. False when refused or failed.
    bool salva();
    // Whether the last save that did not complete was refused by what another window or
    // instance stored (the row in edition changed or removed, the row of the thing the fields
    // name stored meanwhile), as against a check, a question answered Não or an error: only
    // such a refusal keeps the window open at its closing.
    bool recusadaPeloGravado() const { return m_recusadaPeloGravado; }
    // The double click: takes the selected line's row into the fields.
    void edita();
    // The Delete key: asks, removes the row, then the line.
    void removeSelecionado();

    // The congregation and month a window lists, read from the parameters when its lines were
    // read: its saves go there too, so a month changed meanwhile in the parameters reaches the
    // window at its next reading of the month, never a row saved out of the list it shows.
    using Periodo = PeriodoJanela;
    const Periodo &periodo() const { return m_periodo; }

protected:
    struct Gravado {
        QString linha; // the list line of the saved row
        QVariant id;   // its identity
    };

    void setLista(ListaOrdenada *lista);

    // Checks the fields (showing the message of the first that fails) and writes the row
    // through Substitui, replacing the row `antigo` (invalid: a new row). Nothing when refused
    // or failed (the window told the user); RegistroAlterado escapes to the kit.
    virtual std::optional<Gravado> Grava(const QVariant &antigo) = 0;
    // Reads the row of an identity into the fields; false when it could not be read (the
    // fields stay as they were).
    virtual bool Le(const QVariant &id) = 0;
    // The stored row of a listed identity as the window read it (or wrote it); invalid when
    // the window knows no such row. By default what registra() noted.
    virtual RegistroLido Lido(const QVariant &id) const;
    // The row of an identity is no longer stored as read (removed, replaced, or found changed
    // elsewhere): the window forgets what it kept of it (what registra() noted is forgotten by
    // the kit).
    virtual void Esquece(const QVariant &id) { Q_UNUSED(id); }
    // Notes the stored row of an identity as read or written (its line listed), and forgets
    // every row noted (a new reading of the list).
    void registra(const QVariant &id, RegistroLido registro);
    void esqueceRegistros();
    // A row of the listed period: its key column and value, CodIg, Ano and Mes of the period,
    // then the other columns read.
    RegistroLido doPeriodo(const QString &tabela, const QString &chave, const QVariant &valor,
                           std::initializer_list<std::pair<QString, QVariant>> outros) const;
    // More work of the transaction that deleted a row as read (a save's replaced row or a
    // removal), before its commit.
    virtual void Ao_Apagar(LocalDatabase &db) { Q_UNUSED(db); }
    // Clears the fields after a save.
    virtual void Limpa_Campos() = 0;
    // Whether the fields hold something not saved (the edit and closing questions).
    virtual bool Dados_Em_Edicao() const = 0;
    // After the list changed: totals, counts, focus.
    virtual void Depois_Da_Mudanca() {}
    // The removal question for a line; empty: no question, no removal.
    virtual QString Pergunta_Remocao(const QListWidgetItem *item) const;
    // Whether a row may go, asked after the removal question; a window that refuses tells
    // the user why.
    virtual bool Pode_Apagar(const QVariant &id) { Q_UNUSED(id); return true; }
    virtual QString Pergunta_Sobrepor() const { return QStringLiteral("Existem dados em edição. Confirma sobrepor?"); }
    // Whether Yes is the default answer of the overwrite question (No otherwise).
    virtual bool Sobrepor_Por_Padrao() const { return false; }
    virtual QString Pergunta_Salvar() const { return QStringLiteral("Existem dados em edição. Deseja Salvar ?"); }
    // A window that holds one row for one thing (a congregation's code, a congregation's month):
    // whether it does; the listed row of the thing the fields name (invalid: none listed); and
    // how a message names that row ("o registro de ...").
    virtual bool Um_Registro_Por_Chave() const { return false; }
    virtual QVariant Registro_Da_Chave() const { return QVariant(); }
    virtual QString Nome_Do_Registro(const QVariant &id) const
    {
        Q_UNUSED(id);
        return QString();
    }
    // The closing: asks to save what is in edition (Yes saves) and closes, whatever stopped the
    // save (a check, a question or the error dialog answered Não: the user was told), except a
    // save refused by what another window or instance stored: the window stays open with what
    // was typed, as the refusal's message says. No closes it without saving.
    void Form_Unload(bool &cancel) override;
    // The save of a close answered Sim (as salva()): whether the window must stay open.
    bool salvaAoFechar();

    // The one write of a save (called by Grava inside Tenta): in one transaction holding the
    // write lock, the row `antigo` (when valid) is deleted as it was read (RegistroAlterado
    // when it no longer is, and nothing is written), then `escreve` takes its code and writes.
    void Substitui(const QVariant &antigo, const std::function<void(LocalDatabase &)> &escreve);

    // Removes the row of an identity and then its line, without a question: Pode_Apagar,
    // the row deleted as read (a failure goes to the error dialog; a row changed or removed
    // elsewhere is said, and its line goes), the line, Depois_Da_Mudanca. False when nothing
    // was removed.
    bool removeLinha(const QVariant &id);

    // Reads the working period from the parameters: what the window lists from now on.
    void lePeriodo();
    // The period a window lists from now on (once its lines of that period, PeriodoJanela::Le(),
    // were read).
    void definePeriodo(const Periodo &periodo) { m_periodo = periodo; }

    // A window of the working month: the month box names the month the list shows, and the
    // month's lines are read when the window opens (abreMes) and again every time the month box
    // is left.
    void setMes(QComboBox *mes);
    // Reads the month's lines when the window opens; a month that could not be read closes the
    // window (false), so that no empty list stands for the month.
    bool abreMes();
    // Reads the month's lines again: the period from the parameters and Le_Mes's lines; once
    // read, the fields and the row in edition are emptied, the lines listed, the month box names
    // the period and Depois_Da_Mudanca runs. A failed read changes nothing (false).
    bool recarregaMes();
    // The lines of the period with their identities; false when the read failed (the error
    // dialog told the user), and then the window's lines and rows as read are left as they were
    // (a window forgets its rows as read, esqueceRegistros, only once its read succeeded).
    virtual bool Le_Mes(QVector<std::pair<QString, QVariant>> &linhas)
    {
        Q_UNUSED(linhas);
        return true;
    }
    // The month box names the window's period.
    void mostraPeriodo();

    // Reads the window's lines again as they are stored now, in the period it lists, keeping
    // the fields and the edit (its line stays out): after a save or a removal refused by what
    // another window or instance stored. False when the read failed or the window has no such
    // reading (the list stays as it was). By default, a window of the month reads Le_Mes.
    virtual bool Relista();
    // Lists these lines in place of the list's, the line of the row under edit kept out.
    void carregaLinhas(QVector<std::pair<QString, QVariant>> linhas);

    // Forgets the row in edition (the fields then save as a new row); its line, still stored,
    // comes back to the list.
    void esqueceEdicao();
    // The row of an identity, just read into the fields, is the one in edition: its line
    // leaves the list (an earlier edit given up is listed again).
    void defineEdicao(const QVariant &id);

    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    ListaOrdenada *m_lista = nullptr;
    QComboBox *m_mes = nullptr;
    QVariant m_emEdicao;
    QString m_linhaEmEdicao; // its line, out of the list while the edit is open
    RegistroLido m_lidoEmEdicao; // its row as read when the edit began
    Periodo m_periodo;
    // The listed row that such a refusal said the next Gravar asks to replace (one row a thing).
    QVariant m_substituivel;
    bool m_recusadaPeloGravado = false;
    bool m_aoFechar = false; // the save runs for the closing, which goes on unless it stays open
    QHash<QString, RegistroLido> m_lidos; // by the identity's text
    void esquece(const QVariant &id);
    // No row in edition any more (its line and its row as read forgotten with it).
    void semEdicao();
    // The fields stand for something else now: what a refusal left in them is gone.
    void semRecusa();
    // A save refused by what is stored: the user is told what the next Gravar does.
    void recusada(const QString &motivo, bool relida, bool novoRegistro);
    // A row taken by the replacing question whose save did not complete: it goes back to the
    // list as stored, no edit holds it, and the next Gravar asks again.
    void devolveSubstituido(const QVariant &id);
};

} // namespace Kit
