#pragma once
// The search for an answering Flytec 40xx: the ports 1 to 8 are tried one
// after the other at 9600 baud with the barograph's header command
// ("A000085"), each through a port of its own number (comdeviceport.h)
// that is closed again before the next; the first that answers with
// exactly the 513 bytes of a header is the instrument's.
//
//   const DeviceResult<FlytecPortSearch> found = FindFlytecPort(ctx, "Flytec Vario");
//   if (found)
//       ShowMessage(FlytecPortFoundText("Flytec Vario", *found));

#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class DevicePort;

struct FlytecPortSearch {
    int Port = 0;            // 1 .. 8
    int SerialNumber = 0;    // from the header that answered
};

// The port of a port number, not yet open; empty: ComDevicePort.
using FlytecPortOpener = std::function<std::unique_ptr<DevicePort>(int number)>;

// A port gets this long for the first bytes of its answer, then this much
// longer for the rest.
constexpr int FlytecSearchFirstMs = 200;
constexpr int FlytecSearchRestMs = 1000;
constexpr int FlytecSearchPorts = 8;

// Searches only when `name` contains "Flytec"; otherwise no port is found.
// Errors: NoAnswer (no port answered with a header; no text: the window
// shows the chooser's error item), Cancelled (the context's cancel ends the
// wait of the port in turn, which is closed).
DeviceResult<FlytecPortSearch> FindFlytecPort(OperationContext &ctx, const QString &name,
                                              const FlytecPortOpener &open = {});
// "<name> S/N <serial> gefunden an Com<port>".
QString FlytecPortFoundText(const QString &name, const FlytecPortSearch &found);
