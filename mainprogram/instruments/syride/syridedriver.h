#pragma once
// The conversation with a Syride Sys'Nav over its HID port, without a
// window.
//
// The driver enumerates the HID devices present (the window lists the
// Syride ones and logs the others' vendor ids), keeps the chosen device and
// what it told about itself: its kind (by the product id), serial number,
// firmware, whether its records carry a pressure altitude, and its listed
// flights. Each operation opens the device's port, talks and closes it
// again; one exchange is a 64-byte request and one 64-byte reply read
// within SyrideReadMs. Every written and read report goes to the context's
// messages (the protocol log). A failed write or read ends the operation:
// no value is taken from an earlier reply, nor from one whose checksum does
// not hold: such a reply is asked again (SyrideBlockTries in all), as is a
// memory block that is not acknowledged or does not come. A deletion is
// asked again only after a reply that says it was not done.
//
//   SyrideDriver syride;
//   syride.scanDevices();                         // the devices present
//   syride.selectDevice(syride.devices()[0].Path);
//   if (syride.readDeviceInfo(ctx) && syride.readSessions(ctx)) ...syride.flights()...
//   const DeviceResult<QByteArray> srd = syride.download(ctx, syride.flights()[1]);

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
struct HidDeviceEntry;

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
inline constexpr char SyrideDeleteUnconfirmedText[] =
    "Das Gerät hat das Löschen nicht bestätigt, die Trackliste wird neu gelesen";
inline constexpr char SyrideReplyCorruptText[] = "Die Antwort des Geräts ist fehlerhaft";

// A HID device present, as the window lists and logs it.
struct SyrideDevice {
    QString Path;
    quint16 VendorId = 0;
    quint16 ProductId = 0;
    QString Name;       // product name, or "Device VID=... PID=...", with its serial (HidDeviceName)
    QString ItemText;   // its entry in the device list (SyrideDeviceItemText)
    bool isSyride() const { return VendorId == SyrideVendorId; }
};

// What changed among the devices present since the last look.
struct SyrideDeviceChange {
    QList<SyrideDevice> Arrived;
    QList<SyrideDevice> Removed;
    // The chosen device was among those that went; it is chosen no more.
    bool ChosenRemoved = false;
    bool changed() const { return !Arrived.isEmpty() || !Removed.isEmpty(); }
};

class SyrideDriver {
public:
    SyrideDriver();
    ~SyrideDriver();
    SyrideDriver(const SyrideDriver &) = delete;
    SyrideDriver &operator=(const SyrideDriver &) = delete;

    // ---- The devices present
    // Enumerates the HID devices now: what arrived and what went since the
    // last look. Also inside an operation's waits: a chosen device that went
    // is chosen no more, but the running operation keeps its port until it
    // ends (CableGone once the port is lost).
    SyrideDeviceChange scanDevices();
    // All HID devices of the last look, in the order the system lists them.
    QList<SyrideDevice> devices() const;

    // ---- The device and what it told
    // The device the next operations talk to: one of the last look by its
    // path (a path not among them chooses none); its kind follows from its
    // product id.
    void selectDevice(const QString &path);
    // A device the system does not list (a test's instrument).
    void selectDevice(const HidDeviceEntry &device);
    void selectNone();
    std::optional<SyrideDevice> device() const;
    // The chosen device is among those of the last look.
    bool devicePresent() const;
    int kind() const { return m_kind; }
    quint32 serial() const { return m_serial; }
    quint32 firmwareMajor() const { return m_major; }
    quint32 firmwareMinor() const { return m_minor; }
    bool qneRecorded() const { return m_qne; }
    const QList<TSyrideFlight> &flights() const { return m_flights; }
    void clearFlights() { m_flights.clear(); }

    // ---- Operations. Errors: Port (SyrideOpenFailedText + ": " + the
    // reason, or SyrideWriteFailedText), NoAnswer and CableGone
    // (SyrideNoReplyText), Corrupt (SyrideReplyCorruptText; a download's
    // SyrideBlockRejectedText), Refused (SyrideNotDeletedText), Cancelled.

    // Serial number (command 0) and firmware (command 9).
    DeviceStatus readDeviceInfo(OperationContext &ctx);
    // The flight count (command 3) and for each flight its selection
    // (command 4) and, Nav models only, its header (command 5); the list
    // items "Session:   0  Flightdate: ...".
    DeviceResult<QStringList> readSessions(OperationContext &ctx);
    // The flight's data (its size from its address, command 6 in blocks of
    // at most 61 bytes); progress: bytes asked for so far of the size.
    DeviceResult<QByteArray> download(OperationContext &ctx, const TSyrideFlight &flight);
    // Deletes a flight (command 8), repeated while the reply says it is not
    // done (SyrideDeleteTries at most; then Refused). A reply that does not
    // come or comes spoiled leaves open whether the flight went: NoAnswer
    // or Corrupt with SyrideDeleteUnconfirmedText, never a blind delete
    // again; the list must be read anew.
    DeviceStatus deleteSession(OperationContext &ctx, quint8 flight);

private:
    // The device's port for one operation, open; Port error when it is not.
    DeviceStatus openPort(OperationContext &ctx);
    void closePort();
    // One exchange; the reply, or the error that ended it. `ackLine` logs
    // "ACK"/"NAK".
    DeviceResult<QByteArray> exchange(OperationContext &ctx, const QByteArray &request, bool ackLine);
    // An exchange whose reply's checksum holds: a reply spoiled on the way
    // is asked again (SyrideBlockTries in all); Corrupt
    // (SyrideReplyCorruptText) when it stays spoiled.
    DeviceResult<QByteArray> checkedExchange(OperationContext &ctx, const QByteArray &request, bool ackLine);

    struct Entries;
    std::unique_ptr<Entries> m_entries;   // the HID entries of the last look and of the chosen device
    int m_kind = 0;
    quint32 m_serial = 0;
    quint32 m_major = 0;
    quint32 m_minor = 0;
    bool m_qne = false;
    QList<TSyrideFlight> m_flights;

    std::unique_ptr<DevicePort> m_port;
    std::unique_ptr<DeviceConversation> m_conversation;
};
