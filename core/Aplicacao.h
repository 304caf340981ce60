#pragma once

// The program's application object, the last resort for a failure a handler let escape.

#include <QApplication>

// The program's application object. Every handler deals with its own failures (Tenta, or
// Trata_Erro in its error tail); an OrvError, or another exception, that a handler lets
// escape anyway ends here, in the common error dialog with its OK button alone (no step is
// left to run again), and the program goes on without the rest of that event's handling
// instead of ending.
class Aplicacao : public QApplication {
    Q_OBJECT
public:
    Aplicacao(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
