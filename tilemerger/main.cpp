// combine: joins SRTM elevation tiles into one grid for Volantrix's relief.

#include "mergewindow.h"
#include "platform/application.h"

int main(int argc, char **argv)
{
    rtl::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("combine"));
    MergeWindow window;
    window.show();
    return app.exec();
}
