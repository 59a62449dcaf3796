// Volantrix: the main program.

#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/programblock.h"
#include "platform/desktop/application.h"

int main(int argc, char **argv)
{
    rtl::Application app(argc, argv);
    // StartProgram gets the arguments without the program path; a null form ends the run with 0
    // and skips the event loop.
    const std::unique_ptr<TMainForm> form = StartProgram(QCoreApplication::arguments().mid(1));
    if (!form)
        return 0;
    // The form lives in this scope until exec returns.
    return app.exec();
}
