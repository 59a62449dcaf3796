#include "mainprogram/instruments/ftdiavail.h"

#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/portcatalog.h"

namespace {

// Scan through the library; false when it cannot tell COM port numbers.
bool ScanWithLibrary(const QString &description, QStringList &ports)
{
    if (!FTD2XXLibraryPresent())
        return false;
    LoadFTD2XXLibrary();
    FtdiState &s = ftdi();
    if (!s.Entry.GetComPortNumber) {
        FreeFTD2XXLibrary();
        return false;
    }
    s.FtReportErrors = false;
    s.FtDeviceCount = 0;
    GetFTDeviceCount();
    s.FtHandle = 0;
    for (quint32 i = 0; i < s.FtDeviceCount; ++i) {
        // No device is open here (handle 0): the reset fails quietly.
        D2xxResetDevice();
        if (GetFTDeviceSerialNo(i) != FT_OK)
            break;
        const QString serial = s.FtDeviceString;
        if (GetFTDeviceDescription(i) != FT_OK)
            break;
        const QString deviceDescription = s.FtDeviceString;
        if (description.isEmpty() || deviceDescription.contains(description)) {
            if (Open_USB_Device_By_Serial_Number(serial) == FT_OK) {
                int port = 0;
                if (GetFTComPortNo(port) == FT_OK && port != 0)
                    ports << ComPortName(port);
                D2xxClose();
                // A closed handle may be freed memory in the driver.
                s.FtHandle = 0;
            }
        }
    }
    FreeFTD2XXLibrary();
    return true;
}

} // namespace

QStringList FindFtdiComPorts(const QString &description)
{
    QStringList ports;
    if (!ScanWithLibrary(description, ports)) {
        const QList<ComPort> catalog = ComPortCatalog();
        for (const ComPort &p : catalog)
            if (p.HasUsbIds && p.VendorId == FtdiVendorId
                && (description.isEmpty() || p.Product.contains(description)))
                ports << ComPortName(p.Number);
    }
    SortComPortNames(ports);
    return ports;
}
