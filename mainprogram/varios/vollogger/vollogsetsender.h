#pragma once
// Writes a table of (address, byte) entries into the VolLogger's memory,
// one "$PVLG,SET" sentence per quiet period.
//
// The logger takes one byte per sentence and may answer it. The next
// sentence goes out once no answer byte has come for the quiet time (100 ms
// for the settings, 75 ms for the declaration), so a logger that answers
// sets the pace and a silent one still gets every sentence:
//
//   VolLogSetSender sender(port, VolLogSettingsQuietMs);
//   sender.onStatus = [&](const QString &text) { Label11->setText(text); };
//   sender.start(VolLogSettingsTable(values));
//
// The timer runs on the device clock (devicetimer.h); nothing here waits.

#include "mainprogram/instruments/vollogger/vollogprotocol.h"

#include <QObject>
#include <functional>
#include <vector>

class DevicePort;
class DeviceTimer;
class SerialLink;

constexpr int VolLogSettingsQuietMs = 100;
constexpr int VolLogDeclarationQuietMs = 75;

inline constexpr char NoAnswerText[] = "VolLogger antwortet nicht";
inline constexpr char AnswerPrefix[] = "Antwort von VolLogger: ";
inline constexpr char BytesSentPrefix[] = "Bytes übertragen: ";

class VolLogSetSender : public QObject {
    Q_OBJECT
public:
    VolLogSetSender(DevicePort &port, int quietMs, QObject *parent = nullptr);
    ~VolLogSetSender() override;

    // Sends the first entry; the others follow after each quiet period. A
    // start while sending begins again at the first entry.
    void start(std::vector<VolLogSetEntry> entries);
    void stop();
    bool running() const { return m_running; }
    // Entries sent so far (the index of the next one, 1-based, minus 1).
    int sent() const { return m_next; }
    int count() const { return int(m_entries.size()); }
    DeviceTimer *timer() const { return m_timer; }

    // "Bytes übertragen: n" while an answer comes, then "Antwort von
    // VolLogger: ..." or "VolLogger antwortet nicht" after each quiet period.
    std::function<void(const QString &text)> onStatus;
    // After each quiet period, with the entries sent so far.
    std::function<void(int sent)> onQuiet;
    std::function<void()> onFinished;
    // The port refused a sentence (cable pulled): sending has stopped.
    std::function<void(const QString &error)> onFailed;

private:
    void nextByte();
    void received();
    void quiet();

    DevicePort &m_port;
    DeviceTimer *m_timer = nullptr;
    int m_quietMs;
    std::vector<VolLogSetEntry> m_entries;
    int m_next = 0;
    bool m_running = false;
    QByteArray m_answer;
};

// Opens the link of the settings and declaration windows, when closed: the
// port of "VolLog"/"COM Port" (default 1) at 4800 baud without flow control.
// False when it cannot be opened (the link's errorText says why).
bool VolLogOpenSetLink(SerialLink &link);
