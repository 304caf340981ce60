#pragma once

// The receipts window.

#include "Janela.h"
#include "Recibos.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// " Impressão de Recibo Avulso": single payment receipts, numbered, saved, copied to a new
// number dated today and printed over the picture of the blank receipt form.
class Recibo : public Janela {
    Q_OBJECT
public:
    Recibo();

    // The handlers, also driven by the tests.
    void CboRecibo_Click();
    void CmdNovo_Click();
    void CmdGrava_Click();
    void CmdImprime_Click();
    void CmdCopia_Click();
    // Leaving an amount box: the amount is formatted and the total follows; what is no amount
    // of a receipt (a negative number, two commas) is refused there, with the save's message,
    // and the focus goes back to the box. False when refused.
    bool TxtValor_LostFocus(int i);

    // What the boxes show, as a receipt.
    CamposRecibo Campos() const;

protected:
    void Form_Load() override;
    void Form_Unload(bool &cancel) override;
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    // The reads: false when the file could not be read and the user gave up; what the window
    // shows then stays as it was: the list, the number chosen, the receipt in the boxes.
    bool Carrega_Combo_Recibos();
    bool Carrega_Combo_Saidas();
    bool Carrega_Recibos(qint64 numero);
    // The next free number chosen as a new receipt, the boxes emptied; false when it could not
    // be read (the caller puts back what was shown).
    bool Novo_Recibo();
    // The numbers of rs in the list, none chosen.
    void Lista_Recibos(const RecordSet &rs);
    // What the window shows (the list, the number chosen, the boxes and what they stand for),
    // taken before a step that reads, and put back when its read was given up.
    struct Mostrado {
        QVector<std::pair<QString, qint64>> numeros;
        int escolhido = -1;
        qint64 numero = 0;
        CamposRecibo campos;
        int itens[4] = {-1, -1, -1, -1};
        QStringList mostrado;
    };
    Mostrado mostrado() const;
    void volta(const Mostrado &m);
    // Shows receipt numero as rs (a ProcPesqRecibos read) gives it: its stored fields, or the
    // defaults of a new receipt when rs holds no row.
    void Mostra_Lido(qint64 numero, const RecordSet &rs);
    bool Existe_Recibo(qint64 numero) const;
    void Copia_Recibo();
    enum class Gravacao { Salvo, Falhou, Recusado };
    Gravacao salva(CamposRecibo &c, bool imprime = false);
    void Recusa_Alterado(const CamposRecibo &digitados, const ReciboAgora &agora, bool imprime);
    void Calcula_Total();
    void Mostra(const CamposRecibo &c);
    void Mostra_Padroes();

    QComboBox *CboRecibo;
    QLineEdit *TxtCodIgreja;
    QLineEdit *TxtTotal;
    QLineEdit *TxtEu;
    QLineEdit *TxtCpf;
    QLineEdit *TxtCongregacao;
    QComboBox *CboTexto[4];
    QLineEdit *TxtValor[4];
    QLineEdit *TxtDia;
    QLineEdit *TxtMes;
    QLineEdit *TxtAno;
    QLineEdit *TxtCodigo;
    QPushButton *CmdNovo;
    QPushButton *CmdCopia;
    QPushButton *CmdGrava;
    QPushButton *CmdImprime;
    bool m_recusando = false; // a refused amount takes the focus back
    qint64 m_numero = 0;      // the number whose receipt the boxes show (0: none chosen)
    bool m_novo = true;       // the receipt shown is a new one: its number was not stored when shown
    RegistroLido m_lido;      // a stored one: its row as it was read or last saved
    QStringList m_mostrado;   // a stored one: what its boxes would store, as it was read or last saved
    QLabel *LblOrv;
};
