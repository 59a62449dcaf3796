/*
 * Turns serial line errors into the CE_ bit mask and that mask into fixed texts.
 * ReadLineErrorCounters takes a snapshot of the UART counters on Linux, LineErrorMask compares two
 * snapshots, and LineErrorTexts lists the texts of the set bits.
 */
#include "mainprogram/instruments/lineerrors.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace {

// One mask bit and its text; each bit appears in the table once.
struct LineErrorText {
    quint32 bit;
    const char *text;
};

// Order and wording as the windows have always shown them.
constexpr LineErrorText LineErrorTable[] = {
    {CE_BREAK, "The hardware detected a break condition."},
    {CE_DNS, "Windows 95 only: A parallel device is not selected."},
    {CE_FRAME, "The hardware detected a framing error."},
    {CE_IOE, "An I/O error occurred during communications with the device."},
    {CE_MODE, "The requested mode is not supported."},
    {CE_OOP, "Windows 95 only: A parallel device signaled that it is out of paper."},
    {CE_OVERRUN, "A character-buffer overrun has occurred. The next character is lost."},
    {CE_PTO, "Windows 95 only: A time-out occurred on a parallel device."},
    {CE_RXOVER, "An input buffer overflow has occurred."},
    {CE_RXPARITY, "The hardware detected a parity error."},
    {CE_TXFULL, "Transmit buffer overflow."},
};

} // namespace

// Texts follow the table, not the bit values: 0x0011 (CE_RXOVER | CE_BREAK) gives the break text
// first. Bits missing from the table are dropped, and zero gives an empty list.
QStringList LineErrorTexts(quint32 mask)
{
    QStringList texts;
    for (const LineErrorText &e : LineErrorTable)
        if (mask & e.bit)
            texts << QString::fromLatin1(e.text);
    return texts;
}

// Any difference sets a bit, so a counter that wrapped or was reset counts too. Frame going from 3
// to 5 with Parity unchanged gives only CE_FRAME.
quint32 LineErrorMask(const LineErrorCounters &before, const LineErrorCounters &after)
{
    quint32 mask = 0;
    if (after.Break != before.Break)
        mask |= CE_BREAK;
    if (after.Frame != before.Frame)
        mask |= CE_FRAME;
    if (after.Overrun != before.Overrun)
        mask |= CE_OVERRUN;
    if (after.BufferOverrun != before.BufferOverrun)
        mask |= CE_RXOVER;
    if (after.Parity != before.Parity)
        mask |= CE_RXPARITY;
    return mask;
}

// On failure `counters` keeps its old values.
bool ReadLineErrorCounters(int fd, LineErrorCounters &counters)
{
#ifdef Q_OS_LINUX
    serial_icounter_struct c{};
    if (fd < 0 || ioctl(fd, TIOCGICOUNT, &c) != 0)
        return false;
    counters.Frame = c.frame;
    counters.Overrun = c.overrun;
    counters.Parity = c.parity;
    counters.Break = c.brk;
    counters.BufferOverrun = c.buf_overrun;
    return true;
#else
    Q_UNUSED(fd);
    Q_UNUSED(counters);
    return false;
#endif
}
