// Volantrix: the main program.

#include "platform/application.h"

#include <QMainWindow>

int main(int argc, char **argv)
{
    rtl::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Volantrix_Comp_"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Volantrix_Comp_" VTX_VERSION_TEXT));
    w.resize(1000, 700);
    w.show();
    return app.exec();
}
