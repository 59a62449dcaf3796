#pragma once
// An instrument behind an FTDI bridge, through the D2XX driver (ftd2xx.h),
// as a DevicePort.
//
// The port opens its device by serial number; the library must be loaded
// (LoadFTD2XXLibrary). The driver hands bytes over only when asked, so
// waitForBytes is where they are fetched: driver reads whose time-outs add
// up to the wait's bound, cut into slices between which timers, port events
// and repaints run and a stop request is seen. A read or write the driver
// fails with an I/O error or a missing device means the bridge is gone: the
// port closes and raises cableGone.
//
// The D2XX binding holds one open device at a time; so does this port.

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/ftd2xx.h"

class D2xxDevicePort : public DevicePort {
    Q_OBJECT
public:
    explicit D2xxDevicePort(QObject *parent = nullptr);
    ~D2xxDevicePort() override;

    void setSerialNumber(const QString &serial) { m_serial = serial; }
    QString serialNumber() const { return m_serial; }
    // The driver's write time-out, applied with the next read time-out.
    void setWriteTimeout(int ms) { m_writeTimeout = ms; }
    // Status of the last driver call that failed an open, a read or a
    // write (FT_OK when none did).
    FT_STATUS lastStatus() const { return m_status; }

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override { return static_cast<int>(m_rx.size()); }
    void purge() override;
    bool waitForBytes(int count, int timeoutMs, const std::function<bool()> &stop = {}) override;
    bool setBaudRate(int baud) override;

private:
    void checkTransfer();

    QString m_serial;
    bool m_open = false;
    int m_readTimeout = -1;
    int m_writeTimeout = 0;
    FT_STATUS m_status = FT_OK;
    QByteArray m_rx;
};
