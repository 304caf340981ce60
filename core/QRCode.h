#pragma once

// The donation by PIX: its payload, its QR code and the two windows that show it.

#include "Janela.h"

#include <QImage>

class QLabel;

// The PIX payment payload (BR Code "copia e cola") of a PIX key.
QString Payload_Pix(const QString &chave, const QString &nome, const QString &cidade);
// The QR code of a text, one pixel per module with a quiet zone of four modules.
QImage Imagem_QRCode(const QString &texto);
// The QR code of the author's PIX key (settings file).
QImage QRCode_Doacao();

// The small QR-code window at the lower right of the main window; a click opens Donativo.
class QRCode : public Janela {
    Q_OBJECT
public:
    QRCode();

protected:
    void Form_Load() override;
    bool recolheAoFechar() const override { return false; }
    void mousePressEvent(QMouseEvent *event) override;
};

// The donation window: a greeting by the time of day and the appeal.
class Donativo : public Janela {
    Q_OBJECT
public:
    Donativo();
    QLabel *LblMsg[13];

protected:
    void Form_Load() override;
    bool recolheAoFechar() const override { return false; }
};

// "Bom dia" (0-11 h), "Boa tarde" (12-17 h), "Boa noite" (18-23 h).
QString Saudacao(int hora);
