#pragma once
// The conversation with an aircotec TopNavigator or XC-Trainer over its
// port. The host sends nothing: the pilot starts the transfer on the
// instrument, and once its first bytes wait in the port, receive() takes
// the transfer until the line has been quiet for a quarter of a second and
// decodes it (topnavprotocol.h). What stays after the transfer's last
// CR LF is kept for the next one, whose "@" search drops it.
//
//   TopNavDriver topNav(port);
//   topNav.setSpeed(57600);
//   connect(&port, &DevicePort::readyRead, ... [&] {
//       const DeviceResult<TopNavReceived> r = topNav.receive(ctx, showBytes);
//       if (r) show(r->Transfer);
//   });

#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <functional>

class DevicePort;

// The quiet time that ends a transfer (0.000003 day).
constexpr int TopNavQuietMs = 259;

struct TopNavReceived {
    QByteArray Raw;            // the receive buffer as it was decoded
    TopNavTransfer Transfer;
    bool CableGone = false;    // the line went away before it fell quiet
};

class TopNavDriver {
public:
    explicit TopNavDriver(DevicePort &port);
    TopNavDriver(const TopNavDriver &) = delete;
    TopNavDriver &operator=(const TopNavDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // The line speed of the transfer (19200 or 57600).
    bool setSpeed(int baud);

    // Takes the transfer until the line is quiet; `received` hears every
    // piece with the length of the receive buffer so far. Errors: NoAnswer
    // (not one byte came), Cancelled.
    DeviceResult<TopNavReceived> receive(OperationContext &ctx,
                                         const std::function<void(const QByteArray &chunk, qint64 buffered)> &received);

    // What waits for the next transfer.
    const QByteArray &buffer() const { return m_buffer; }

private:
    DevicePort &m_port;
    DeviceConversation m_conversation;
    QByteArray m_buffer;
};
