#pragma once
// A simulated VolLogger on an instrument line (instrumentline.h; an
// in-memory port in virtual time), written from the logger's protocol:
// "$PVLG" commands at 4800 baud, each ended by CR LF.
//
// - "$PVLG,ON", "$PVLG,OFF": one line of answer, when it likes.
// - "$PVLG,STA": status lines, among them "DATAFLASH USED: " with the page
//   count in characters 17 to 24 and "GLIDERID: ...".
// - "$PVLG,IGC,n" and "$PVLG,HEX,n": the tracks (or the data flash) at the
//   speed of index n. The logger gives the program its time to switch the
//   line (SpeedWaitMs on the device clock's schedule) and then talks; it is
//   heard only when the line runs at the speed it talks at.
// - "$PVLG,DEL": erases the tracks and says so.
// - "$PVLG,SET,AAAA,b": one byte into the settings memory, recorded; each
//   answered with "SET OK" or not at all.
//
// Its answers are marked (InstrumentLine::sendAnswer), named by the command
// they answer ("$PVLG,STA", "$PVLG,IGC,4", "$PVLG,SET,00CF"); holdings()
// tells what it holds and applied: the tracks, whether it logs, the
// settings memory.
//
//   testkit::MemoryComPort port(7);
//   volloggersim::Logger sim(port.line, options);

#include "instrumentline.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <functional>
#include <memory>
#include <mutex>

namespace volloggersim {

struct Options {
    bool Silent = false;              // answers nothing at all
    bool StaysAt4800 = false;         // ignores the speed of a download: answers at 4800 only
    QByteArray PageField = "00000120";   // characters 17 .. 24 of "DATAFLASH USED"
    QByteArray Tracks;                // the download (empty: TwoTracks())
    QByteArray Hex;                   // the memory dump
    bool AnswerSet = true;            // answers "$PVLG,SET" sentences
    int SetAnswersUntil = -1;         // answers only the first n SET sentences (-1: all)
    int SpeedWaitMs = 300;            // when it talks after a download command (device clock)
    int PauseHalfWayMs = 0;           // > 0: the download stops half-way for this long
    qsizetype PauseAt = -1;           // ... or before this byte of it (-1: half-way)
    int SwitchAnswerMs = 20;          // when it answers "on" and "off"
    bool On = true;                   // logging when the simulation starts
};

// The logger's own IGC text of two tracks, each with its A record ("AVLG"),
// H lines, `fixes` B records and a three-line G record.
QByteArray TwoTracks(int fixes = 20);
// One track of the logger's text: A record, H lines with the date (DDMMYY),
// the B records given (without line ends) and the G record.
QByteArray TrackText(const QByteArray &date, const QList<QByteArray> &bRecords, const QByteArray &pilot = "Hans Mueller");
// Tracks with a given number of lines in all (for the save button).
QByteArray Lines(int count);
QByteArray StatusAnswer(const QByteArray &pageField);
int BaudOfIndex(int index);

class Logger {
public:
    Logger(testkit::InstrumentLine &line, const Options &options);
    ~Logger();
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    // Commands other than SET, in order, without CR LF.
    QList<QByteArray> commands() const;
    // The settings memory as written: address -> byte (and every write).
    QMap<int, quint8> memory() const;
    int setCount() const;
    int erased() const;
    // "tracks" (MD5, or "empty" after an erase), "logger" ("on", "off") and
    // "setting AAAA" (the byte written there, in hex) for each address.
    QMap<QByteArray, QByteArray> holdings() const;

private:
    void bytes(const QByteArray &chunk);
    void command(const QByteArray &line);

    testkit::InstrumentLine &m_line;
    // Owns the timed answers: they go with the simulator.
    std::unique_ptr<QObject> m_timers;
    Options m_options;
    mutable std::mutex m_mutex;
    QByteArray m_buffer;
    QList<QByteArray> m_commands;
    QMap<int, quint8> m_memory;
    int m_sets = 0;
    int m_erased = 0;
};

} // namespace volloggersim
