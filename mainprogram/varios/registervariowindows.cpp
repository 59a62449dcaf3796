/*
 * Binds each show-routine name to the function that opens its vario or upload window, using
 * registerShowRoutine. Each registered callable takes a file-name string and returns a bool; the
 * hand-written lambdas here all return false. Most entries wrap a parameterless show function in
 * PlainShowRoutine. The MLR entry captures a PmlrUnitState created once at registration, so that
 * state lasts as long as the registered callable. The two Flytec-style entries pass the file name
 * on.
 */
#include "mainprogram/varios/registervariowindows.h"

#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/flytec/formbarograph.h"
#include "mainprogram/varios/flytec/formbrvario.h"
#include "mainprogram/varios/flytec/formgalileo.h"
#include "mainprogram/varios/mlr/formmlr.h"
#include "mainprogram/varios/mlr/renschler.h"
#include "mainprogram/varios/vollogger/formvollog.h"
#include "mainprogram/varios/upload/formuploadairspace.h"
#include "mainprogram/varios/upload/formwptcomm.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"

#include <memory>

void registerVarioWindows()
{
    // Each unit of this library adds its commands and show routines here.
    // The MLR window keeps its instrument's state from one showing to the next.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowMLR),
                        [state = std::make_shared<PmlrUnitState>()](const QString &) {
                            ::ShowMLR(*state);
                            // The state lives in the shared_ptr captured by the lambda, and each
                            // call hands ShowMLR that same object.
                            return false;
                        });
    registerShowRoutine(QLatin1String(ShowRoutines::ShowRenschler), PlainShowRoutine(&::ShowRenschler));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowTopNav), PlainShowRoutine(&::ShowTopNav));
    // The VolLogger window keeps whether its last read-out came whole.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowVolLogger), ReadOutKeepingShowRoutine(&::ShowVolLogger));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowGalileo), PlainShowRoutine(&::ShowGalileo));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlytec6015), PlainShowRoutine(&::ShowFlytec6015));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBrVario), PlainShowRoutine(&::ShowBrVario));
    // These two routines, unlike the plain ones, forward the file name they receive to their show
    // function.
    registerShowRoutine(QLatin1String(ShowRoutines::ShowFlytecVario), [](const QString &fileName) {
        ::ShowFlytecVario(fileName);
        return false;
    });
    registerShowRoutine(QLatin1String(ShowRoutines::ShowBrOneVario), [](const QString &fileName) {
        ::ShowBrOneVario(fileName);
        return false;
    });
    registerShowRoutine(QLatin1String(ShowRoutines::ShowWPTcomm), PlainShowRoutine(&::ShowWPTcomm));
    registerShowRoutine(QLatin1String(ShowRoutines::ShowUploadAirspace), PlainShowRoutine(&::ShowUploadAirspace));
}
