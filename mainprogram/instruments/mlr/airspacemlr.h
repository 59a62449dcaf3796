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
// half a second after each.

#include "mainprogram/geodata/openairreader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DeviceConversation;

constexpr int MlrAirspaceBaud = 4800;
constexpr int MlrAirspacePauseMs = 500;

// The sentences (without checksum) for the checked points, given as indices
// into `Points` in list order; empty when no point is checked.
QStringList MlrAirspaceSentences(const TAirspace &airspace, const QList<int> &checked);

struct MlrAirspaceEvents {
    // Each sentence as sent, with its checksum.
    std::function<void(const QString &line)> Memo;
    // Bytes sent so far.
    std::function<void(int sentBytes)> Sent;
    // Status panels 3 (link state) and 4 (waiting).
    std::function<void(int panel, const QString &text)> Panel;
};

struct MlrAirspaceResult {
    int Sentences = 0;   // sentences written
    QString Error;       // why the upload stopped (the port failed or went away)
};

// The message of an upload that stopped because the port failed or the
// instrument went away.
QString AirspaceLinkLost(DeviceConversation &link);

// Writes the sentences one after the other, each followed by the
// instrument's pause.
MlrAirspaceResult SendMlrAirspace(DeviceConversation &link, const QStringList &sentences,
                                  const MlrAirspaceEvents &events);
