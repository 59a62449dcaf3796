#pragma once
// A device on the FTDI bus whose far end is an in-memory instrument, for
// the object's life: the bus lists it (ftdiBusState(), with StandsIn set)
// by its serial number and description, and each open reaches
// `instrument`.
//
//   ftdiBusState().StandsIn = true;
//   MemoryFtdiDevice b1(QStringLiteral("FTB1NAV1"));
//   flymastersim::Instrument sim(b1.line, {}, flights);

#include "instrumentline.h"
#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/memoryport.h"

#include <QString>
#include <memory>

class MemoryFtdiDevice {
public:
    explicit MemoryFtdiDevice(const QString &serial,
                              const QString &description = QString::fromLatin1(FlymasterB1DeviceDescription))
        : m_serial(serial)
    {
        FtdiDeviceEntry e;
        e.SerialNumber = serial;
        e.Description = description;
        e.Open = [this]() -> std::unique_ptr<DevicePort> {
            auto end = std::make_unique<MemoryPort>();
            MemoryPort::join(*end, instrument);
            if (!instrument.isOpen())
                instrument.open();
            // An unplugged bridge is not found by its serial number.
            if (Unplugged)
                end->setOpenError(QStringLiteral("FT_DEVICE_NOT_FOUND"));
            return end;
        };
        ftdiBusState().Registered << e;
    }
    ~MemoryFtdiDevice()
    {
        ftdiBusState().Registered.removeIf([this](const FtdiDeviceEntry &e) { return e.SerialNumber == m_serial; });
    }
    MemoryFtdiDevice(const MemoryFtdiDevice &) = delete;
    MemoryFtdiDevice &operator=(const MemoryFtdiDevice &) = delete;

    MemoryPort instrument;
    testkit::MemoryInstrumentLine line{instrument};
    bool Unplugged = false;

private:
    QString m_serial;
};
