#pragma once

// The about box.

#include "Janela.h"

namespace Atualizacao {
class Andamento;
}
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

// The about box: the program's and the published version, the news of this version, the
// maker's two web pages and the update (logic in Atualizacao.h).
class Sobre : public Janela {
    Q_OBJECT
public:
    explicit Sobre(QWidget *parent = nullptr);

    // Left edges of the news list, in twips: in view and beyond the right edge.
    static constexpr int kListaVisivel = 60;
    static constexpr int kListaFora = 7380;

    void Carrega_Novidades();

public slots:
    void CmdVeja_Click();
    void CmdFechar_Click();
    void CmdAcesse_Click();
    void CmdAssista_Click();
    void CmdAtualize_Click();

protected:
    void Form_Load() override;
    // Esc gives a download under way up.
    void keyPressEvent(QKeyEvent *event) override;
    // Closing the box during a download gives it up; the box closes when the update ends.
    void closeEvent(QCloseEvent *event) override;

private:
    void abrePagina(const QString &chave);
    // While a download runs, its progress and the button that gives it up stand in the place
    // of CmdAtualize.
    void mostraAndamento(bool baixando);

    QFrame *Frame1;
    QLabel *Image;
    QLabel *LblVersao;
    QLabel *Label2;
    QPushButton *CmdAcesse;
    QPushButton *CmdAssista;
    QPushButton *CmdVeja;
    QPushButton *CmdAtualize;
    QListWidget *LstSobre;
    QPushButton *CmdFechar;
    QLabel *LblAndamento;
    QPushButton *CmdCancela;
    Atualizacao::Andamento *m_andamento = nullptr; // the download under way, if any
};

// Registers the about box with the main window's menu.
void Registra_Janela_Sobre();
