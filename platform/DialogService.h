#pragma once

// Message boxes and input boxes.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// Message boxes and input boxes. The program shows real modal dialogs; tests install a
// scripted service that answers from a queue and keeps what was asked.
namespace Msg {

enum Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum Icon { NoIcon, Critical, Question, Exclamation, Information };
enum Answer { AnsOk = 1, AnsCancel = 2, AnsYes = 6, AnsNo = 7 };

struct Request {
    QString prompt; // as the program words it; CR (char 13) breaks lines
    QString title;
    Buttons buttons = Ok;
    Icon icon = NoIcon;
    Answer defaultButton = AnsOk;
    bool isInput = false;
    QString defaultText; // input boxes
};

class Service {
public:
    virtual ~Service() = default;
    virtual Answer ask(const Request &request) = 0;
    // An input box; an empty text when cancelled.
    virtual QString input(const Request &request) = 0;
};

// The service in use (a real one unless a test installed another).
Service &service();
void setService(std::shared_ptr<Service> service);

// A message box. defaultButton AnsOk means "the first button".
Answer box(const QString &prompt, Buttons buttons, Icon icon, const QString &title,
           Answer defaultButton = AnsOk);
QString inputBox(const QString &prompt, const QString &title, const QString &defaultText = QString());

// Real dialogs, parented to the active window.
class WidgetService : public Service {
public:
    Answer ask(const Request &request) override;
    QString input(const Request &request) override;
};

// Answers from a queue (AnsOk, or the default button, when the queue is empty); records
// every request. A retry question ("Continua Tentando ?") left without an answer is answered
// No and told to onUnansweredRetry, so a script that ran out never retries for ever.
class ScriptedService : public Service {
public:
    QList<Answer> answers;
    QStringList inputs;
    QList<Request> asked;
    std::function<void(const Request &)> onAsk; // runs before answering
    std::function<void(const Request &)> onUnansweredRetry;

    Answer ask(const Request &request) override;
    QString input(const Request &request) override;
    // The last request; an empty one when nothing was asked, so that a test comparing it fails
    // instead of reading past the list.
    const Request &last() const
    {
        static const Request nenhum;
        return asked.isEmpty() ? nenhum : asked.last();
    }
};

} // namespace Msg
