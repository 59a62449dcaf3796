#pragma once
// Every operation of every instrument driver, in one list.
//
// An operation is a call that talks to an instrument under an
// OperationContext (operation.h): identify, list, download, erase,
// configure, every upload and read-back. The list names them by class and
// member, as the code does; whatever must hold for all of them reads it, so
// that an operation added to a driver is added here and nowhere else. The
// drivers' fault sweep (tests/instruments) runs each of them against its
// simulated instrument with the answer cut, changed, silenced or drowned in
// unrelated sentences, and fails for an operation it cannot run.

#include <span>

struct DriverOperation {
    const char *Driver;      // the class ("MtkDriver", "CompeoWaypointUpload")
    const char *Operation;   // the member ("download")
};

std::span<const DriverOperation> DriverOperations();
