// Message boxes and input boxes: the real dialogs and the scripted service of the tests.
#include "DialogService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QCloseEvent>
#include <QSpacerItem>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::shared_ptr<Msg::Service> g_service;

// A message box that only its buttons answer when it asks Yes or No without a Cancel, as the
// system's own does: Esc does nothing and the window has no close box (a close asked of it
// anyway, Alt+F4 through the window manager, is refused). A box with Cancel answers Cancel
// to Esc; an OK-only box closes with it.
class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void answerOnlyByButtons()
    {
        m_buttonsOnly = true;
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_buttonsOnly && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_buttonsOnly && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool m_buttonsOnly = false;
};

// The width a dialog needs so that the window manager does not cut its title short
// ("Atenção " and a long user name): the title in a bold face, the icon and the title-bar
// buttons.
int titleWidth(const QWidget &dialog, const QString &title)
{
    QFont f = dialog.font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(title) + 160;
}

QString shown(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}
} // namespace

Msg::Service &Msg::service()
{
    if (!g_service)
        g_service = std::make_shared<WidgetService>();
    return *g_service;
}

void Msg::setService(std::shared_ptr<Service> service)
{
    g_service = std::move(service);
}

Msg::Answer Msg::box(const QString &prompt, Buttons buttons, Icon icon, const QString &title, Answer defaultButton)
{
    Request r;
    r.prompt = prompt;
    r.title = title;
    r.buttons = buttons;
    r.icon = icon;
    r.defaultButton = defaultButton;
    if (defaultButton == AnsOk) {
        switch (buttons) {
        case YesNo:
        case YesNoCancel: r.defaultButton = AnsYes; break;
        default: r.defaultButton = AnsOk; break;
        }
    }
    return service().ask(r);
}

QString Msg::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    Request r;
    r.prompt = prompt;
    r.title = title;
    r.isInput = true;
    r.defaultText = defaultText;
    return service().input(r);
}

Msg::Answer Msg::WidgetService::ask(const Request &request)
{
    MessageBox box(QApplication::activeWindow());
    box.setWindowTitle(request.title);
    box.setText(shown(request.prompt));
    switch (request.icon) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    case NoIcon: break;
    }
    QPushButton *ok = nullptr, *cancel = nullptr, *yes = nullptr, *no = nullptr;
    switch (request.buttons) {
    case Ok: ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole); break;
    case OkCancel:
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        break;
    case YesNo:
        yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        break;
    case YesNoCancel:
        yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
        cancel = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        break;
    }
    switch (request.defaultButton) {
    case AnsOk: if (ok) box.setDefaultButton(ok); break;
    case AnsCancel: if (cancel) box.setDefaultButton(cancel); break;
    case AnsYes: if (yes) box.setDefaultButton(yes); break;
    case AnsNo: if (no) box.setDefaultButton(no); break;
    }
    if (cancel)
        box.setEscapeButton(cancel);
    else if (no)
        box.answerOnlyByButtons();
    else if (ok)
        box.setEscapeButton(ok);
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth(box, request.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == yes && yes)
        return AnsYes;
    if (clicked == no && no)
        return AnsNo;
    if (clicked == cancel && cancel)
        return AnsCancel;
    return AnsOk;
}

QString Msg::WidgetService::input(const Request &request)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(shown(request.prompt));
    dialog.setTextValue(request.defaultText);
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // The dialog's layout sets its least width (a minimum width of the dialog itself gives way
    // to it): the room for the whole title goes into the layout, as in the message boxes.
    if (QLayout *layout = dialog.layout())
        layout->addItem(new QSpacerItem(titleWidth(dialog, request.title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}

Msg::Answer Msg::ScriptedService::ask(const Request &request)
{
    asked.append(request);
    if (onAsk)
        onAsk(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    if (request.buttons == YesNo && request.prompt.endsWith(QStringLiteral("Continua Tentando ?"))) {
        if (onUnansweredRetry)
            onUnansweredRetry(request);
        return AnsNo;
    }
    return request.defaultButton;
}

QString Msg::ScriptedService::input(const Request &request)
{
    asked.append(request);
    if (onAsk)
        onAsk(request);
    if (!inputs.isEmpty())
        return inputs.takeFirst();
    return request.defaultText;
}
