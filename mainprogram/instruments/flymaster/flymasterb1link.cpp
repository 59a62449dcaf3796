/*
 * Finds the Flymaster B1 Nav's USB bridge among the FTDI devices and opens it by serial number for
 * the Flymaster driver. The constructor builds the chain bus, port on the bus, driver on the port,
 * so the members' declaration order must stay as it is. discover checks and loads the library,
 * runs search over the device list and hands the last match to takeDevice. It then optionally
 * wakes the instrument, purges the device and closes it again. The port keeps the serial number
 * that takeDevice set.
 */
#include "mainprogram/instruments/flymaster/flymasterb1link.h"

#include "mainprogram/instruments/d2xxport.h"

#include <QFileInfo>

namespace {

constexpr char DriverAddresses[] = "https://ftdichip.com/drivers/d2xx-drivers/ and https://www.flymaster.net";

} // namespace

QString FlymasterB1DriverMissingText(const QString &libraryFile)
{
    return QFileInfo(libraryFile).fileName() + QStringLiteral(" not found. Please install D2XX-driver from ")
           + QString::fromLatin1(DriverAddresses);
}

FlymasterB1Link::FlymasterB1Link()
    : m_bus(std::make_unique<FtdiBus>())
    , m_port(std::make_unique<FtdiDevicePort>(*m_bus))
    , m_driver(std::make_unique<FlymasterDriver>(*m_port, FlymasterLine::D2xx))
{
    m_port->setWriteTimeout(FlymasterB1WriteTimeoutMs);
}

// The device is closed before the members go. They are then destroyed in reverse order of
// declaration: driver, port, bus.
FlymasterB1Link::~FlymasterB1Link()
{
    close();
}

DevicePort &FlymasterB1Link::port()
{
    return *m_port;
}

QString FlymasterB1Link::driverMissingText() const
{
    return FlymasterB1DriverMissingText(m_bus->library().file());
}

void FlymasterB1Link::setReportErrors(bool on)
{
    m_bus->setReportErrors(on);
}

bool FlymasterB1Link::reportErrors() const
{
    return m_bus->reportErrors();
}

QString FlymasterB1Link::serialNumber() const
{
    return m_port->serialNumber();
}

bool FlymasterB1Link::isOpen() const
{
    return m_port->isOpen();
}

void FlymasterB1Link::close()
{
    m_port->close();
}

void FlymasterB1Link::setWriteTimeout(int ms)
{
    m_port->setWriteTimeout(ms);
}

DeviceResult<FlymasterB1Search> FlymasterB1Link::discover(OperationContext &ctx, const FlymasterB1Labels &labels,
                                                          bool wake, const std::function<void()> &searching)
{
    DeviceConversation::OperationScope scope(conversation(), ctx);
    // present() is asked before load(). Without the library the discovery ends with Refused and
    // the driver-missing text, before any call on the bus.
    if (!m_bus->present())
        return DeviceError{DeviceErrorKind::Refused, driverMissingText()};
    m_bus->load();
    if (searching)
        searching();
    // The library's own error boxes stay silent while the bus is searched.
    m_bus->setReportErrors(false);
    FlymasterB1Search found = search(labels);
    // A failed query or no match returns the search as it stands, with Found false. The window can
    // then show FailedStep and Reason, or that no bridge is there.
    if (found.FailedStep != 0 || found.Matches == 0)
        return found;
    // On failure takeDevice writes step 3 or 4 and the reason straight into the search being
    // returned.
    if (!takeDevice(found.MatchIndex, found.FailedStep, found.Reason))
        return found;
    if (wake)
        m_driver->wakeUp();
    // Purging drops whatever the wake-up left in the buffers. The device is then closed, because
    // the driver opens it afresh for each sentence.
    m_port->purge();
    close();
    // Cancellation is checked only after the close, so a cancelled discovery leaves no device
    // open.
    if (ctx.cancelled())
        return CancelledError();
    found.Found = true;
    return found;
}

FlymasterB1Search FlymasterB1Link::search(const FlymasterB1Labels &labels)
{
    FlymasterB1Search s;
    // A failed count query is treated as an empty bus: the loop does not run and the search comes
    // back with Count 0 and no match.
    if (m_bus->deviceCount(s.Count) != FT_OK)
        s.Count = 0;
    for (quint32 i = 0; i < s.Count; ++i) {
        QString text = QStringLiteral("Device %1(%2)").arg(i + 1).arg(s.Count);
        QString serial;
        if (const FT_STATUS status = m_bus->serialNumber(i, serial); status != FT_OK) {
            s.FailedStep = 1;
            s.Reason = D2xxStatusName(status);
            return s;
        }
        text += labels.Serial + serial;
        QString description;
        if (const FT_STATUS status = m_bus->description(i, description); status != FT_OK) {
            s.FailedStep = 2;
            s.Reason = D2xxStatusName(status);
            return s;
        }
        text += labels.Description + description;
        // The description is looked for in the whole composed text. With several matches,
        // MatchIndex holds the last one. For example, if devices 1 and 3 of 3 match, the result is
        // MatchIndex 2 and Matches 2.
        if (text.contains(QLatin1String(FlymasterB1DeviceDescription))) {
            s.MatchIndex = i;
            s.MatchText = text;
            ++s.Matches;
        }
    }
    return s;
}

bool FlymasterB1Link::takeDevice(quint32 index, int &failedStep, QString &error)
{
    QString serial;
    const FT_STATUS status = m_bus->serialNumber(index, serial);
    if (status != FT_OK) {
        failedStep = 3;
        error = D2xxStatusName(status);
        return false;
    }
    // Any device still open is closed before the serial number changes, so the port opens only the
    // chosen one.
    close();
    m_port->setSerialNumber(serial);
    if (!m_port->open()) {
        failedStep = 4;
        error = m_port->errorText();
        return false;
    }
    failedStep = 0;
    error.clear();
    return true;
}
