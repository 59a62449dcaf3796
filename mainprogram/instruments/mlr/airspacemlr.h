#pragma once
// An airspace boundary for an MLR instrument: a closed chain of "$GPWPL"
// waypoint sentences at 4800 baud that the pilot takes into the
// instrument's map ("KARTE EINGEBEN").
//
//   "$GPWPL,4730.000,N,01115.000,E,------FC"   the first checked point
//   "$GPWPL,4731.000,N,01116.000,E,------FA"   every further checked point
//   "$GPWPL,4730.000,N,01115.000,E,------FA"   the first point again
//
// Each sentence goes out with its checksum and CR LF; the instrument needs
// half a second after each (MlrAirspaceUpload, pmlrupload.h).

#include "mainprogram/geodata/openairreader.h"

#include <QList>
#include <QString>
#include <QStringList>

class DeviceConversation;

constexpr int MlrAirspaceBaud = 4800;

// The sentences (without checksum) for the checked points, given as indices
// into `Points` in list order; empty when no point is checked.
QStringList MlrAirspaceSentences(const TAirspace &airspace, const QList<int> &checked);

// The message of an upload that stopped because the port failed or the
// instrument went away.
QString AirspaceLinkLost(DeviceConversation &link);
