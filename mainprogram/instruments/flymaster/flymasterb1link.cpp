#include "mainprogram/instruments/flymaster/flymasterb1link.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/flymaster/flymasterconversation.h"

#include <QFileInfo>

namespace {

constexpr char DriverAddresses[] = "https://ftdichip.com/drivers/d2xx-drivers/ and https://www.flymaster.net";

} // namespace

QString FlymasterB1DriverMissingText()
{
    return QFileInfo(ftdi().LibraryName).fileName() + QStringLiteral(" not found. Please install D2XX-driver from ")
           + QString::fromLatin1(DriverAddresses);
}

FlymasterB1Search SearchFlymasterB1(const QString &serialLabel, const QString &descriptionLabel)
{
    FlymasterB1Search s;
    FtdiState &ft = ftdi();
    GetFTDeviceCount();
    ft.FtHandle = 0;
    s.Count = ft.FtDeviceCount;
    for (quint32 i = 0; i < s.Count; ++i) {
        QString text = QStringLiteral("Device %1(%2)").arg(i + 1).arg(s.Count);
        s.Status = GetFTDeviceSerialNo(i);
        if (s.Status != FT_OK) {
            s.FailedStep = 1;
            return s;
        }
        text += serialLabel + ft.FtDeviceString;
        s.Status = GetFTDeviceDescription(i);
        if (s.Status != FT_OK) {
            s.FailedStep = 2;
            return s;
        }
        text += descriptionLabel + ft.FtDeviceString;
        if (text.contains(QLatin1String(FlymasterB1DeviceDescription))) {
            s.MatchIndex = i;
            s.MatchText = text;
            ++s.Matches;
        }
    }
    return s;
}

FlymasterB1Link::FlymasterB1Link()
    : m_port(std::make_unique<D2xxDevicePort>())
    , m_conversation(std::make_unique<DeviceConversation>(*m_port))
    , m_flymaster(std::make_unique<FlymasterConversation>(*m_conversation))
{
}

FlymasterB1Link::~FlymasterB1Link()
{
    close();
}

void FlymasterB1Link::setSerialNumber(const QString &serial)
{
    m_port->setSerialNumber(serial);
}

QString FlymasterB1Link::serialNumber() const
{
    return m_port->serialNumber();
}

bool FlymasterB1Link::isOpen() const
{
    return m_port->isOpen();
}

bool FlymasterB1Link::open()
{
    return m_port->open();
}

void FlymasterB1Link::close()
{
    m_port->close();
}

FT_STATUS FlymasterB1Link::lastStatus() const
{
    return m_port->lastStatus();
}

FT_STATUS FlymasterB1Link::takeDevice(quint32 index, int &failedStep)
{
    const FT_STATUS status = GetFTDeviceSerialNo(index);
    if (status != FT_OK) {
        failedStep = 3;
        return status;
    }
    close();
    setSerialNumber(ftdi().FtDeviceString);
    if (!open()) {
        failedStep = 4;
        return lastStatus();
    }
    failedStep = 0;
    return FT_OK;
}

bool FlymasterB1Link::openForSentence(int writeTimeoutMs)
{
    // The handle of the last opening is closed first: the driver must not
    // see it again.
    close();
    if (!open())
        return false;
    m_port->setWriteTimeout(writeTimeoutMs);
    m_port->setBaudRate(FlymasterBaudRate);
    m_port->purge();
    return true;
}

bool FlymasterB1Link::writeSentence(const QString &sentence)
{
    return m_flymaster->sendSentence(sentence);
}

void FlymasterB1Link::wakeUp()
{
    if (isOpen())
        m_flymaster->wakeUp();
}
