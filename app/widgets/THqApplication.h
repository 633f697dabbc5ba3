#pragma once

#include <QApplication>

// The application object. Its notify() is the default error display: an error that escapes
// an event handler ends that handler and is shown with the application title, and the
// program keeps running.
class THqApplication : public QApplication {
    Q_OBJECT
public:
    THqApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
