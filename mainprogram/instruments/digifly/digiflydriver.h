#pragma once
// The conversation with a Digifly instrument (Cartesio) over its port at
// 38400 baud: one-letter commands, each answer collected until the line has
// been quiet for half a second.
//
//   "V"  identification: text, its first line the device text
//   "z"  the last flight's memory image ("z" echo, flight)
//   "y"  all flights: "y" echo, pointer, the ring memory
//
//   DigiflyDriver digifly(port);
//   const DeviceResult<QByteArray> answer = digifly.request(ctx, 'y', [&] { panel2 = "Empfange Daten..."; });
//   if (answer) decode(*answer);   // digiflymemory.h
//   else if (answer.error().Kind == DeviceErrorKind::NoAnswer) ...   // "antwortet nicht"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <functional>

class DevicePort;

class DigiflyDriver {
public:
    static constexpr int BaudRate = 38400;
    // The first byte of an answer comes within this (device clock).
    static constexpr int AnswerMs = 2000;
    // An answer ends when no byte came for this long (0.000006 day).
    static constexpr int QuietMs = 518;
    // An identification whose first line has not ended yet is waited for
    // this long after its last byte: the instrument may be busy.
    static constexpr int PartialLineIdleMs = 10 * AnswerMs;

    explicit DigiflyDriver(DevicePort &port);
    DigiflyDriver(const DigiflyDriver &) = delete;
    DigiflyDriver &operator=(const DigiflyDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // Sends the command letter as it stands (what waits in the port before
    // goes) and collects the answer; `receiving` runs when its first bytes
    // came. The answer is what came, also when the cable went in the middle.
    // Errors: NoAnswer (nothing within AnswerMs), CableGone (the port went
    // before anything came), Cancelled, Port (the send failed).
    DeviceResult<QByteArray> request(OperationContext &ctx, char command, const std::function<void()> &receiving = {});

private:
    DevicePort &m_port;
    DeviceConversation m_conversation;
};
