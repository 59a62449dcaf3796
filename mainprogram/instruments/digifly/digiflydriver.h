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
//   const DeviceResult<DigiflyAnswer> answer = digifly.readAllFlights(ctx, [&] { panel2 = "Empfange Daten..."; });
//   if (answer && !answer->Identification) decode(answer->Image.Bytes);   // digiflymemory.h
//   else if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer) ...   // "antwortet nicht"
//
// NMEA sentences that a receiver sends by itself are no answer: they are
// left out of it and do not lengthen the waits. The driver sets the line it
// talks on: 38400 baud, no flow control, DTR and RTS off.

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/digifly/digiflymemory.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <functional>

class DevicePort;

// An answer as it came, and what it is.
struct DigiflyAnswer {
    QByteArray Bytes;
    // The identification (it holds "DIGIFLY") and its first line.
    bool Identification = false;
    QString DeviceText;
    // Otherwise a memory image, as the receive buffer holds it.
    DigiflyImage Image;
    // Whether the answer is whole: an identification (to "V") whose first
    // line ended, an image (to "z" or "y") that begins with its command's
    // echo, whose checksum is right, that fitted the buffer and that holds
    // all its flights tell (DigiflyImageHoldsItsFlights). The window
    // shows the rest all the same, as what it is.
    bool Complete = false;
};

class DigiflyDriver {
public:
    static constexpr int BaudRate = 38400;
    static constexpr int ReceiveBufferBytes = 2048;
    // The first byte of an answer comes within this (device clock); an
    // identification whose first line has not ended yet is waited for as
    // long after its last byte, while what came is text.
    static constexpr int AnswerMs = 2000;
    // An answer ends when no byte came for this long (0.000006 day).
    static constexpr int QuietMs = 518;

    explicit DigiflyDriver(DevicePort &port);
    DigiflyDriver(const DigiflyDriver &) = delete;
    DigiflyDriver &operator=(const DigiflyDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }
    // Hears every command as it goes to the instrument (a window's raw log).
    void setSent(std::function<void(const QByteArray &command)> sent) { m_sent = std::move(sent); }

    // Each sends its command letter (what waits in the port before goes)
    // and collects the answer; `receiving` runs when its first bytes came.
    // The answer is what came, also when the cable went in the middle (then
    // not Complete). Errors: NoAnswer ("antwortet nicht": nothing within
    // AnswerMs), CableGone (the port went before anything came), Cancelled,
    // Port (the send failed).
    //
    // "V": the identification.
    DeviceResult<DigiflyAnswer> identify(OperationContext &ctx, const std::function<void()> &receiving = {});
    // "z": the last flight's memory image.
    DeviceResult<DigiflyAnswer> readLastFlight(OperationContext &ctx, const std::function<void()> &receiving = {});
    // "y": the memory image of all flights.
    DeviceResult<DigiflyAnswer> readAllFlights(OperationContext &ctx, const std::function<void()> &receiving = {});

private:
    DeviceResult<DigiflyAnswer> request(OperationContext &ctx, char command, const std::function<void()> &receiving);

    DevicePort &m_port;
    DeviceConversation m_conversation;
    std::function<void(const QByteArray &)> m_sent;
};
