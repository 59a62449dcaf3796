#include "mainprogram/instruments/ftd2xx.h"

#include "platform/prompt.h"

#include <cstring>

namespace {

struct StatusText {
    const char *name;
    const char *suffix;
};

// Names and report suffixes by status; status 1 gets the handle appended.
constexpr StatusText StatusTexts[] = {
    {"FT_SUCCESS", ""},
    {"FT_INVALID_HANDLE", " - Invalid handle..."},
    {"FT_DEVICE_NOT_FOUND", " - Device not found..."},
    {"FT_DEVICE_NOT_OPENED", " - Device not opened..."},
    {"FT_IO_ERROR", " - General IO error..."},
    {"FT_INSUFFICIENT_RESOURCES", " - Insufficient resources..."},
    {"FT_INVALID_PARAMETER", " - Invalid parameter..."},
    {"FT_INVALID_BAUD_RATE", " - Invalid baud rate..."},
    {"FT_DEVICE_NOT_OPENED_FOR_ERASE", " Device not opened for erase..."},
    {"FT_DEVICE_NOT_OPENED_FOR_WRITE", " Device not opened for write..."},
    {"FT_FAILED_TO_WRITE_DEVICE", " - Failed to write..."},
    {"FT_EEPROM_READ_FAILED", " - EEPROM read failed..."},
    {"FT_EEPROM_WRITE_FAILED", " - EEPROM write failed..."},
    {"FT_EEPROM_ERASE_FAILED", " - EEPROM erase failed..."},
    {"FT_EEPROM_NOT_PRESENT", " - EEPROM not present..."},
    {"FT_EEPROM_NOT_PROGRAMMED", " - EEPROM not programmed..."},
    {"FT_INVALID_ARGS", " - Invalid arguments..."},
    {"FT_OTHER_ERROR", " - Other error ..."},
};
constexpr FT_STATUS KnownStatusCount = sizeof(StatusTexts) / sizeof(StatusTexts[0]);

// Calls an entry point only when it is bound.
template <typename Fn, typename... Args>
FT_STATUS Call(Fn fn, Args... args)
{
    return fn ? fn(args...) : FT_OTHER_ERROR;
}

FtdiEntryPoints::Handle Handle()
{
    return reinterpret_cast<FtdiEntryPoints::Handle>(ftdi().FtHandle);
}

// A zero-terminated text of at most `size` bytes.
QString TextOf(const char *buffer, int size)
{
    return QString::fromLatin1(buffer, static_cast<int>(strnlen(buffer, static_cast<size_t>(size))));
}

template <typename T>
void Bind(QLibrary &lib, T &entry, const char *symbol, const char *missingText)
{
    entry = reinterpret_cast<T>(lib.resolve(symbol));
    if (!entry && missingText)
        rtl::ShowMessage(QString::fromLatin1(missingText));
}

FT_STATUS ListByIndex(quint32 index, quint32 flag, int size, const QString &routine)
{
    FtdiState &s = ftdi();
    char buffer[FtDescriptionSize + 1] = {};
    const FT_STATUS status = Call(s.Entry.ListDevices, reinterpret_cast<void *>(quintptr(index)),
                                  static_cast<void *>(buffer),
                                  FtdiEntryPoints::Word(FT_LIST_BY_INDEX | flag));
    if (status == FT_OK)
        s.FtDeviceString = TextOf(buffer, size);
    else
        D2xxReportError(routine, status);
    return status;
}

FT_STATUS Checked(FT_STATUS status, const char *routine)
{
    if (status != FT_OK)
        D2xxReportError(QString::fromLatin1(routine), status);
    return status;
}

// A read or write of `count` bytes through one of the two buffers.
template <typename Fn>
quint32 Transfer(Fn fn, quint8 *buffer, quint32 count, const char *routine)
{
    FtdiEntryPoints::Word done = 0;
    FT_STATUS status = FT_INVALID_PARAMETER;
    if (count >= 1 && count <= FtBufferSize)
        status = Call(fn, Handle(), static_cast<void *>(buffer), FtdiEntryPoints::Word(count), &done);
    ftdi().LastStatus = Checked(status, routine);
    return static_cast<quint32>(qMin<FtdiEntryPoints::Word>(done, count));
}

} // namespace

FtdiState::FtdiState() = default;

FtdiState &ftdi()
{
    static FtdiState state;
    return state;
}

