#include "fuzzkit.h"

#include <QCoreApplication>
#include <cstdlib>

// One application object for the whole run, as the program has one; some
// readers ask it for paths or settings.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QCoreApplication app(*argc, *argv);
    return 0;
}
