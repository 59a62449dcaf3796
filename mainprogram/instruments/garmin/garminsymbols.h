#pragma once
// The waypoint symbols of Garmin's published device interface, for the
// symbol chooser of the waypoint transfer window: one item per symbol, in
// the order of the interface's enumeration, written as the enumeration
// reads ("sym_anchor = 0, /* white anchor symbol */").

#include <QString>
#include <QStringList>
#include <optional>

// The chooser's items (251; the marine, land and aviation symbols, without
// the two bounds of the user-customisable range and the five food symbols
// of later interface versions).
QStringList GarminSymbolItems();
// The item the chooser starts with when nothing is stored.
constexpr int GarminSymbolDefaultItem = 24;
// The symbol number of an item: the integer between the first "=" and the
// "," after it, blanks around it ignored; nothing when there is none.
std::optional<int> GarminSymbolOfItem(const QString &item);
