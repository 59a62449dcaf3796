#pragma once
// Port lists for the port choosers of the device windows.
//
// Every list is built from the port catalogue (portcatalog.h) of the moment,
// opens no port, and comes back as a new list of names "COM" + number,
// ordered by number. A port list is never empty: without any port it offers
// COM1 to COM8.

#include <QString>
#include <QStringList>

// One entry per port: "COMn|friendly text|enumerator", ordered by number.
QStringList ListComPortNames();

// Orders port names by their number (COM2 before COM10), keeping duplicates
// and an empty list as they are.
void SortComPortNames(QStringList &list);
// Orders by number, removes duplicates and fills an empty list with COM1 to
// COM8.
void SortComPorts(QStringList &list);

// All ports.
QStringList ListComPorts();
// Ports whose friendly entry contains the text.
QStringList FindComPorts(const QString &text);
// Ports whose friendly entry contains the first or the second text.
QStringList FindComPortsExcept(const QString &firstText, const QString &secondText);
// Ports whose friendly entry does not contain the text.
QStringList FindComPortsWithout(const QString &text);
