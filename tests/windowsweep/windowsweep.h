#pragma once
// The windows' fault sweep: how a read-out window takes part.
//
// The drivers' sweep (tests/instruments/sweep.h) judges what an operation
// returns; this one goes one layer up and judges what reaches the pilot's
// disk. Every read-out window that downloads a flight has a row: its
// simulated instrument behind the faulty line (testkit/faultyline.h), the
// window on its in-memory port in virtual time, and what the user does:
// bring the window to the download (identify, list), start the download,
// stop it, save what the window offers, press its erase and answer the
// dialogs (the header dialog through
// testkit::AnswerIgcHeaderDialogNotingWarning, file dialogs and message
// boxes through the scripted prompt).
//
// The sweep (windowsweep_test.cpp) runs each row once undisturbed and then
// with a fault at points of the bytes the instrument sends during the
// download: at a spread of them (cut, one bit flipped, a character swapped,
// silence, other talkers' chatter, the user's stop; a point every few
// hundred bytes of a long download), after a spread of its line ends (the
// cable pulled between two lines; the instrument silent from there on with
// the port still open, as after a wire broken behind the adapter; the last
// character before the line end flipped: the checksum, where the line
// carries one), and at the beginning of a spread of its answers (it falls
// silent, and the user stops while the program waits for the answer); and
// at a spread of the bytes the program sends (its command cut by a pulled
// cable, the user's stop while it sends). What the row does before the
// download (its prelude) goes undisturbed: the fault points start behind
// it. Once the download has ended the fault is over
// (testkit::FaultyLine::heal): what the pilot does then, asking the
// instrument once more where the window leads him to, gets its answers.
// For every run:
// - a file with a G record holds the lines of the undisturbed run's file
//   (but its L records and the program's G record): every B record with
//   all its fields, and an instrument's own G record whole; a G record of
//   the program's checks out;
// - any other file written was announced by the transfer error before the
//   header dialog, carries no G record at all (the instrument's neither),
//   and the window calls it "(unvollständig)"; a file so announced or so
//   called carries no G record;
// - after a run that brought no whole flight, no panel or label reads
//   success ("abgeschlossen", "Checksumme OK", a memo ending "OK"), and the
//   window's erase, where it has one and the window is still open, asks
//   first with "Achtung: Das letzte Auslesen war unvollständig!" (the
//   sweep answers Cancel: the instrument keeps its flights);
// - no operation of the window runs on longer than a wait slice and its
//   slack (device time) after the user's stop;
// - the window's port is closed or idle: nothing running, and closed once
//   the window is.
// The undisturbed run must write the whole flight, signed, whose B records
// carry the simulator's fixes with every field (time, position, validity,
// pressure and GNSS altitude, each extension of the file's I record), all
// from the simulator's own tables, and whose date line (HFDTE) is the UTC
// date of its first fix; its erase asks without the warning. The tables
// hold what the instrument's format can: altitudes below sea level (a
// coastal site under high pressure), south and west positions, a track
// that crosses midnight UTC and each field at its extremes; a row says
// what its format cannot hold (Row::unheld). Where the window lists
// tracks for a choice, a second row picks all but the first, which lies a
// UTC day before the others.
// What a protocol cannot notice is eased per row, with the reason (Row).
//
// A row:
//
//   struct MtkRow : winsweep::Run {
//       explicit MtkRow(winsweep::Bench &bench)
//           : line(bench.faulty(port.line))    // the instrument behind the faults
//           , sim(*line, Image())
//       {
//       }
//       void prepare() override { w.FormShow(); }
//       void download() override { w.bnDownload->click(); }
//       bool stop() override { return Close(w); }       // no stop control: the user closes
//       bool save() override { ... tick, press "IGC Datei speichern" ... }
//       bool erase() override { return Press(w.bnErase, w); }
//       bool erased() const override { return sim.Erases > 0; }
//       std::vector<SimFix> flight() const override { ... from the image's own values ... }
//       ...
//       testkit::MemoryComPort port{43};
//       std::unique_ptr<testkit::InstrumentLine> line;
//       MtkSim sim;
//       TFormMTK w;
//   };
//   const winsweep::Registrar rows({winsweep::Make<MtkRow>("MTK")});
//
// Adding a row sweeps its window.

#include "fakeclock.h"
#include "instrumentline.h"

