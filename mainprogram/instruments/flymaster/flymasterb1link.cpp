#include "mainprogram/instruments/flymaster/flymasterb1link.h"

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
    : m_port(std::make_unique<FtdiDevicePort>(m_bus))
    , m_driver(std::make_unique<FlymasterDriver>(*m_port, FlymasterLine::D2xx))
{
    m_port->setWriteTimeout(FlymasterB1WriteTimeoutMs);
}

FlymasterB1Link::~FlymasterB1Link()
{
    close();
}

QString FlymasterB1Link::driverMissingText() const
{
    return FlymasterB1DriverMissingText(m_bus.library().file());
}

FlymasterB1Search FlymasterB1Link::search(const QString &serialLabel, const QString &descriptionLabel)
{
    FlymasterB1Search s;
    s.Status = m_bus.deviceCount(s.Count);
    if (s.Status != FT_OK)
        s.Count = 0;
    for (quint32 i = 0; i < s.Count; ++i) {
        QString text = QStringLiteral("Device %1(%2)").arg(i + 1).arg(s.Count);
        QString serial;
        s.Status = m_bus.serialNumber(i, serial);
        if (s.Status != FT_OK) {
            s.FailedStep = 1;
            s.Reason = D2xxStatusName(s.Status);
            return s;
        }
        text += serialLabel + serial;
        QString description;
        s.Status = m_bus.description(i, description);
        if (s.Status != FT_OK) {
            s.FailedStep = 2;
            s.Reason = D2xxStatusName(s.Status);
            return s;
        }
        text += descriptionLabel + description;
        if (text.contains(QLatin1String(FlymasterB1DeviceDescription))) {
            s.MatchIndex = i;
            s.MatchText = text;
            ++s.Matches;
        }
    }
    s.Status = FT_OK;
    return s;
}

bool FlymasterB1Link::takeDevice(quint32 index, int &failedStep, QString &error)
{
    QString serial;
    const FT_STATUS status = m_bus.serialNumber(index, serial);
    if (status != FT_OK) {
        failedStep = 3;
        error = D2xxStatusName(status);
        return false;
    }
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

bool FlymasterB1Link::openForSentence(int writeTimeoutMs)
{
    m_port->setWriteTimeout(writeTimeoutMs);
    return m_driver->openForSentence();
}