void ResetFtdiState()
{
    FreeFTD2XXLibrary();
    FtdiState &s = ftdi();
    s.LibraryName = QString::fromLatin1(DefaultFTD2XXLibraryName);
    s.FtHandle = 0;
    s.FtBaudRate = 0;
    s.FtInBuffer.fill(0);
    s.FtOutBuffer.fill(0);
    s.FtDeviceCount = 0;
    s.FtDeviceString.clear();
    s.FtReportErrors = true;
    s.LastStatus = FT_OK;
}

namespace {

// Qt keeps one handle per library file for all its QLibrary objects, and
// unloading any of them unloads the file for all: the bound library is
// never probed or loaded through a second object.
bool BoundToRequestedLibrary()
{
    const FtdiState &s = ftdi();
    return s.Library && s.Library->isLoaded() && s.BoundName == s.LibraryName;
}

} // namespace

bool FTD2XXLibraryPresent()
{
    if (BoundToRequestedLibrary())
        return true;
    QLibrary probe(ftdi().LibraryName);
    if (!probe.load())
        return false;
    probe.unload();
    return true;
}

bool FTD2XXLibraryLoaded()
{
    return ftdi().Library != nullptr;
}

void LoadFTD2XXLibrary()
{
    FtdiState &s = ftdi();
    if (!BoundToRequestedLibrary()) {
        // Load anew before letting the old binding go, so that a library that
        // is in use is never unloaded under an open device.
        auto lib = std::make_unique<QLibrary>(s.LibraryName);
        if (!lib->load())
            return;
        if (s.Library)
            s.Library->unload();
        s.Library = std::move(lib);
        s.BoundName = s.LibraryName;
    }
    s.Entry = FtdiEntryPoints{};
    QLibrary &l = *s.Library;
    FtdiEntryPoints &e = s.Entry;
#ifdef Q_OS_WIN
    Bind(l, e.GetComPortNumber, "FT_GetComPortNumber", "D2XX dll error, FT_GetComPortNumber missing");
#else
    // Optional: the vendor's Linux library has no COM port numbers.
    Bind(l, e.GetComPortNumber, "FT_GetComPortNumber", nullptr);
#endif
    Bind(l, e.ListDevices, "FT_ListDevices", "D2XX dll error, FT_ListDevices missing");
    Bind(l, e.Open, "FT_Open", "D2XX dll error, FT_Open missing");
    Bind(l, e.OpenEx, "FT_OpenEx", "D2XX dll error, FT_OpenEx missing");
    Bind(l, e.Close, "FT_Close", "D2XX dll error, FT_Close missing");
    Bind(l, e.Read, "FT_Read", "D2XX dll error, FT_Read");
    Bind(l, e.Write, "FT_Write", "D2XX dll error, FT_Write");
    Bind(l, e.ResetDevice, "FT_ResetDevice", "D2XX dll error, FT_ResetDevice");
    Bind(l, e.SetBaudRate, "FT_SetBaudRate", "D2XX dll error, FT_SetBaudRateDevice");
    Bind(l, e.Purge, "FT_Purge", "D2XX dll error, FT_Purge");
    Bind(l, e.SetTimeouts, "FT_SetTimeouts", "D2XX dll error, FT_SetTimeouts");
    Bind(l, e.GetDriverVersion, "FT_GetDriverVersion", "D2XX dll error, FT_GetDriverVersion");
    Bind(l, e.GetLibraryVersion, "FT_GetLibraryVersion", "D2XX dll error, FT_GetLibraryVersion");
    Bind(l, e.GetDeviceInfo, "FT_GetDeviceInfo", "D2XX dll error, FT_GetDeviceInfo");
}

void FreeFTD2XXLibrary()
{
    FtdiState &s = ftdi();
    s.Entry = FtdiEntryPoints{};
    if (s.Library) {
        s.Library->unload();
        s.Library.reset();
    }
    s.BoundName.clear();
}

FT_STATUS GetFTDeviceCount()
{
    FtdiState &s = ftdi();
    FtdiEntryPoints::Word count = 0;
    const FT_STATUS status = Call(s.Entry.ListDevices, static_cast<void *>(&count), static_cast<void *>(nullptr),
                                  FtdiEntryPoints::Word(FT_LIST_NUMBER_ONLY));
    if (status == FT_OK)
        s.FtDeviceCount = static_cast<quint32>(count);
    return Checked(status, "GetFTDeviceCount");
}

