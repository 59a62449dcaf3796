/*
 * Turns the system's serial devices and the user's extra entries into one numbered catalogue.
 * ScanSystemSerialPorts lists the ttyUSB, ttyACM and ttyS devices from QSerialPortInfo and fills
 * in missing maker texts and USB ids from sysfs. ParseExtraComPorts reads the environment's
 * number|device|text entries. BuildComPortCatalog then gives the free numbers to the system ports
 * in family-then-unit order, around the numbers the extra entries claim. ComPortCatalog repeats
 * all of this on each call, taking the scan and the registered ports from the shared
 * PortCatalogState, and every lookup by number goes through it.
 */
#include "mainprogram/instruments/portcatalog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

namespace {

// The families in the order they are numbered.
const char *const DeviceFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};
// Must equal the number of entries in DeviceFamilies, because DeviceOrderKey indexes the array up
// to it.
constexpr int FamilyCount = 3;

// Family index and unit number of a device path; family -1 when it belongs
// to none of them.
void DeviceOrderKey(const QString &device, int &family, int &unit)
{
    const QString name = QFileInfo(device).fileName();
    family = -1;
    unit = 0;
    // The first family whose prefix starts the name decides, and the function returns there
    // whether or not the rest is a number: "ttyUSB10" gives family 0 and unit 10, while "ttyUSBx"
    // returns with family -1.
    for (int f = 0; f < FamilyCount; ++f) {
        const QString prefix = QString::fromLatin1(DeviceFamilies[f]);
        if (!name.startsWith(prefix))
            continue;
        bool ok = false;
        const int n = name.mid(prefix.size()).toInt(&ok);
        if (ok && n >= 0) {
            family = f;
            unit = n;
        }
        return;
    }
}

// Gives empty text when the file cannot be opened; surrounding whitespace, such as a closing
// newline, is trimmed.
QString ReadSysfsText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Walks up from the tty's device to the USB device that carries the maker's
// texts; fills what udev did not give.
void FillFromSysfs(SystemSerialPort &port)
{
    const QString name = QFileInfo(port.Device).fileName();
    // canonicalFilePath resolves the link to the real device directory. It is empty when that
    // directory does not exist, which ends the walk before it starts.
    QString dir = QFileInfo(QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/device")).canonicalFilePath();
    // The walk climbs at most six levels and never reaches /sys itself. The first directory that
    // has an idVendor file ends it, whether or not its values parse.
    for (int depth = 0; depth < 6 && !dir.isEmpty() && dir != QLatin1String("/sys"); ++depth) {
        if (QFileInfo::exists(dir + QStringLiteral("/idVendor"))) {
            bool okV = false, okP = false;
            const quint16 v = ReadSysfsText(dir + QStringLiteral("/idVendor")).toUShort(&okV, 16);
            const quint16 p = ReadSysfsText(dir + QStringLiteral("/idProduct")).toUShort(&okP, 16);
            // Ids from QSerialPortInfo win; the sysfs pair is taken only when both values parse as
            // hexadecimal.
            if (!port.HasUsbIds && okV && okP) {
                port.HasUsbIds = true;
                port.VendorId = v;
                port.ProductId = p;
            }
            if (port.Manufacturer.isEmpty())
                port.Manufacturer = ReadSysfsText(dir + QStringLiteral("/manufacturer"));
            if (port.Product.isEmpty())
                port.Product = ReadSysfsText(dir + QStringLiteral("/product"));
            return;
        }
        // path() drops the last component, giving the parent directory.
        dir = QFileInfo(dir).path();
    }
}

// Joins the maker, the product, "[VVVV:PPPP]" in upper-case hex and "(device)" with spaces,
// leaving out empty parts, for example "Maker Cable [0403:6001] (/dev/ttyUSB0)".
QString FriendlyTextOf(const SystemSerialPort &p)
{
    QStringList parts;
    if (!p.Manufacturer.isEmpty())
        parts << p.Manufacturer;
    if (!p.Product.isEmpty())
        parts << p.Product;
    if (p.HasUsbIds)
        parts << QStringLiteral("[%1:%2]")
                     .arg(p.VendorId, 4, 16, QLatin1Char('0'))
                     .arg(p.ProductId, 4, 16, QLatin1Char('0'))
                     .toUpper();
    parts << QLatin1Char('(') + p.Device + QLatin1Char(')');
    return parts.join(QLatin1Char(' '));
}

} // namespace

