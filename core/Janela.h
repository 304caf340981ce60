#pragma once

// The feature windows: their base and the register that makes them by name.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

// A feature window: a child of the main window that exists at most once. Its load step runs
// once when it is created (carrega()), its closing step when it is closed (close box,
// Fecha_Outros_Forms, the main window's closing).
class Janela : public QWidget {
    Q_OBJECT
public:
    explicit Janela(const QString &nome, QWidget *parent = nullptr);

    // Runs the load step (once).
    void carrega();

    // A long run holds its window busy while the guard lives: the closing waits for the run's
    // end, and the window is free again however the run ends, an error that escapes it
    // included. `fim` runs then too (the run's buttons enabled again). A close asked during
    // the run comes when the guard goes; after an escaped error, from the event loop, once the
    // error was told.
    class Ocupacao {
    public:
        explicit Ocupacao(Janela *janela, std::function<void()> fim = {});
        ~Ocupacao();
        Ocupacao(const Ocupacao &) = delete;
        Ocupacao &operator=(const Ocupacao &) = delete;

    private:
        QPointer<Janela> m_janela;
        std::function<void()> m_fim;
        int m_excecoes;
    };
    bool ocupada() const { return m_ocupacoes > 0; }
    // Closed and about to go (it may still exist until the event loop deletes it).
    bool fechada() const { return m_fechada; }

protected:
    // Closes the window (its frame, in the main window's area) through its closing step.
    void fecha();
    // The window's load step.
    virtual void Form_Load() {}
    // The window's closing step: save prompts and the like; Cancel keeps it open. The
    // closing animation (Recolhe_Form) runs after it unless recolheAoFechar() is false.
    virtual void Form_Unload(bool &cancel) { Q_UNUSED(cancel); }
    virtual bool recolheAoFechar() const { return true; }

    void closeEvent(QCloseEvent *event) override;

private:
    // A run ended: once none is left, the close asked meanwhile comes now, or from the event
    // loop.
    void libera(bool depois);

    bool m_carregada = false;
    int m_ocupacoes = 0; // the runs under way
    bool m_fechando = false;
    bool m_fecharPedido = false;
    bool m_fechada = false;
};

// Feature windows by name, for the main window's menu. A subsystem registers the windows it
// builds; the menu items of windows that are not registered stay disabled.
using FabricaJanela = std::function<Janela *()>;
void Registra_Fabrica(const QString &nome, FabricaJanela fabrica);
bool Tem_Fabrica(const QString &nome);
Janela *Cria_Janela(const QString &nome);
