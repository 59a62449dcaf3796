#pragma once
// The conversation with a Garmin GPS, over its serial link or over Garmin
// USB: one driver over two ports.
//
// Serial (the window's port, 9600 baud): frames with DLE stuffing and a
// checksum (garminlink.h). Every good record of the GPS is answered with an
// ACK, a record with a wrong checksum with a NAK (the GPS sends it again;
// a packet it sends again that was handed on already is not handed on
// twice);
// more than GarminMaxChecksumErrors of them in one operation, or
// GarminGiveUpBytes without a frame, end the operation. A transfer that
// falls silent for GarminLinkTimeoutMs asks for the last record again (a NAK
// of it) up to GarminLinkRepeats times. Packets the program sends wait
// GarminAckWaitMs for their ACK; a NAK writes them again.
//
// USB (a GarminUsbPort over the Garmin interface, made on first use and
// owned here): a session is started, commands and packets go out on the
// bulk pipe, every read waits at most GarminUsbTimeoutMs. A protocol-layer
// packet is handed on as a record of id 0 without data.
//
// Each operation takes an OperationContext: cancel() ends it at its next
// wait, within one wait slice. The records of the GPS go to the handler the
// operation is given, as they come (ACKs and NAKs of the GPS among them, so
// that a window can show them); the operation returns what it found or a
// DeviceError whose text is one of the texts below (the program's German;
// the window translates) or the port's own reason. The read-out hands its
// operations decodingInput(): the records are decoded into decoding()
// (garmindecoding.h), which keeps what they tell between operations.
//
//   GarminDriver gps(*Port, GarminLineUse::ReadOut);   // the window's serial port
//   gps.setUsb(CheckBoxUSB->isChecked());
//   const auto id = gps.identify(ctx, [&](const GarminRecord &r) { decode(r); });
//   const auto end = gps.transfer(ctx, GarminCommandTransferTracks, [&](const GarminRecord &r) { decode(r); });
//   GarminSendReport report;
//   const DeviceStatus sent = gps.send(ctx, {GarminWaypointUpload(list, type, symbol).Packets}, report);

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/garmin/garmindecoding.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/garmin/garminwaypoints.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class DevicePort;
class GarminUsbPort;

// The texts of the driver's errors.
inline constexpr char GarminNoUsbText[] = "Kein GPS auf USB gefunden";
inline constexpr char GarminTimeoutText[] = "Datenübertragung Timeout";
// The GPS said nothing at all: the window shows "GPS " + this + "!".
inline constexpr char GarminSilentText[] = "antwortet nicht";
inline constexpr char GarminInterfaceText[] = "Ist das Interface des GPS richtig eingestellt?";
inline constexpr char GarminTooManyErrorsText[] = "Zu viele Fehler, Routine wird abgebrochen";
inline constexpr char GarminRefusedText[] = "Das GPS hat ein Paket mehrmals abgelehnt (NAK)";

inline constexpr int GarminSerialBaud = 9600;
// Checksum errors of one operation after which the driver gives up.
inline constexpr int GarminMaxChecksumErrors = 100;
// Requests for the last record of a silent transfer before it gives up.
inline constexpr int GarminLinkRepeats = 3;
// After the abort command the GPS gets this long before the product request.
inline constexpr int GarminAbortPauseMs = 300;

// One record of the GPS: its packet id (USB: all 16 bits) and data.
struct GarminRecord {
    quint16 Id = 0;
    QByteArray Data;
    // False for a packet of the USB protocol layer, handed on as id 0
    // without data.
    bool Application = true;
};
using GarminRecordHandler = std::function<void(const GarminRecord &record)>;

// What the read-out's record decoder (garminrecords.h) takes: the
// application records, with a USB packet's id and size by their low bytes
// as on the serial link; the GPS's ACKs and NAKs of the serial link, apart.
struct GarminDecoderInput {
    std::function<void(quint8 id, const QByteArray &data)> Record;
    // An ACK (or NAK) of the GPS for the record of id `forId`.
    std::function<void(bool ack, quint8 forId)> Answer;
};

// What the GPS says about itself.
struct GarminIdentity {
    bool ProductSeen = false;
    quint16 ProductId = 0;
    quint16 SoftwareVersion = 0;
    QString Description;        // up to its NUL
    QByteArray ProductData;     // the whole product data record
    bool ProtocolsSeen = false;
    QByteArray ProtocolArray;   // the protocol capability array
};

// The serial traffic, for a window's receive and transmit views. Each may
// be left empty.
struct GarminLinkTaps {
    std::function<void(const QByteArray &bytes)> Received;   // as they came from the port
    std::function<void(const QByteArray &frame, bool written)> Sent;
    std::function<void(int errors)> ChecksumError;            // errors so far in the operation
    std::function<void(qsizetype bytes)> Buffered;            // bytes received and not yet taken as frames
};

// What a packet the GPS still refuses after its resends does to a send.
enum class GarminRefusal {
    Skip,   // counted as unacknowledged; the send goes on with the next
    Stop,   // the send ends with GarminRefusedText
};

// What a send sends and how.
struct GarminSend {
    QList<GarminOutPacket> Packets;
    GarminRefusal Refusal = GarminRefusal::Skip;
    // The GPS's records meanwhile (its ACKs and NAKs).
    GarminRecordHandler OnRecord;
    // Runs with a packet's index (0-based) before it first goes out.
    std::function<void(int index)> BeforePacket;
};

// How far a send came; kept up to date also when it fails.
struct GarminSendReport {
    int Sent = 0;             // packets through (acknowledged, given up or, over USB, written)
    int Acks = 0;             // serial: packets the GPS acknowledged
    int Unacknowledged = 0;   // serial: packets left without an ACK
};

