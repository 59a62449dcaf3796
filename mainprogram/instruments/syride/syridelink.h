#pragma once
// The conversation with a Syride Sys'Nav over its HID port, without a
// window: one exchange is a 64-byte request and one 64-byte reply read
// within SyrideReadMs. Every written and read report goes to the log. A
// failed write or read ends the command: no value is taken from an earlier
// reply. Memory blocks whose reply is not acknowledged, has a wrong
// checksum or does not come are asked again (SyrideBlockTries in all).
//
//   HidDevicePort port; port.setPath(entry.Path);
//   SyrideLink link(port, [&](const QString &line) { history << line; });
//   const SyrideListing list = link.readFlightList(kind);
//   const SyrideDownload d = link.download(address, size, [&](quint32 n) { progress(n); });

#include "mainprogram/instruments/syride/syrideprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DeviceConversation;
class DevicePort;

constexpr int SyrideReadMs = 2000;
constexpr int SyrideBlockTries = 3;
constexpr int SyrideDeleteTries = 3;

// Why a command ended early.
enum class SyrideFailure {
    None,
    WriteFailed,     // "WRITE ERROR: ..." logged
    NoReply,         // nothing within SyrideReadMs, or the device went away
    BlockRejected,   // a memory block still wrong after the last try
};

struct SyrideListing {
    SyrideFailure Failure = SyrideFailure::None;
    quint32 Serial = 0;
    quint32 Major = 0, Minor = 0;
    bool Qne = false;
    QList<TSyrideFlight> Flights;
    QStringList Items;     // "Session:   0  Flightdate: ..."
};

struct SyrideDownload {
    SyrideFailure Failure = SyrideFailure::None;
    QByteArray Data;
    int Exchanges = 0;
    int Retries = 0;
};

class SyrideLink {
public:
    using Log = std::function<void(const QString &line)>;
    SyrideLink(DevicePort &port, Log log);
    ~SyrideLink();

    // One exchange; the reply (empty on failure). `ackLine` logs "ACK"/"NAK".
    QByteArray exchange(const QByteArray &request, bool ackLine, SyrideFailure &failure);

    // Serial number, firmware, flight count, and per flight its selection and
    // (Nav models) its header.
    SyrideListing readFlightList(int kind);
    // `size` bytes from `address`, in blocks of at most 61; `progress` gets the
    // bytes asked for so far.
    SyrideDownload download(quint32 address, quint32 size, const std::function<void(quint32)> &progress = {});
    // Deletes a flight; repeated while not acknowledged, SyrideDeleteTries at most.
    bool deleteFlight(quint8 flight, SyrideFailure &failure);

    DeviceConversation &conversation() { return *m_conversation; }

private:
    DevicePort &m_port;
    Log m_log;
    std::unique_ptr<DeviceConversation> m_conversation;
};

// The message of a failure (German; the window translates).
QString SyrideFailureText(SyrideFailure failure);
