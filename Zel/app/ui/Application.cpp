#include "app/ui/Application.h"

#include <QApplication>
#include <QMainWindow>

int RunApplication(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle("Zel");
    frame.showMaximized();
    return app.exec();
}
