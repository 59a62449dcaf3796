#pragma once
// The IGC file of a Flymaster download, common to the SD and B1 Nav windows.

#include "mainprogram/instruments/flymaster/flymasterprotocol.h"
#include "mainprogram/devices/igcfromfixes.h"

// The layout of the file: the A record and the device's H lines with the
// pilot confirmed in the header dialog.
IgcFileLayout FlymasterIgcLayout(const FlymasterDeviceInfo &device);

// Writes every fix of the session's list through the header dialog, the
// short file name and the signer, and hands the file to the main window. "V"
// fixes get GNSS altitude 0 in the list first. A download without fixes
// writes nothing (the writer says so).
FlightSaveResult WriteFlymasterIgc(FlymasterSession &session);
