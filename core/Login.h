#pragma once

// The login window.

#include <QDialog>
#include <QTimer>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window: a user name of more than three characters and the program's password.
// It closes only after a valid login; "&Sair" ends the program.
class Login : public QDialog {
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);

    bool validado() const { return m_validado; }
    // What a valid login opens: the about box (when the update is accepted) and the QR code.
    std::function<void()> abreSobre;
    std::function<void()> mostraQRCode;

    void CmdOk_Click();
    void CmdCancel_Click();

    QLineEdit *txtUserName;
    QLineEdit *txtPassword;
    QPushButton *CmdOk;
    QPushButton *CmdCancel;
    QLabel *LblMsg;
    QLabel *LblOrv;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Mensag(const QString &texto);
    void Timer_Timer();
    bool podeFechar();
    void mascara(bool sorrindo);

    QTimer m_timer;
    bool m_validado = false;
    bool m_saindo = false;
    int m_contador = 0;
};

// Whether a text is the program's password (the digest in the settings file).
bool Senha_Valida(const QString &senha);