// What the driver serves: the read-out raises DTR and RTS on the serial
// line, the uploads do not.
enum class GarminLineUse { Upload, ReadOut };

class GarminDriver {
public:
    using UsbDeviceMaker = std::function<std::unique_ptr<GarminUsbDevice>()>;

    // `serial`: the port of the serial link (the window's); the USB device
    // is made by `makeUsbDevice` when USB is first used.
    explicit GarminDriver(DevicePort &serial, GarminLineUse use = GarminLineUse::Upload,
                          UsbDeviceMaker makeUsbDevice = MakeLibusbGarminDevice);
    ~GarminDriver();
    GarminDriver(const GarminDriver &) = delete;
    GarminDriver &operator=(const GarminDriver &) = delete;

    // The link: serial, or Garmin USB. Either way what the read-out learnt
    // of the GPS's protocols is forgotten.
    void setUsb(bool on);
    bool usb() const { return m_usb; }
    GarminLinkTaps &taps() { return m_taps; }
    // The Garmin USB link (made on first use; a registered one of
    // garminUsbCatalogState() when there is one).
    DevicePort &usbPort();

    // Serial bytes that a window's receive event took from the port: the
    // running operation takes them as if it had read them itself; without
    // a running operation they are dropped.
    void feed(const QByteArray &bytes);

    // Product data and protocol array. `abortFirst` (serial): the abort
    // command and a pause of GarminAbortPauseMs go before the request. USB
    // opens the device and starts a session first (GarminNoUsbText when
    // there is none or it does not start a session). Serial: NoAnswer with
    // GarminSilentText when the GPS says nothing within GarminLinkTimeoutMs;
    // a GPS that sends its product data but no protocol array is still
    // identified (ProtocolsSeen false).
    DeviceResult<GarminIdentity> identify(OperationContext &ctx, const GarminRecordHandler &onRecord = {},
                                          bool abortFirst = false);
    // A transfer command (GarminCommand...): its records until the one with
    // id `lastId` (transfer complete; the date and time record for the time
    // command), which is returned. NoAnswer: GarminTimeoutText when the GPS
    // fell silent (serial: GarminSilentText when it said nothing at all);
    // CableGone;
    // Corrupt (GarminInterfaceText, GarminTooManyErrorsText); Cancelled.
    DeviceResult<GarminRecord> transfer(OperationContext &ctx, quint8 command, const GarminRecordHandler &onRecord,
                                        quint16 lastId = GarminIdTransferComplete);
    // Packets in order. Serial: each waits for its ACK (GarminAckWaitMs); a
    // NAK writes it again, at most GarminMaxResends times, then the refusal
    // rule decides; a packet without answer is counted and the send goes
    // on. USB: a packet is through when the device took it and is still
    // there. The context hears the packets done. Errors: Port or CableGone
    // when the line went away, Refused (GarminRefusedText), Cancelled.
    DeviceStatus send(OperationContext &ctx, const GarminSend &what, GarminSendReport &report);
    // The abort command: the GPS stops a transfer. Nothing is waited for;
    // false when the line is closed or went away in the write.
    bool abort();

    // The records of an operation as the read-out's decoder takes them:
    // packets of the USB protocol layer are left out, ACKs and NAKs of the
    // serial link go to `Answer`, the rest to `Record`.
    GarminRecordHandler decoderInput(GarminDecoderInput input) const;
    // The read-out's handler for identify() and transfer(): the records
    // decoded into decoding(), ACKs and NAKs of the serial link to the
    // view's Answer; at the transfer's end (its transfer-complete record)
    // what it kept is decoded. What an earlier transfer kept and never
    // finished goes first.
    GarminRecordHandler decodingInput(GarminDecodingView view);
    GarminDecoding &decoding() { return m_decoding; }
    const GarminDecoding &decoding() const { return m_decoding; }

private:
    enum class Wait { Came, Quiet, Closed, Cancelled, Failed };
    struct Operation;
    class Scope;

    DevicePort &link();
    DeviceConversation &usbTalk();
    void applyLine();
    // The serial port opened at 9600 baud, or the USB device with a session
    // (`session`: a new one even when the device is open).
    DeviceStatus openLink(bool session);
    DeviceStatus startUsbSession();
    bool writePacket(quint8 id, const QByteArray &data);
    // The line went away or refused a write.
    DeviceError lostError();
    bool readUsbPacket(int timeoutMs, TPacket &packet);
    bool readUsb(int timeoutMs, GarminRecord &record);
    DeviceError usbFailure();
    Wait waitSerial(int timeoutMs, const std::function<bool()> &done);
    DeviceError serialFailure(Wait wait);
    void takeSerial(const QByteArray &bytes);
    void takeFrame(const QByteArray &record);
    // A NAK of the record with id `id`: the GPS sends its packet again.
    void nakRecord(quint8 id);

    DevicePort &m_serial;
    UsbDeviceMaker m_makeUsbDevice;
    std::unique_ptr<GarminUsbDevice> m_usbDevice;
    std::unique_ptr<GarminUsbPort> m_usbPort;   // the machine's
    DevicePort *m_usbLink = nullptr;            // what the driver talks to
    DeviceConversation m_serialTalk;
    std::unique_ptr<DeviceConversation> m_usbTalk;
    bool m_usb = false;
    bool m_handshake = false;
    GarminLinkTaps m_taps;
    Operation *m_op = nullptr;     // the running operation
    GarminSerialReceiver m_rx;     // serial bytes not yet taken as records
    quint8 m_lastRecordId = 0;     // what a silent transfer asks for again
    GarminDecoding m_decoding;     // the read-out's
};
