#pragma once
// One byte channel to an instrument, whatever carries the bytes.
//
// Every transport of the device windows implements this interface: the
// serial link (serialport.h), the FTDI D2XX driver (d2xxport.h), HID reports
// (hidport.h), Garmin USB packets (garmin/garminusbport.h) and, for tests, a
// pair of ports joined in memory (memoryport.h). Protocol code talks to an
// instrument through a DevicePort and the conversation on top of it
// (conversation.h) and never learns which transport it has.
//
//   SerialDevicePort port(link);           // or D2xxDevicePort, HidDevicePort ...
//   if (!port.open()) return report(port.errorText());
//   port.setBaudRate(57600);
//   port.write("$PFMSNP,*3A\r\n");          // all of it, or false
//   if (port.waitForBytes(20, 500))         // bounded; see below
//       reply = port.read();
//
// Reading never blocks: read() and bytesWaiting() give what has arrived.
// Waiting is waitForBytes() (or the conversation's waits, which use it):
// a port whose bytes come by themselves (serial link, memory pair) waits on
// the caller's device clock (clock.h) serving timers and port events but no user
// input; a port whose driver hands bytes over only when asked (D2XX, HID,
// USB) asks it with the time-out as the driver's own bound. Either way the
// wait ends after `timeoutMs`, once the bytes are there, when the port is
// closed or lost, or when `stop` says so.
//
// Signals (from the event loop or from inside a wait, never from inside
// write()):
// - readyRead(): bytes arrived and can be read.
// - lineError(mask): line errors in the bits of lineerrors.h.
// - cableGone(): the instrument went away (cable pulled, adapter unplugged);
//   the port has closed itself; what had arrived can still be read.
// - receiveBufferAlmostFull(): the bytes waiting reached 80 % of the receive
//   buffer size (ports with such a buffer).
// - transmitEmpty(): everything written has left the port.
// - opened(): raised inside open() once the port is open and set up.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class DeviceClock;

// Flow control of a serial line.
enum class DeviceFlowControl { None, XonXoff };

// The longest driver read of a port whose driver reads with a time-out
// (D2XX, HID) between two looks at the event loop.
constexpr int DeviceWaitSliceMs = 100;

class DevicePort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends all the bytes, false when the port is closed or fails (errorText
    // says why). Returns once the bytes are on their way to the instrument,
    // so that a pause or a change of the line that follows comes after them.
    virtual bool write(const QByteArray &bytes) = 0;
    // What waits (at most maxCount bytes, all of it for -1); never blocks.
    virtual QByteArray read(int maxCount = -1) = 0;
    virtual int bytesWaiting() = 0;
    // Discards what waits to be read and what waits to be sent.
    virtual void purge() {}

    // Waits until at least `count` bytes wait; true when they do. Bounded by
    // `timeoutMs` on `clock` (the operation's); ends early when the port
    // closes or `stop` returns true.
    virtual bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {});
    // The same on the application's device clock (a window, a test).
    bool waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop = {});

    // Line state of the transports that have one; a port without the line
    // (or a rate it refuses) gives false and changes nothing.
    virtual bool setBaudRate(int baud);
    virtual bool setDtr(bool on);
    virtual bool setRts(bool on);
    // Kept while closed and applied when the port opens; ignored by ports
    // without such a line or buffer.
    virtual void setFlowControl(DeviceFlowControl flow);
    // What the 80 % signal measures against.
    virtual void setReceiveBufferSize(int bytes);

    // Why the last open or transfer failed; empty when nothing failed.
    QString errorText() const { return m_errorText; }

signals:
    void readyRead();
    void lineError(quint32 mask);
    void cableGone();
    void receiveBufferAlmostFull();
    void transmitEmpty();
    void opened();

protected:
    void setErrorText(const QString &text) { m_errorText = text; }
    // Takes at most maxCount bytes (all for -1) from the front of a port's
    // own receive buffer.
    static QByteArray takeBytes(QByteArray &buffer, int maxCount);
    // The wait of a port whose driver reads with a time-out: `fetch` runs
    // with slices of WaitSliceMs or less that add up to `timeoutMs`, until
    // `satisfied` holds, the port closes or `stop` says so; between two
    // slices the device clock serves pending messages (timers, repaints).
    bool waitInSlices(DeviceClock &clock, int timeoutMs, const std::function<bool()> &satisfied, const std::function<bool()> &stop,
                      const std::function<void(int sliceMs)> &fetch);

private:
    QString m_errorText;
};