#include "mainprogram/instruments/fixplausibility.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QPushButton;
class TDeviceWindow;

namespace winsweep {

// A fix as the simulator holds it, in the units of an IGC B record: UTC
// seconds of the day, degrees (north and east positive), the validity
// letter, metres (0 where the instrument gives the file none), the values
// of the B record's extensions by their three-letter code, and its UTC
// date (the first fix's is the file's date).
struct SimFix {
    int Seconds = 0;
    double Lat = 0;
    double Lon = 0;
    char Validity = 'A';
    double PressureAlt = 0;
    double GnssAlt = 0;
    QMap<QString, int> Extensions;
    QDate Date;
};

// The fix's time of day and date from UTC seconds since 1970.
void SetUtc(SimFix &fix, qint64 unixSeconds);

// Which of the instrument's tracks the user ticks where the window lists
// them for a choice: every one, or all but the first (which the rows put
// on an earlier UTC day than the ones picked).
enum class Pick { All, Later };
// The first track (0-based) the user ticks.
inline int FirstPicked(Pick pick) { return pick == Pick::Later ? 1 : 0; }

// What the sweep lends a row for one run.
class Bench {
public:
    virtual ~Bench() = default;
    // The sweep's faulty line over the row's own (the far end of its
    // in-memory port, HID or FTDI device): the simulator goes on this. The
    // row keeps it between the two, so that it goes after the simulator
    // and before the port.
    virtual std::unique_ptr<testkit::InstrumentLine> faulty(testkit::InstrumentLine &inner) = 0;
    // The run's clock and its fresh folder (files the window asks for).
    virtual testkit::FakeDeviceClock &clock() = 0;
    virtual QString folder() const = 0;
};

// One set-up of a window: made for one run and thrown away after it. The
// sweep has cleared the settings, the IGC header and the loaded flight and
// answers the header dialog with `folder()`'s path.
class Run {
public:
    virtual ~Run() = default;
    virtual QDialog &window() = 0;
    // The window shown and brought to where the download starts.
    virtual void prepare() = 0;
    // The user starts the download; returns once the window is idle again.
    virtual void download() = 0;
    // The user's stop while the download runs (the stop control, or the
    // close button where the window has none); true when that closed the
    // window.
    virtual bool stop() = 0;
    // The user saves what the window offers after the download, as the
    // window guides him; false when nothing was offered.
    virtual bool save() = 0;
    // The window's port is closed, or open with no operation running (and
    // closed once the window is); `why` says what is wrong otherwise. The
    // device windows' port by default.
    virtual bool portIdle(bool windowClosed, QString &why);
    // An operation of the window runs. The device windows' by default.
    virtual bool busy();
    // The user presses the window's erase of the instrument's flights: true
    // when the window has one and offers it now.
    virtual bool erase() { return false; }
    // The instrument has erased its flights.
    virtual bool erased() const { return false; }
    // What the instrument holds of the flight the download fetches.
    virtual std::vector<SimFix> flight() const = 0;
    // The file's G record is the instrument's own (not the program's).
    virtual bool instrumentSigned() const { return false; }
};

struct Row {
    QString Window;
    std::function<std::unique_ptr<Run>(Bench &bench)> Make;
    // Eased checks, each with its reason (printed with VTX_SWEEP_VERBOSE).
    // The protocol's text lines (printable characters ended by CR LF) carry
    // no checksum: a changed character in one of them may change a fix, an
    // address, or the line that tells one flight from the next, with nobody
    // the wiser. After a byte of such a line flipped or swapped, a file with
    // a G record may hold other B records, and the window may take the
    // transfer as whole (say that it ended well, erase without the warning).
    QString ValuesUnchecked;
    Row &valuesUnchecked(const char *why)
    {
        ValuesUnchecked = QString::fromUtf8(why);
        return *this;
    }
    // The same, but a changed character changes no more than its line:
    // after it a file with a G record may differ from the undisturbed run's
    // in that line (or in it joined to its neighbour, or split in two), and
    // nowhere else.
    QString LineUnchecked;
    Row &lineUnchecked(const char *why)
    {
        LineUnchecked = QString::fromUtf8(why);
        return *this;
    }
    // The protocol marks no end of the answer: the line falling quiet ends
    // it, so an answer silenced after one of its lines is whole to the
    // window. After silence there a file with a G record may hold the
    // beginning of the undisturbed run's lines. With `afterLinesStarting`
    // only after a line that starts so: the window knows the answer's last
    // lines by their kind, but not how many of them come.
    // With endsWhenQuietUntil, after any line until the first line that
    // starts so has come, then only after such lines: the first of them
    // tells how the answer ends.
    QString EndsWhenQuiet;
    QByteArray QuietAfterLinesStarting;   // empty: after any line
    bool QuietAfterAnyLineUntilTheFirst = false;
    Row &endsWhenQuiet(const char *why, const char *afterLinesStarting = "")
    {
        EndsWhenQuiet = QString::fromUtf8(why);
        QuietAfterLinesStarting = afterLinesStarting;
        return *this;
    }
    Row &endsWhenQuietUntil(const char *why, const char *linesStarting)
    {
        endsWhenQuiet(why, linesStarting);
        QuietAfterAnyLineUntilTheFirst = true;
        return *this;
    }
    // What of the extremes the instrument's format cannot hold, and why
    // (printed with VTX_SWEEP_VERBOSE): the row's tables leave it out.
    QString Unheld;
    Row &unheld(const char *why)
    {
        Unheld = QString::fromUtf8(why);
        return *this;
    }
    // A variant of a row swept in full that differs only after the
    // download, in what the user picks to save: its undisturbed run and
    // the faults that end the transfer early (cut or silence, at the spread
    // and after line ends), inside the tracks left out or inside the ones
    // picked. The other faults meet the same download and the same verdict
    // as in the full row.
    bool Thin = false;
};

template <class R>
Row Make(const char *window)
{
    Row row;
    row.Window = QString::fromLatin1(window);
    row.Make = [](Bench &bench) -> std::unique_ptr<Run> { return std::make_unique<R>(bench); };
    return row;
}

// The row of a window that lists tracks for a choice, the user picking the
// later ones (R is made with Pick::Later); swept thin.
template <class R>
Row MakeLaterPick(const char *window)
{
    Row row;
    row.Window = QString::fromLatin1(window);
    row.Make = [](Bench &bench) -> std::unique_ptr<Run> { return std::make_unique<R>(bench, Pick::Later); };
    row.Thin = true;
    return row;
}

std::vector<Row> &Rows();

struct Registrar {
    Registrar(std::initializer_list<Row> rows);
};

// ---- What rows share

// The close button clicked: the user's stop of a window without a stop
// control. Always true.
bool Close(TDeviceWindow &window);
// The button is there to press.
bool Shown(const QPushButton *button, const QWidget &window);
// The button pressed when it is there to press; whether it was.
bool Press(QPushButton *button, const QWidget &window);
// An extension of the B records, as the file's I record gives it: its
// code and its columns (from 1).
struct BExtension {
    QString Code;
    int First = 0;
    int Last = 0;
};
// The extensions of the I record among `lines`.
QList<BExtension> BExtensions(const QStringList &lines);
// The fix of an IGC B record (with the extensions given), also for an
// instrument that sends IGC text.
SimFix FixOfBRecord(const QString &record, const QList<BExtension> &extensions = {});

// ---- The extremes of the rows' tables

// As far south and west as a B record reaches (89°59.999' S, 179°59.999'
// W), and a hair south and west of 0°/0°, where no whole degree carries
// the sign.
inline constexpr double SouthernmostLat = -(89 + 59.999 / 60);
inline constexpr double WesternmostLon = -(179 + 59.999 / 60);
inline constexpr double HairSouthLat = -0.5 / 60;
inline constexpr double HairWestLon = -0.75 / 60;
// The lowest and the highest altitude the program takes for a fix
// (fixplausibility.h).
inline constexpr double LowestAlt = LowestFixHeightM;
inline constexpr double HighestAlt = HighestFixHeightM;

// Fix `i` of a track in the south-west, for the formats that hold every
// fix's position and altitudes whole: the first three at the extremes (the
// southern- and westernmost position, a hair off 0°/0°, whole degrees;
// each altitude at its lowest, at -1 m and at its highest), then a coastal
// track under high pressure, its altitudes a few metres above and below
// the sea.
struct Edge {
    double Lat, Lon, PressureAlt, GnssAlt;
};
Edge SouthWest(int i);

} // namespace winsweep
