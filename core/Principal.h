#pragma once

// The main window and the program's start-up steps and ending.

#include <QMainWindow>
#include <functional>

class Janela;
class QAction;
class QMdiArea;

// The start-up file steps: a leftover updater deleted, the legacy database renamed, the
// default INI written. False (after "Sistema com problemas na base de dados.") when the
// program cannot start.
bool Passos_Iniciais();

// Ends the program at once, without any window's closing step. Tests replace the ending.
void Encerra_Programa();
void Define_Encerramento(std::function<void()> encerra);
bool Encerrando();

// Opens a feature window as a child of the main window, or brings the open one to the
// front. Null when the window is not part of this program or there is no main window.
Janela *Abre_Janela(const QString &nome);

// The main window: an MDI area with the program's menu.
class PrincipalJanela : public QMainWindow {
    Q_OBJECT
public:
    PrincipalJanela();
    ~PrincipalJanela() override;

    // Parameters and caption (the load step after the file steps). False when the parameters
    // could not be read and the user gave up: the program cannot run without them, and
    // ends after saying so.
    bool MDIForm_Load();
    // Login when nobody is logged in, the sector-level items, the day's notices.
    void Ativacao();
    // Shows the login modally; true after a valid login.
    bool Mostra_Login();
    // Places the QR-code window at the lower right, opening it when it is closed.
    void Posiciona_QRCode();

    Janela *Abre(const QString &nome);
    Janela *Janela_Aberta(const QString &nome) const;
    QMdiArea *area() const { return m_area; }
    QAction *item(const QString &nome) const;
    void Atualiza_Usuario();

    void Sobre_Sis_Click();
    void Usu_Click();
    void Saida_Click();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void montaMenu();
    QMdiArea *m_area;
    QAction *m_usu = nullptr;
};

// Registers the windows of the shell itself (parameters, printers, QR code, donation).
void Registra_Janelas_Core();
