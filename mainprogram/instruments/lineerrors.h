#pragma once
// Line errors of a serial port and their texts.
//
// The device windows show line errors by the bits of the communication error
// mask the program has always used, one fixed English text per bit. On Linux
// the bits come from the error counters of the UART (where the driver keeps
// them) and from the port's I/O failures.

#include <QStringList>
#include <QtGlobal>

constexpr quint32 CE_RXOVER = 0x0001;    // input buffer overflow
constexpr quint32 CE_OVERRUN = 0x0002;   // character-buffer overrun
constexpr quint32 CE_RXPARITY = 0x0004;  // parity error
constexpr quint32 CE_FRAME = 0x0008;     // framing error
constexpr quint32 CE_BREAK = 0x0010;     // break condition
constexpr quint32 CE_TXFULL = 0x0100;    // transmit buffer overflow
constexpr quint32 CE_PTO = 0x0200;       // parallel device time-out
constexpr quint32 CE_IOE = 0x0400;       // I/O error (device gone)
constexpr quint32 CE_DNS = 0x0800;       // parallel device not selected
constexpr quint32 CE_OOP = 0x1000;       // parallel device out of paper
constexpr quint32 CE_MODE = 0x8000;      // mode not supported

// The texts of the bits that are set, in the order the windows list them.
QStringList LineErrorTexts(quint32 mask);

// The UART's error counters as the driver reports them (TIOCGICOUNT).
struct LineErrorCounters {
    int Frame = 0;
    int Overrun = 0;       // the UART's own overrun
    int Parity = 0;
    int Break = 0;
    int BufferOverrun = 0; // the driver's receive buffer overflowed
};

// The bits for the counters that grew between two readings.
quint32 LineErrorMask(const LineErrorCounters &before, const LineErrorCounters &after);

// Reads the counters of an open port; false where the device keeps none
// (pseudo-terminals, many USB adapters).
bool ReadLineErrorCounters(int fd, LineErrorCounters &counters);
