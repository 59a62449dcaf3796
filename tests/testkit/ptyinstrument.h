#pragma once
// A simulated instrument for the device tests.
//
// The instrument sits on the far side of a pseudo-terminal: the program
// opens the slave device (/dev/pts/N) like any serial port, and the
// instrument serves the master side from a thread of its own. It answers
// scripted requests, after a delay if asked, can send corrupted bytes, fall
// silent, or have its cable pulled (the master side is closed, the program
// sees a hang-up). It tells the baud rate the program set on the line.
//
// An instrument with a protocol of its own is a callback that receives bytes
// (or lines) and answers, for example a small state machine:
//
//   testkit::PtyInstrument sim;
//   sim.registerComPort(7, "Prolific USB-Serial Controller");
//   int state = 0;
//   sim.onLine([&state](testkit::PtyInstrument &self, const QByteArray &line) {
//       if (line == "$PFMSNP,*3A") { self.send("$PFMSNP,GPS SD,,12345*00\r\n", 20); state = 1; }
//       else if (state == 1 && line.startsWith("$PFMDNL")) self.send(packet);
//   });
//   link.setPortNumber(7); link.open(); ...
//
// Callbacks run on the instrument's thread; inside them use only the
// instrument's own calls (send, setSilent, pullCable is not allowed there).
// Everything else may be called from the test's thread.
//
// With Transport::SocketPair the instrument serves one end of a socket pair
// instead and programFd() is the other end, for transports that are not a
// tty (the fake D2XX library).

#include "instrumentline.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct termios;

namespace testkit {

class PtyInstrument : public InstrumentLine {
public:
    enum class Transport { Pty, SocketPair };
    using BytesHandler = std::function<void(PtyInstrument &self, const QByteArray &bytes)>;
    using LineHandler = std::function<void(PtyInstrument &self, const QByteArray &line)>;

    explicit PtyInstrument(Transport transport = Transport::Pty);
    ~PtyInstrument() override;
    PtyInstrument(const PtyInstrument &) = delete;
    PtyInstrument &operator=(const PtyInstrument &) = delete;

    // The pseudo-terminal's slave device (Pty), through a link of its own.
    QString devicePath() const;
    // The program's end of the socket pair (SocketPair); closed with the
    // instrument.
    int programFd() const;

    // Puts the device into the port catalogue under this number (through
    // the catalogue's environment variable) for the instrument's life.
    void registerComPort(int number, const QString &friendlyText = QStringLiteral("Simulated instrument"));

    // Every chunk of bytes the program sent.
    void onBytes(BytesHandler handler);
    // Every line the program sent (ended by LF; CR LF removed).
    void onLine(LineHandler handler);
    // A fixed answer: a received line that contains `request` is answered
    // with `reply` after `delayMs`. Rules are checked after the line handler.
    void answer(const QByteArray &request, const QByteArray &reply, int delayMs = 0);

    // Sends bytes to the program after `delayMs` (in order of their time).
    void send(const QByteArray &bytes, int delayMs = 0) override;
    // The handlers of a simulator written for any line (instrumentline.h).
    void setBytesHandler(Handler handler) override;
    void setLineHandler(Handler handler) override;
    // The bytes with byte `index` changed (bits inverted), to test checksums.
    static QByteArray corrupted(QByteArray bytes, int index);
    // A silent instrument still takes the bytes but answers nothing.
    void setSilent(bool silent);
    // The cable is pulled: the instrument's side is closed and the program
    // sees a hang-up. Waits until it is done.
    void pullCable() override;

    // The baud rate set on the line (0 when unknown or no tty).
    int baudRate() const override;
    // The line settings the program made; false when there is no tty.
    bool lineSettings(termios &settings) const;
    // Everything received so far.
    QByteArray received() const;
    // Waits (real time) until `part` has been received and handled; false on
    // time-out.
    bool waitForReceived(const QByteArray &part, int timeoutMs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testkit
