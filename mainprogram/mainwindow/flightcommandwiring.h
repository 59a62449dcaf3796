#pragma once
// The main window's side of flight-library commands that need what the
// flight library cannot reach itself: the variometers' barogram hand-over,
// the map's sources and marked point, the competition state and the
// selection lists.
//
// Registers "DateiffnenBarogramm1", the four entries of "Zeitverschiebung
// Barogramm" ("wieaufgezeichnet1" is also what the main window runs after a
// variometer window handed a barogram over; the map shows the offset), the
// offset controls "DateTimePicker1", "rbClkVor" and "rbClkNach", the
// comparison tracks "Track1" ... "Track5" and "Track1entfernen" ... into the
// map's slots, the pop-up entries "TrackpunktistAnfang1" and
// "TRackpunktistEnde1" on the map's marked point, and the show routine
// "ShowSettings"; the program reset sets the barogram clock's offset to 0.

#include <QString>

void registerBarogramAndSettingsCommands();

// Runs a variometer window's show routine under the barogram hand-over
// (barohandover.h): true when the window handed a barogram over; when it
// hands none over, the barogram held before stays.
bool ShowBarogramWindow(const QString &routine, const QString &argument = {});
