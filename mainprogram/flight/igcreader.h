#pragma once
// The IGC reader: the records of an IGC flight log into the loaded flight.
//
// A, H and D records and the I record are kept as header lines; B records
// become fixes (capacity thinning in fixthinning.h), C records after the
// declaration header become task points, F records satellite entries, K, E
// and J records are passed over, everything else is kept as other lines.
// A B or C record that does not convert is reported and skipped; any other
// error ends the read with the fixes read so far.

#include "mainprogram/flight/trackreader.h"
#include "platform/codepage.h"

#include <QStringList>

// Lines as the track readers take them: LF, CR LF and a lone CR each end a
// line (carriage returns right before a line feed belong to it). A last line
// without a line end counts; a final line end gives no empty line. The bytes
// are text in the given code page, or UTF-16 when they begin with its
// byte-order mark.
QStringList SplitTrackLines(const QByteArray &bytes, rtl::CodePage codePage = rtl::DefaultCodePage());
// The same lines kept in one text (see linetexts.h).
TextLines SplitTrackText(const QByteArray &bytes, rtl::CodePage codePage = rtl::DefaultCodePage());
// The lines of an IGC file: as above, but a header line (A, H, D record) that
// is valid UTF-8 and holds a byte above 127 reads as UTF-8, as current
// instruments write their H records; it keeps its bytes for saving.
TextLines SplitIgcText(const QByteArray &bytes, rtl::CodePage codePage = rtl::DefaultCodePage());

// The number that ends the file's base name (the name without folder and
// without its 4-character extension), never taking its first character:
// "2011-07-15-XVT-ABC-03.igc" gives 3, "flight.igc" 0.
int FlightNumberFromFileName(const QString &fileName);

// The longest line read as a record. The format allows 76 characters, and
// loggers and programs write somewhat longer H and L lines; a line beyond
// this is no record of any kind and is reported without being looked into.
inline constexpr qsizetype MaxIgcLineLength = 1000;
// "Zeile mit <length> Zeichen ist zu lang für einen IGC-Datensatz (höchstens
// 1000)", the message of such a line.
TrText IgcLineTooLongText(qsizetype length);

// Reads the IGC bytes into `lf` (whose per-read state is already empty) and
// records messages and counts in `result`.
void ReadIgc(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result);
