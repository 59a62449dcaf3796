/*
 * Lists the COM port names of FTDI devices, scanning through the D2XX library when it can report
 * port numbers and otherwise falling back to the system port catalogue; either way the names are
 * sorted by number before they are returned.
 */
#include "mainprogram/instruments/ftdiavail.h"

#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/portcatalog.h"

namespace {

// Scan through the library; false when it cannot tell COM port numbers.
bool ScanWithLibrary(const QString &description, QStringList &ports)
{
    D2xxLibrary lib;
    if (!lib.present())
        return false;
    lib.load();
    // Without this entry point the library cannot say which COM port a device has, so false sends
    // the caller to the catalogue instead.
    if (!lib.entryPoints().GetComPortNumber)
        return false;
    // Errors of the scan stay silent.
    lib.setReportErrors(false);
    quint32 count = 0;
    lib.deviceCount(count);
    for (quint32 i = 0; i < count; ++i) {
        // No device is open here (handle 0): the reset fails quietly.
        lib.resetDevice(0);
        QString serial;
        QString deviceDescription;
        // A failed lookup ends the scan at that index, but the ports found so far are kept and
        // true is still returned, so the catalogue is not consulted.
        if (lib.serialNumber(i, serial) != FT_OK || lib.description(i, deviceDescription) != FT_OK)
            break;
        if (description.isEmpty() || deviceDescription.contains(description)) {
            FtHandle handle = 0;
            if (lib.openBySerialNumber(serial, handle) == FT_OK) {
                int port = 0;
                // A port number of 0 is taken as no port and adds no name.
                if (lib.comPortNumber(handle, port) == FT_OK && port != 0)
                    ports << ComPortName(port);
                lib.close(handle);
            }
        }
    }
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
