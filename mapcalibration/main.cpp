// VolKalib: calibrates a north-up map picture for Volantrix's map.

#include "calibrationwindow.h"
#include "platform/desktop/application.h"

int main(int argc, char **argv)
{
    rtl::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kalibrieren von Karten für Volantrix"));
    // German until the user switches to English.
    rtl::UseGermanQtTexts(true);
    TForm1 form;
    form.show();
    return app.exec();
}
