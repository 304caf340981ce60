// The donation by PIX: the payment payload, its QR code, the small QR-code window and the
// donation window it opens.
#include "QRCode.h"
#include "Kit.h"

#include "Clock.h"
#include "Funcoes.h"
#include "Principal.h"
#include "Settings.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <qrencode.h>

namespace {


// A BR Code field is its id, then the value's length as two digits, then the value. The length
// counts UTF-8 bytes, so campo("58", "BR") gives "5802BR" and "São" counts 4.
QString campo(const QString &id, const QString &valor)
{
    return id + QStringLiteral("%1").arg(valor.toUtf8().size(), 2, 10, QLatin1Char('0')) + valor;
}

// CRC-16 with polynomial 0x1021, start value 0xFFFF, most significant bit first and no final XOR.
quint16 crc16(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QLabel *imagemQR(QWidget *pai, int tamanho)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QStringLiteral("Image1"));
    // Nearest-pixel scaling keeps the modules' edges hard, where a smoothed scale would blur them.
    l->setPixmap(QPixmap::fromImage(QRCode_Doacao().scaled(tamanho, tamanho, Qt::KeepAspectRatio, Qt::FastTransformation)));
    l->setScaledContents(false);
    return l;
}

} // namespace

QString Payload_Pix(const QString &chave, const QString &nome, const QString &cidade)
{
    QString p = campo(QStringLiteral("00"), QStringLiteral("01"));
    // Nested fields: the account field's length counts both inner fields whole, their ids and
    // length digits included.
    p += campo(QStringLiteral("26"), campo(QStringLiteral("00"), QStringLiteral("BR.GOV.BCB.PIX")) + campo(QStringLiteral("01"), chave));
    p += campo(QStringLiteral("52"), QStringLiteral("0000"));
    p += campo(QStringLiteral("53"), QStringLiteral("986"));
    p += campo(QStringLiteral("58"), QStringLiteral("BR"));
    // Name and city are cut in characters, not bytes, before campo counts their bytes.
    p += campo(QStringLiteral("59"), nome.left(25));
    p += campo(QStringLiteral("60"), cidade.left(15));
    p += campo(QStringLiteral("62"), campo(QStringLiteral("05"), QStringLiteral("***")));
    // The checksum field's id 63 and length 04 go in first, because the CRC covers them too.
    p += QStringLiteral("6304");
    // Four uppercase hex digits, zero-padded: a CRC of 0x0A3F ends the payload with "0A3F".
    return p + QStringLiteral("%1").arg(crc16(p.toUtf8()), 4, 16, QLatin1Char('0')).toUpper();
}

QImage Imagem_QRCode(const QString &texto)
{
    const QByteArray bytes = texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, at error-correction level M.
    // A failed encoding gives a null image.
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return QImage();
    const int margem = 4;
    // Four quiet modules on each side: a 25-module symbol makes a 33 by 33 image.
    const int lado = code->width + 2 * margem;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                img.setPixel(x + margem, y + margem, qRgb(0, 0, 0));
    QRcode_free(code);
    return img;
}

QImage QRCode_Doacao()
{
    return Imagem_QRCode(Payload_Pix(Settings::text(QStringLiteral("donation/pix_key")), QStringLiteral("ORVALEN ZUVURURU"),
                                     QStringLiteral("SAO PAULO")));
}

QString Saudacao(int hora)
{
    if (hora < 12)
        return QStringLiteral("Bom dia");
    if (hora < 18)
        return QStringLiteral("Boa tarde");
    return QStringLiteral("Boa noite");
}

QRCode::QRCode() : Janela(QStringLiteral("QRCode"))
{
    setFixedSize(Kit::px(2400), Kit::px(2385));
    setStyleSheet(QStringLiteral("background: white;"));
    auto *img = imagemQR(this, Kit::px(2220));
    Kit::geo(img, 90, 90, 2220, 2220);
    img->setToolTip(QStringLiteral("Ajude o Lumedra melhorar"));
    // Clicks pass through the image to the window, whose mousePressEvent opens Donativo.
    img->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
}

void QRCode::Form_Load()
{
    // Same spot as Posiciona_QRCode: the frame moves, not the widget, Kit::px(3100) in from the
    // main window's right and Kit::px(3700) up from its bottom.
    if (QWidget *p = Principal(); p && parentWidget())
        parentWidget()->move(p->width() - Kit::px(3100), p->height() - Kit::px(3700));
}

void QRCode::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Abre_Janela(QStringLiteral("Donativo"));
}

Donativo::Donativo() : Janela(QStringLiteral("Donativo"))
{
    setWindowTitle(QStringLiteral("Ajude o Lumedra melhorar"));
    static const char *const apelo[12] = {
        "O Lumedra® foi criado em 2014 e vem sendo melhorado para servir à sua comunidade religiosa,",
        "seja ela uma regional, um setor ou uma congregação.",
        "Tudo é feito gratuitamente, com recursos próprios do autor, que ajuda com prazer quem tem",
        "dúvidas ou precisa de suporte, embora alguns retribuam mal esse cuidado.",
        "Se o programa é bom e ajuda, apoie o autor a fazer versões mais refinadas, que sigam as",
        "normas da sua comunidade, com uma doação de qualquer valor como incentivo a novas versões",
        "e a um suporte técnico melhor:",
        "no aplicativo do seu banco, aponte a câmera do celular para o QR Code abaixo e informe o valor,",
        "ou faça um PIX para a chave PIX do autor.",
        "Muito obrigado!",
        "Continuo à disposição de todos.",
        "Orvalen Zuvururu",
    };
    const int largura = Kit::px(12600);
    QFont f(QStringLiteral("Tahoma"), 12);
    for (int i = 0; i < 13; ++i) {
        // Label 0 stays empty until Form_Load writes the greeting; labels 1 to 12 take apelo[0] to
        // apelo[11].
        LblMsg[i] = new QLabel(i == 0 ? QString() : QString::fromUtf8(apelo[i - 1]), this);
        LblMsg[i]->setObjectName(QStringLiteral("LblMsg_%1").arg(i));
        LblMsg[i]->setFont(f);
        LblMsg[i]->setStyleSheet(QStringLiteral("color: #000080;"));
        // Rows are 330 apart starting at 120, so label 12 starts at 120 + 3960 = 4080.
        Kit::geo(LblMsg[i], 240, 120 + 330 * i, 12600 - 480, 330);
    }
    auto *img = imagemQR(this, Kit::px(2400));
    // The image sits below the thirteenth row, at y = 120 + 4290 + 120 = 4530, centred across the
    // window's width.
    img->setGeometry((largura - Kit::px(2400)) / 2, Kit::px(120 + 330 * 13 + 120), Kit::px(2400), Kit::px(2400));
    // Height is 4530, plus 2400 of image, plus 240 of margin, giving 7170 before Kit::px.
    setFixedSize(largura, Kit::px(120 + 330 * 13 + 120 + 2400 + 240));
}

void Donativo::Form_Load()
{
    if (QWidget *p = Principal())
        Centraliza_Form(this, p, QString());
    // The hour comes from Clock, so at 14:30 the greeting says "Boa tarde".
    LblMsg[0]->setText(QStringLiteral("Olá  ") + Usuario + QStringLiteral(" !  ") + Saudacao(Clock::now().time().hour())
                       + QStringLiteral(" na paz do Senhor !  Tudo bem ?  "));
}
