#pragma once
// The search for an answering Flytec 40xx: the ports 1 to 8 of the
// catalogue are tried one after the other at 9600 baud with the header
// command; the first that answers with exactly the 513 bytes of a header is
// the instrument's.

#include <QString>

// Searches only when `name` contains "Flytec"; otherwise reports no port.
// Returns the port found (1 .. 8) or 0. When found, shows
// "<name> S/N <serial> gefunden an Com<port>".
int FindFlytecPort(const QString &command, const QString &name);