FT_STATUS GetFTDeviceSerialNo(quint32 index)
{
    return ListByIndex(index, FT_OPEN_BY_SERIAL_NUMBER, FtSerialNumberSize, QStringLiteral("GetFTDeviceSerialNo"));
}

FT_STATUS GetFTDeviceDescription(quint32 index)
{
    return ListByIndex(index, FT_OPEN_BY_DESCRIPTION, FtDescriptionSize, QStringLiteral("GetFTDeviceDescription"));
}

FT_STATUS Open_USB_Device_By_Serial_Number(const QString &serialNumber)
{
    FtdiState &s = ftdi();
    char serial[FtOpenSerialMaxLength + 1] = {};
    const QByteArray bytes = serialNumber.toLatin1().left(FtOpenSerialMaxLength);
    std::memcpy(serial, bytes.constData(), static_cast<size_t>(bytes.size()));
    FtdiEntryPoints::Handle handle = nullptr;
    const FT_STATUS status = Call(s.Entry.OpenEx, static_cast<void *>(serial),
                                  FtdiEntryPoints::Word(FT_OPEN_BY_SERIAL_NUMBER), &handle);
    if (status == FT_OK)
        s.FtHandle = reinterpret_cast<quintptr>(handle);
    return Checked(status, "Open_USB_Device_By_Serial_Number");
}

FT_STATUS GetFTComPortNo(int &portNumber)
{
    long port = 0;
    const FT_STATUS status = Call(ftdi().Entry.GetComPortNumber, Handle(), &port);
    if (status == FT_OK)
        portNumber = static_cast<qint32>(port);
    return Checked(status, "GetFTComPortNo");
}

FT_STATUS D2xxClose()
{
    return Checked(Call(ftdi().Entry.Close, Handle()), "FT_Close");
}

quint32 D2xxRead(quint32 count)
{
    FtdiState &s = ftdi();
    return Transfer(s.Entry.Read, s.FtInBuffer.data(), count, "FT_Read");
}

quint32 D2xxWrite(quint32 count)
{
    FtdiState &s = ftdi();
    return Transfer(s.Entry.Write, s.FtOutBuffer.data(), count, "FT_Write");
}

FT_STATUS D2xxResetDevice()
{
    return Checked(Call(ftdi().Entry.ResetDevice, Handle()), "FT_ResetDevice");
}

FT_STATUS D2xxSetBaudRate()
{
    const int baud = ftdi().FtBaudRate;
    return Checked(Call(ftdi().Entry.SetBaudRate, Handle(), FtdiEntryPoints::Word(qMax(baud, 0))),
                   "FT_SetBaudRate");
}

FT_STATUS D2xxPurgeRx()
{
    return Checked(Call(ftdi().Entry.Purge, Handle(), FtdiEntryPoints::Word(FT_PURGE_RX)), "FT_Purge RX");
}

FT_STATUS D2xxPurgeTx()
{
    return Checked(Call(ftdi().Entry.Purge, Handle(), FtdiEntryPoints::Word(FT_PURGE_TX)), "FT_Purge TX");
}

FT_STATUS D2xxSetTimeouts(quint32 readTimeoutMs, quint32 writeTimeoutMs)
{
    return Checked(Call(ftdi().Entry.SetTimeouts, Handle(), FtdiEntryPoints::Word(readTimeoutMs),
                        FtdiEntryPoints::Word(writeTimeoutMs)),
                   "FT_SetTimeouts");
}

QString D2xxStatusName(FT_STATUS status)
{
    if (status >= KnownStatusCount)
        return QStringLiteral("FT-Errorcode not found: ") + QString::number(status);
    QString name = QString::fromLatin1(StatusTexts[status].name);
    if (status == FT_INVALID_HANDLE)
        name += QStringLiteral(" $") + QStringLiteral("%1").arg(ftdi().FtHandle, 8, 16, QLatin1Char('0')).toUpper();
    return name;
}

void D2xxReportError(const QString &routine, FT_STATUS status)
{
    if (status == FT_OK || !ftdi().FtReportErrors)
        return;
    const QString suffix = status < KnownStatusCount ? QString::fromLatin1(StatusTexts[status].suffix)
                                                     : QStringLiteral(" - ") + D2xxStatusName(status);
    rtl::ErrorMessage(routine + suffix);
}
