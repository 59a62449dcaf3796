#pragma once
// An in-memory instrument under a port number of the catalogue.
//
// A window (or a driver on a ComDevicePort) that opens the number reaches
// `instrument`, the far end of a pair of memory ports (memoryport.h): a
// simulator serves it, answering inside the program's write, and bytes it
// sends with a delay arrive when the device clock gets there. With the fake
// clock (fakeclock.h) a whole conversation, time-outs included, runs in
// virtual time and the same way on every run. The port is listed like any
// other, with the friendly text the port searches look at.
//
//   testkit::FakeDeviceClock clock;
//   testkit::MemoryComPort port(43, QStringLiteral("Prolific USB-Serial Controller"));
//   MtkSim sim(port.line, image);
//   TFormMTK w;
//   w.FormShow();                                  // lists and opens COM43
//   w.bnDownload->click();
//   ASSERT_TRUE(clock.runUntil([&] { return w.bnDownload->isEnabled(); }));
//
// pullCable() on `instrument` cuts the line: the program's end closes and
// reports it, and later opens fail.

#include "instrumentline.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/portcatalog.h"

#include <QPointer>
#include <memory>

namespace testkit {

class MemoryComPort {
public:
    explicit MemoryComPort(int number, const QString &friendlyText = QStringLiteral("Simulated instrument"))
        : m_number(number)
    {
        ComPort port;
        port.Number = number;
        port.Device = QStringLiteral("memory:%1").arg(number);
        port.FriendlyText = friendlyText;
        port.Enumerator = QStringLiteral("USER");
        port.Open = [this]() -> std::unique_ptr<DevicePort> {
            auto end = std::make_unique<MemoryPort>();
            MemoryPort::join(*end, instrument);
            // After a pulled cable the line stays cut: the program's end
            // does not open.
            if (!instrument.isOpen() && !instrument.open())
                end->setOpenError(instrument.errorText());
            m_program = end.get();
            ++opens;
            return end;
        };
        portCatalogState().Registered << port;
    }
    ~MemoryComPort()
    {
        QList<ComPort> &registered = portCatalogState().Registered;
        for (qsizetype i = 0; i < registered.size(); ++i) {
            if (registered[i].Number == m_number) {
                registered.removeAt(i);
                break;
            }
        }
    }
    MemoryComPort(const MemoryComPort &) = delete;
    MemoryComPort &operator=(const MemoryComPort &) = delete;

    // The instrument's end; open once the program has opened the port.
    MemoryPort instrument;
    // The same as a line for a simulated instrument.
    MemoryInstrumentLine line{instrument};
    // The program's end of the last open (null before the first, or once
    // the program's port has let it go).
    MemoryPort *program() const { return m_program.data(); }
    int number() const { return m_number; }
    // How often the program opened the port.
    int opens = 0;

private:
    int m_number;
    QPointer<MemoryPort> m_program;
};

} // namespace testkit
