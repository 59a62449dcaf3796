#pragma once
// The main window's side of the flight library's barogram commands and
// settings dialog: they need the variometers' barogram hand-over and the
// selection lists, which the flight library cannot reach itself.
//
// Registers "DateiffnenBarogramm1", the four entries of "Zeitverschiebung
// Barogramm" ("wieaufgezeichnet1" is also what the main window runs after a
// variometer window handed a barogram over), the offset controls
// "DateTimePicker1", "rbClkVor" and "rbClkNach", and the show routine
// "ShowSettings"; the program reset sets the barogram clock's offset to 0.

void registerBarogramAndSettingsCommands();
