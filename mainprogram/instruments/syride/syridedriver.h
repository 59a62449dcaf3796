#pragma once
// The conversation with a Syride Sys'Nav over its HID port, without a
// window.
//
// The driver keeps the chosen device and what it told about itself: its
// kind (by the product id), serial number, firmware, whether its records
// carry a pressure altitude, and its listed flights. Each operation opens
// the device's port, talks and closes it again; one exchange is a 64-byte
// request and one 64-byte reply read within SyrideReadMs. Every written
// and read report goes to the context's messages (the protocol log). A
// failed write or read ends the operation: no value is taken from an
// earlier reply. Memory blocks whose reply is not acknowledged, has a wrong
// checksum or does not come are asked again (SyrideBlockTries in all).
//
//   SyrideDriver syride;
//   syride.selectDevice(entry);                   // of ListHidDevices
//   if (syride.readDeviceInfo(ctx) && syride.readSessions(ctx)) ...syride.flights()...
//   const DeviceResult<QByteArray> srd = syride.download(ctx, syride.flights()[1]);

#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/syride/syrideprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class DeviceConversation;
class DevicePort;

constexpr int SyrideReadMs = 2000;
constexpr int SyrideBlockTries = 3;
constexpr int SyrideDeleteTries = 3;

// The texts of the operations' errors (the program's German; the window
// translates them).
inline constexpr char SyrideOpenFailedText[] = "Das Gerät lässt sich nicht öffnen";
inline constexpr char SyrideWriteFailedText[] = "Senden an das Gerät fehlgeschlagen";
inline constexpr char SyrideNoReplyText[] = "Das Gerät antwortet nicht";
inline constexpr char SyrideBlockRejectedText[] = "Datenübertragung fehlerhaft, keine Datei geschrieben";
inline constexpr char SyrideNotDeletedText[] = "Der Track wurde nicht gelöscht";

// The HID devices present: all of them (their vendor ids go to the log)
// and the Syride ones among them (vendor 0x0483), which the window lists.
struct SyrideDeviceScan {
    QList<HidDeviceEntry> All;
    QList<HidDeviceEntry> Syride;
};
SyrideDeviceScan ScanSyrideDevices();

class SyrideDriver {
public:
    SyrideDriver();
    ~SyrideDriver();
    SyrideDriver(const SyrideDriver &) = delete;
    SyrideDriver &operator=(const SyrideDriver &) = delete;

    // ---- The device and what it told
    // The device the next operations talk to (none: nothing chosen); its
    // kind follows from its product id.
    void selectDevice(const std::optional<HidDeviceEntry> &device);
    const std::optional<HidDeviceEntry> &device() const { return m_device; }
    int kind() const { return m_kind; }
    quint32 serial() const { return m_serial; }
    quint32 firmwareMajor() const { return m_major; }
    quint32 firmwareMinor() const { return m_minor; }
    bool qneRecorded() const { return m_qne; }
    const QList<TSyrideFlight> &flights() const { return m_flights; }
    void clearFlights() { m_flights.clear(); }

    // ---- Operations. Errors: Port (SyrideOpenFailedText + ": " + the
    // reason, or SyrideWriteFailedText), NoAnswer and CableGone
    // (SyrideNoReplyText), Corrupt (SyrideBlockRejectedText), Refused
    // (SyrideNotDeletedText), Cancelled.

    // Serial number (command 0) and firmware (command 9).
    DeviceStatus readDeviceInfo(OperationContext &ctx);
    // The flight count (command 3) and for each flight its selection
    // (command 4) and, Nav models only, its header (command 5); the list
    // items "Session:   0  Flightdate: ...".
    DeviceResult<QStringList> readSessions(OperationContext &ctx);
    // The flight's data (its size from its address, command 6 in blocks of
    // at most 61 bytes); progress: bytes asked for so far of the size.
    DeviceResult<QByteArray> download(OperationContext &ctx, const TSyrideFlight &flight);
    // Deletes a flight (command 8), repeated while not acknowledged
    // (SyrideDeleteTries at most).
    DeviceStatus deleteSession(OperationContext &ctx, quint8 flight);

private:
    // The device's port for one operation, open; Port error when it is not.
    DeviceStatus openPort(OperationContext &ctx);
    void closePort();
    // One exchange; the reply, or the error that ended it. `ackLine` logs
    // "ACK"/"NAK".
    DeviceResult<QByteArray> exchange(OperationContext &ctx, const QByteArray &request, bool ackLine);

    std::optional<HidDeviceEntry> m_device;
    int m_kind = 0;
    quint32 m_serial = 0;
    quint32 m_major = 0;
    quint32 m_minor = 0;
    bool m_qne = false;
    QList<TSyrideFlight> m_flights;

    std::unique_ptr<DevicePort> m_port;
    std::unique_ptr<DeviceConversation> m_conversation;
};
