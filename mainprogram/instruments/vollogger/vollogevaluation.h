#pragma once
// What the VolLogger's answers hold, without a window.
//
// The logger answers a command with CR LF lines: status lines after
// "$PVLG,STA", its tracks as IGC lines after "$PVLG,IGC,n" (all of them one
// after the other, each headed by the logger's A record), and after
// "$PVLG,HEX,n" its data flash as raw 257-byte pages. The read-out window
// collects an answer until the line is quiet and evaluates it here:
//
//   const VolLogStatusResult s = VolLogEvaluateStatus(answer);   // pages, glider ID seen
//   const VolLogTrackResult t = VolLogEvaluateTracks(answer, cut);   // lines, memo lines, where cut
//   file.write(VolLogHexDump(answer));                            // pages as hex text
//
// A line without its CR LF at the end of an answer is not taken: a track
// download that ends so came incomplete (VolLogAnswer::Complete), and the
// track it was cut in is listed and saved as such. A logger that signs its
// tracks ends each of them with its G record: a track of such a download
// that ends otherwise lacks its end too (VolLogTracksEnded).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/datetime.h"

enum class VolLogMode { None, Tracks, Hex };

// What the read-out window keeps: the lines of the last evaluated answer (a
// track download until the next command clears them), the track list made
// from them and the data-flash pages of the last status answer.
struct VolLogState {
    QStringList Lines;                         // VolLogLines, 0-based
    // The download was cut inside a track after this many lines (-1: not
    // inside one); the track that holds the last of them lacks its end.
    int CutAfter = -1;
    std::vector<rtl::TDateTime> TrackStart;    // start of track n at n - 1
    QString ARecord;                           // the first "AXVT" line
    int Pages = 0;                             // data-flash pages in use
    bool Usb = false;                          // the A record names "USB"
    VolLogMode Mode = VolLogMode::None;
};

// ---- Status and command answers

// The page count stands in characters 17 to 24 of the status line.
inline constexpr char DataflashUsedText[] = "DATAFLASH USED";
inline constexpr char GliderIdText[] = "GLIDERID";

struct VolLogStatusResult {
    // The lines taken, in order; with an Error the last one is the line
    // that ended the evaluation (taken, but neither shown nor logged).
    QStringList Lines;
    // From the last "DATAFLASH USED" line.
    std::optional<int> Pages;
    // A line names the glider ID: the logger is there and talks.
    bool GliderId = false;
    // A "DATAFLASH USED" line whose field is no number ends the evaluation
    // with the conversion's message ("'0000X120' is not a valid integer
    // value"); the lines after it are not evaluated.
    QString Error;
};
VolLogStatusResult VolLogEvaluateStatus(const QByteArray &answer);

// ---- Track download

// Every step-th B record is shown: the download's length div 12500, at
// least 1.
constexpr int VolLogShowStepBytes = 12500;
int VolLogShowStep(qint64 answerLength);

struct VolLogTrackResult {
    // All lines; the logger's A record ("AVLG", "AXVL") is the program's
    // ("AXVT ").
    QStringList Lines;
    // What the memo shows: every line but B records, of those only every
    // step-th.
    QStringList MemoLines;
    int Step = 1;
    // Where the answer was cut, when it was: inside a track after this many
    // lines (VolLogState::CutAfter; -1: not inside one) ...
    int CutAfter = -1;
    // ... or as the next track's A record began: the tracks before it came
    // whole, and this many of them (0: not cut there).
    int BrokeOffAfterTrack = 0;
};
// `cut`: the answer stopped at its last byte however its lines end (the
// line went away, other talkers went on). A line begun after the last whole
// one is a cut as well.
VolLogTrackResult VolLogEvaluateTracks(const QByteArray &answer, bool cut = false);
// Nothing in the lines of a track download tells of a missing end: it ends
// with a whole line, and where the logger signs its tracks (a G line in any
// of them) each of them ends with a G line. A logger falling silent right
// after a track's last line cannot be told from the end of the download.
bool VolLogTracksEnded(const QByteArray &answer);

// ---- Memory dump

constexpr int VolLogHexPageBytes = 257;
// Pages cut from the start while at least one byte follows the page.
int VolLogHexPageCount(qint64 answerLength);
// The hex file's text: per page two line breaks, "Speicherseite Nr. n:", the
// first byte on its own line and 16 rows of 16 bytes ("0A FF ..."); then two
// line breaks and the rest of the answer but its last byte as one line.
QByteArray VolLogHexDump(const QByteArray &answer);

// ---- Progress of a download

// Bytes per data-flash page in a track download and in a dump.
constexpr int VolLogTrackBytesPerPage = 623;
constexpr int VolLogHexBytesPerPage = 256;
// Percent of the expected answer (0 when no page count is known), at most 100.
int VolLogProgressPercent(VolLogMode mode, qint64 received, int pages);

// ---- Track list

struct VolLogTrack {
    int FirstLine = 0;          // index of its "AXVT" line
    rtl::TDateTime Start = 0;   // date and time of the first fix; 0 without fix
    rtl::TDateTime End = 0;     // date and time of the last fix
    int FixCount = 0;
    // The download was cut inside it, or it lacks the logger's G record at
    // its end where the logger signs its tracks.
    bool Incomplete = false;
};

struct VolLogTrackList {
    QString ARecord;            // the first line beginning with "AXVT"
    bool Usb = false;
    std::vector<VolLogTrack> Tracks;
    // A date or time that is no number ended the list (the tracks before
    // stay); empty when the list is whole.
    QString Error;
};
// The tracks of the downloaded lines; none when no line begins with "AXVT".
// `cutAfter` (-1: none): the download was cut after that many lines; the
// track that holds the last of them is incomplete, and so is every track
// without its G record at the end where any track carries one.
VolLogTrackList VolLogListTracks(const QStringList &lines, int cutAfter = -1);
// The list entry of track `number` (1-based), translated; an incomplete one
// says so.
QString VolLogTrackEntry(const VolLogTrack &track, int number);
inline constexpr char EmptyTrackText[] = "leerer Track, abspeichern sinnlos";
inline constexpr char IncompleteTrackText[] = "unvollständig";
