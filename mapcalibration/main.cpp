// VolKalib: calibrates a north-up map picture for Volantrix's map.

#include "calibrationwindow.h"
#include "platform/application.h"

int main(int argc, char **argv)
{
    rtl::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kalibrieren von Karten für Volantrix"));
    TForm1 form;
    form.show();
    return app.exec();
}