QList<SystemSerialPort> ScanSystemSerialPorts()
{
    QList<SystemSerialPort> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SystemSerialPort p;
        p.Device = info.systemLocation();
        int family = 0, unit = 0;
        DeviceOrderKey(p.Device, family, unit);
        // Devices outside the three families, such as /dev/rfcomm0, never enter the scan; they can
        // only come in as extra entries.
        if (family < 0)
            continue;
        p.Manufacturer = info.manufacturer().trimmed();
        p.Product = info.description().trimmed();
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()) {
            p.HasUsbIds = true;
            p.VendorId = info.vendorIdentifier();
            p.ProductId = info.productIdentifier();
        }
        // sysfs is read only when something is missing, and FillFromSysfs fills only the empty
        // parts.
        if (p.Manufacturer.isEmpty() || p.Product.isEmpty() || !p.HasUsbIds)
            FillFromSysfs(p);
        ports << p;
    }
    return ports;
}

QList<ComPort> ParseExtraComPorts(const QString &text, QStringList *errors)
{
    QList<ComPort> result;
    // Empty entries and entries of blanks only are skipped and are not reported as errors.
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        // Only the first two "|" separate fields. The rest is joined again below, so
        // "5|/dev/x|a|b" gives the product text "a|b".
        const QStringList f = entry.split(QLatin1Char('|'));
        bool ok = false;
        const int number = f.value(0).trimmed().toInt(&ok);
        const QString device = f.value(1).trimmed();
        // A field count below two, a number that is not decimal or lies outside
        // 1..MaxComPortNumber, or an empty device rejects the whole entry, which is reported in
        // its trimmed form.
        if (f.size() < 2 || !ok || number < 1 || number > MaxComPortNumber || device.isEmpty()) {
            if (errors)
                *errors << entry;
            continue;
        }
        ComPort p;
        p.Number = number;
        p.Device = device;
        p.Product = f.mid(2).join(QLatin1Char('|')).trimmed();
        // Without a text the friendly text is just "(device)"; with one it is "text (device)".
        p.FriendlyText = p.Product.isEmpty() ? QLatin1Char('(') + device + QLatin1Char(')')
                                             : p.Product + QStringLiteral(" (") + device + QLatin1Char(')');
        p.Enumerator = QStringLiteral("USER");
        // A later entry with the same number replaces an earlier one.
        result.erase(std::remove_if(result.begin(), result.end(),
                                    [number](const ComPort &q) { return q.Number == number; }),
                     result.end());
        result << p;
    }
    return result;
}

