/*
 * Lists every instrument-driver operation as a pair of class name and member name in one constant
 * array, and hands the array out as a read-only span. Entries are grouped by maker, in the order
 * of the makers' folders. Each entry is two string literals, so the list needs no construction at
 * run time and lives for the whole program. Code that must treat every operation alike walks the
 * span instead of naming operations itself, so an operation added to a driver needs only one new
 * entry here. The same member name appears under several classes (identify, send, erase), so it is
 * the pair, not the member alone, that names one operation.
 */
#include "mainprogram/instruments/driveroperations.h"

namespace {

// One block per maker, in the order of the makers' folders.
constexpr DriverOperation Operations[] = {
    // aircotec
    {"TopNavDriver", "receive"},
    {"TopNavDriver", "sendWaypointRecords"},
    {"XctWaypointUpload", "send"},
    // digifly
    {"DigiflyDriver", "identify"},
    {"DigiflyDriver", "readLastFlight"},
    {"DigiflyDriver", "readAllFlights"},
    // flymaster
    {"FlymasterDriver", "identify"},
    {"FlymasterDriver", "listFlights"},
    {"FlymasterDriver", "download"},
    {"FlymasterDriver", "askIdentity"},
    {"FlymasterDriver", "identifyWaking"},
    {"FlymasterDriver", "sendWaypoints"},
    {"FlymasterDriver", "readWaypoints"},
    {"FlymasterDriver", "sendAirspace"},
    {"FlymasterSdWaypointUpload", "identify"},
    {"FlymasterSdWaypointUpload", "send"},
    {"FlymasterSdWaypointUpload", "readBack"},
    {"FlymasterB1WaypointUpload", "prepare"},
    {"FlymasterB1WaypointUpload", "identify"},
    {"FlymasterB1WaypointUpload", "send"},
    {"FlymasterB1WaypointUpload", "readBack"},
    {"FlymasterSdAirspaceUpload", "send"},
    // flytec
    {"FlytecDriver", "identify"},
    {"FlytecDriver", "identify6015"},
    {"FlytecDriver", "trackList"},
    {"FlytecDriver", "downloadTrack"},
    {"FlytecDriver", "readList"},
    {"FlytecDriver", "airspaceCounts"},
    {"FlytecDriver", "eraseAirspaces"},
    {"FlytecDriver", "uploadCommandFile"},
    {"FlytecDriver", "sendWaypoints"},
    {"FlytecDriver", "readBackWaypoints"},
    {"FlytecDriver", "eraseWaypointsAndRoutes"},
    {"FlytecDriver", "sendAirspaceSentences"},
    {"FlytecDriver", "identifyBarograph"},
    {"FlytecDriver", "readBarographHeader"},
    {"FlytecDriver", "readBarographMemory"},
    {"FlytecDriver", "receiveMemoDump"},
    {"FindFlytecPort", "search"},
    {"CompeoWaypointUpload", "identify"},
    {"CompeoWaypointUpload", "send"},
    {"CompeoWaypointUpload", "readBack"},
    {"CompeoWaypointUpload", "erase"},
    {"Flytec6015WaypointUpload", "identify"},
    {"Flytec6015WaypointUpload", "send"},
    {"Flytec6015WaypointUpload", "readBack"},
    {"Flytec6015WaypointUpload", "erase"},
    {"PbrAirspaceUpload", "send"},
    {"PbrAirspaceUpload", "list"},
    {"PbrAirspaceUpload", "counts"},
    {"PbrAirspaceUpload", "erase"},
    // garmin
    {"GarminDriver", "identify"},
    {"GarminDriver", "transfer"},
    {"GarminDriver", "send"},
    {"GarminWptUpload", "prepare"},
    {"GarminWptUpload", "send"},
    {"GarminWptUpload", "readBack"},
    {"GarminAirspaceUpload", "readType"},
    {"GarminAirspaceUpload", "send"},
    // mlr
    {"PmlrDriver", "identify"},
    {"PmlrDriver", "readOut"},
    {"PmlrDriver", "sendSentences"},
    {"PmlrDriver", "askIdentification"},
    {"PmlrDriver", "readWaypoints"},
    {"PmlrDriver", "resetAndErase"},
    {"MlrWaypointUpload", "identify"},
    {"MlrWaypointUpload", "send"},
    {"MlrWaypointUpload", "readBack"},
    {"MlrWaypointUpload", "erase"},
    {"MlrAirspaceUpload", "send"},
    // mtk
    {"MtkDriver", "download"},
    {"MtkDriver", "configure"},
    {"MtkDriver", "erase"},
    {"MtkDriver", "restoreOutput"},
    {"MtkDriver", "send"},
    // skytraq
    {"SkytraqDriver", "command"},
    {"SkytraqDriver", "erase"},
    {"SkytraqDriver", "download"},
    {"SkytraqDriver", "search"},
    // syride
    {"SyrideDriver", "readDeviceInfo"},
    {"SyrideDriver", "readSessions"},
    {"SyrideDriver", "download"},
    {"SyrideDriver", "deleteSession"},
    // vollogger
    {"VolLoggerDriver", "switchLogger"},
    {"VolLoggerDriver", "command"},
    {"VolLoggerDriver", "receive"},
    {"VolLoggerDriver", "writeMemory"},
    {"VolLoggerDriver", "wakeUp"},
    // wintec
    {"WintecDriver", "download"},
    {"WintecDriver", "configure"},
    {"WintecDriver", "erase"},
    {"WintecDriver", "send"},
};

} // namespace

// The span takes its size from the array's static extent, so the count follows the entries and is
// never kept by hand. It refers to the constant array itself, which has static storage, so a
// caller may hold the span for as long as the program runs.
std::span<const DriverOperation> DriverOperations()
{
    // The conversion gives a fixed-extent span that turns into the dynamic span the function
    // returns; no entry is copied.
    return Operations;
}