QList<ComPort> BuildComPortCatalog(const QList<SystemSerialPort> &system, const QList<ComPort> &extra)
{
    QList<SystemSerialPort> sorted;
    for (const SystemSerialPort &p : system) {
        int family = 0, unit = 0;
        DeviceOrderKey(p.Device, family, unit);
        // A system port that an extra entry names is left to that entry, and a device the system
        // lists twice is kept only once.
        const bool named = std::any_of(extra.begin(), extra.end(),
                                       [&p](const ComPort &e) { return e.Device == p.Device; });
        const bool twice = std::any_of(sorted.begin(), sorted.end(),
                                       [&p](const SystemSerialPort &q) { return q.Device == p.Device; });
        if (family >= 0 && !named && !twice)
            sorted << p;
    }
    // stable_sort keeps the scan order for equal keys. The family check above ensures that every
    // key here has family 0, 1 or 2.
    std::stable_sort(sorted.begin(), sorted.end(), [](const SystemSerialPort &a, const SystemSerialPort &b) {
        int fa = 0, ua = 0, fb = 0, ub = 0;
        DeviceOrderKey(a.Device, fa, ua);
        DeviceOrderKey(b.Device, fb, ub);
        return fa != fb ? fa < fb : ua < ub;
    });

    // A port the environment renumbers keeps what the system knows of it.
    QList<ComPort> catalog = extra;
    // The system's USB ids are copied onto the matching extra entry unconditionally, but its
    // product text only when the system has one; Number and FriendlyText stay as the entry gave
    // them.
    for (ComPort &e : catalog) {
        for (const SystemSerialPort &s : system) {
            if (s.Device != e.Device)
                continue;
            e.HasUsbIds = s.HasUsbIds;
            e.VendorId = s.VendorId;
            e.ProductId = s.ProductId;
            if (!s.Product.isEmpty())
                e.Product = s.Product;
            break;
        }
    }
    // Numbering starts at 1 and skips every number an extra entry holds. With extras on 1 and 3,
    // three system ports get 2, 4 and 5.
    int next = 1;
    for (const SystemSerialPort &s : sorted) {
        while (std::any_of(extra.begin(), extra.end(), [next](const ComPort &e) { return e.Number == next; }))
            ++next;
        // Once the numbers pass MaxComPortNumber, the remaining system ports get no entry.
        if (next > MaxComPortNumber)
            break;
        ComPort p;
        p.Number = next++;
        p.Device = s.Device;
        p.FriendlyText = FriendlyTextOf(s);
        p.Enumerator = s.HasUsbIds ? QStringLiteral("USB") : QStringLiteral("SERIAL");
        p.Product = s.Product;
        p.HasUsbIds = s.HasUsbIds;
        p.VendorId = s.VendorId;
        p.ProductId = s.ProductId;
        catalog << p;
    }
    // The final order is by number, so extra and system ports interleave. Equal numbers keep their
    // order, so FindComPort finds the first of them.
    std::stable_sort(catalog.begin(), catalog.end(),
                     [](const ComPort &a, const ComPort &b) { return a.Number < b.Number; });
    return catalog;
}

// A function-local static, built on the first call and shared by every caller.
PortCatalogState &portCatalogState()
{
    static PortCatalogState state;
    return state;
}

QList<ComPort> ComPortCatalog()
{
    const PortCatalogState &state = portCatalogState();
    // An empty Scan falls back to the real system scan.
    const QList<SystemSerialPort> system = state.Scan ? state.Scan() : ScanSystemSerialPorts();
    QStringList errors;
    QList<ComPort> extra = ParseExtraComPorts(qEnvironmentVariable(ExtraComPortsVariable), &errors);
    // Registered ports are appended after the environment's without removing shared numbers, so
    // both lists can hold the same number.
    extra += state.Registered;
    // Malformed entries are only logged, and the catalogue is built from the rest.
    for (const QString &e : errors)
        qWarning().noquote() << ExtraComPortsVariable << "entry ignored (number|device|text expected):" << e;
    return BuildComPortCatalog(system, extra);
}

bool FindComPort(int number, ComPort &port)
{
    // Each lookup builds a whole new catalogue, including a fresh system scan.
    const QList<ComPort> catalog = ComPortCatalog();
    for (const ComPort &p : catalog) {
        if (p.Number == number) {
            port = p;
            return true;
        }
    }
    return false;
}

QString ComPortDevice(int number)
{
    ComPort port;
    return FindComPort(number, port) ? port.Device : QString();
}

QString ComPortName(int number)
{
    return QStringLiteral("COM") + QString::number(number);
}

bool ComPortNumberFromName(const QString &name, int &number)
{
    bool ok = false;
    // The first three characters are not checked, so "COM12" and "ABC12" both give 12 and "COM 7"
    // gives 7. "COM0" and "COM-1" fail the test for a number above 0.
    const int n = name.mid(3, 10).trimmed().toInt(&ok);
    if (!ok || n < 1)
        return false;
    number = n;
    return true;
}
