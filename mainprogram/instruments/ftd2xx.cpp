/*
 * Wraps the FTDI D2XX library, loaded at run time through QLibrary. load binds the entry points
 * into m_entry. Each wrapper calls through Call, which gives FT_OTHER_ERROR for an unbound entry.
 * It then passes the status through checked, which shows failures as error messages unless
 * m_reportErrors is off. free drops the bindings and the QLibrary object, but the file itself
 * stays loaded because of the unload hint.
 */
#include "mainprogram/instruments/ftd2xx.h"

#include "platform/prompt.h"

#include <cstring>

namespace {

// The status's name for D2xxStatusName, and the text that reportError appends to the routine.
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
// StatusTexts is indexed by the status value, so its order must follow the FT_STATUS numbering.
// Statuses from this count on are unknown.
constexpr FT_STATUS KnownStatusCount = sizeof(StatusTexts) / sizeof(StatusTexts[0]);

// Calls an entry point only when it is bound.
template <typename Fn, typename... Args>
FT_STATUS Call(Fn fn, Args... args)
{
    // An unbound entry point is treated like a failed call. checked then reports it as such.
    return fn ? fn(args...) : FT_OTHER_ERROR;
}

FtdiEntryPoints::Handle HandleOf(FtHandle handle)
{
    return reinterpret_cast<FtdiEntryPoints::Handle>(handle);
}

// A zero-terminated text of at most `size` bytes.
QString TextOf(const char *buffer, int size)
{
    // strnlen stops at size, so a buffer without a terminator gives at most size characters.
    return QString::fromLatin1(buffer, static_cast<int>(strnlen(buffer, static_cast<size_t>(size))));
}

template <typename T>
void Bind(QLibrary &lib, T &entry, const char *symbol, const char *missingText)
{
    // resolve gives null for a missing symbol. The entry then stays null, and Call returns
    // FT_OTHER_ERROR for it. A message is shown only when missingText is given.
    entry = reinterpret_cast<T>(lib.resolve(symbol));
    if (!entry && missingText)
        rtl::ShowMessage(QString::fromLatin1(missingText));
}

} // namespace

QString &D2xxLibraryFile()
{
    // One name for the whole program, created on first use. It is returned by reference so it can
    // be set.
    static QString file = QString::fromLatin1(DefaultFTD2XXLibraryName);
    return file;
}

D2xxLibrary::D2xxLibrary(QString file)
    : m_file(std::move(file))
{
}

D2xxLibrary::~D2xxLibrary()
{
    // Leaves the object without bindings; the file stays loaded.
    free();
}

namespace {

// Qt keeps one handle per library file for all its QLibrary objects, and
// unloading through any of them would unload the file under every other
// binding (a window's, a port search's): once loaded, the file stays.
std::unique_ptr<QLibrary> LibraryOf(const QString &file)
{
    auto lib = std::make_unique<QLibrary>(file);
    // PreventUnloadHint keeps the file loaded after the QLibrary object is destroyed.
    lib->setLoadHints(lib->loadHints() | QLibrary::PreventUnloadHint);
    return lib;
}

} // namespace

bool D2xxLibrary::present()
{
    // A probe only: the temporary QLibrary is destroyed at once, the file stays loaded, and
    // nothing is bound.
    return loaded() || LibraryOf(m_file)->load();
}

void D2xxLibrary::load()
{
    // The QLibrary object is made only once. A failed load returns with m_library still empty and
    // binds nothing.
    if (!m_library) {
        std::unique_ptr<QLibrary> lib = LibraryOf(m_file);
        if (!lib->load())
            return;
        m_library = std::move(lib);
    }
    // Loading again binds every entry point again.
    m_entry = FtdiEntryPoints{};
    QLibrary &l = *m_library;
    FtdiEntryPoints &e = m_entry;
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

void D2xxLibrary::free()
{
    // The entries are cleared before the library object goes. Later calls then find null pointers
    // and return FT_OTHER_ERROR instead of calling into the library.
    m_entry = FtdiEntryPoints{};
    m_library.reset();
}

void D2xxLibrary::reportError(const QString &routine, FT_STATUS status, FtHandle handle)
{
    // With m_reportErrors off, failures are returned to the caller but shown to no one.
    if (status == FT_OK || !m_reportErrors)
        return;
    // A known status appends the table's suffix, for example "FT_Read - Device not found...". Any
    // other status appends " - FT-Errorcode not found: n".
    const QString suffix = status < KnownStatusCount ? QString::fromLatin1(StatusTexts[status].suffix)
                                                     : QStringLiteral(" - ") + D2xxStatusName(status, handle);
    rtl::ErrorMessage(routine + suffix);
}

FT_STATUS D2xxLibrary::checked(FT_STATUS status, const char *routine, FtHandle handle)
{
    // The status is returned unchanged, so the wrappers can return checked(...) directly.
    if (status != FT_OK)
        reportError(QString::fromLatin1(routine), status, handle);
    return status;
}

FT_STATUS D2xxLibrary::listByIndex(quint32 index, quint32 flag, int size, const char *routine, QString &text)
{
    // The buffer is zeroed and one byte longer than the description field, so the text stays
    // terminated when the library fills the whole field.
    char buffer[FtDescriptionSize + 1] = {};
    // With FT_LIST_BY_INDEX, the index itself travels in the pointer argument, not a pointer to
    // it.
    const FT_STATUS status = Call(m_entry.ListDevices, reinterpret_cast<void *>(quintptr(index)),
                                  static_cast<void *>(buffer), FtdiEntryPoints::Word(FT_LIST_BY_INDEX | flag));
    // On failure, text keeps its old value.
    if (status == FT_OK)
        text = TextOf(buffer, size);
    return checked(status, routine);
}

FT_STATUS D2xxLibrary::deviceCount(quint32 &count)
{
    FtdiEntryPoints::Word n = 0;
    // FT_LIST_NUMBER_ONLY writes the device count into n.
    const FT_STATUS status = Call(m_entry.ListDevices, static_cast<void *>(&n), static_cast<void *>(nullptr),
                                  FtdiEntryPoints::Word(FT_LIST_NUMBER_ONLY));
    if (status == FT_OK)
        count = static_cast<quint32>(n);
    return checked(status, "GetFTDeviceCount");
}

FT_STATUS D2xxLibrary::serialNumber(quint32 index, QString &serial)
{
    return listByIndex(index, FT_OPEN_BY_SERIAL_NUMBER, FtSerialNumberSize, "GetFTDeviceSerialNo", serial);
}

FT_STATUS D2xxLibrary::description(quint32 index, QString &description)
{
    return listByIndex(index, FT_OPEN_BY_DESCRIPTION, FtDescriptionSize, "GetFTDeviceDescription", description);
}

FT_STATUS D2xxLibrary::openBySerialNumber(const QString &serialNumber, FtHandle &handle)
{
    char serial[FtOpenSerialMaxLength + 1] = {};
    // The serial number is cut to FtOpenSerialMaxLength Latin-1 bytes. The zeroed array keeps it
    // terminated.
    const QByteArray bytes = serialNumber.toLatin1().left(FtOpenSerialMaxLength);
    std::memcpy(serial, bytes.constData(), static_cast<size_t>(bytes.size()));
    FtdiEntryPoints::Handle opened = nullptr;
    const FT_STATUS status = Call(m_entry.OpenEx, static_cast<void *>(serial),
                                  FtdiEntryPoints::Word(FT_OPEN_BY_SERIAL_NUMBER), &opened);
    // handle is written only on success.
    if (status == FT_OK)
        handle = reinterpret_cast<FtHandle>(opened);
    return checked(status, "Open_USB_Device_By_Serial_Number");
}

FT_STATUS D2xxLibrary::comPortNumber(FtHandle handle, int &portNumber)
{
    long port = 0;
    const FT_STATUS status = Call(m_entry.GetComPortNumber, HandleOf(handle), &port);
    if (status == FT_OK)
        portNumber = static_cast<qint32>(port);
    return checked(status, "GetFTComPortNo", handle);
}

FT_STATUS D2xxLibrary::close(FtHandle handle)
{
    return checked(Call(m_entry.Close, HandleOf(handle)), "FT_Close", handle);
}

FT_STATUS D2xxLibrary::read(FtHandle handle, quint8 *buffer, quint32 count, quint32 &done)
{
    FtdiEntryPoints::Word moved = 0;
    FT_STATUS status = FT_INVALID_PARAMETER;
    // A count of 0 or above FtBufferSize never reaches the library and is reported as
    // FT_INVALID_PARAMETER.
    if (count >= 1 && count <= FtBufferSize)
        status = Call(m_entry.Read, HandleOf(handle), static_cast<void *>(buffer), FtdiEntryPoints::Word(count), &moved);
    // done is never more than count, and it is 0 when the call was not made.
    done = static_cast<quint32>(qMin<FtdiEntryPoints::Word>(moved, count));
    return checked(status, "FT_Read", handle);
}

FT_STATUS D2xxLibrary::write(FtHandle handle, const quint8 *buffer, quint32 count, quint32 &done)
{
    FtdiEntryPoints::Word moved = 0;
    FT_STATUS status = FT_INVALID_PARAMETER;
    if (count >= 1 && count <= FtBufferSize)
        status = Call(m_entry.Write, HandleOf(handle), const_cast<void *>(static_cast<const void *>(buffer)),
                      FtdiEntryPoints::Word(count), &moved);
    done = static_cast<quint32>(qMin<FtdiEntryPoints::Word>(moved, count));
    return checked(status, "FT_Write", handle);
}

FT_STATUS D2xxLibrary::resetDevice(FtHandle handle)
{
    return checked(Call(m_entry.ResetDevice, HandleOf(handle)), "FT_ResetDevice", handle);
}

FT_STATUS D2xxLibrary::setBaudRate(FtHandle handle, int baud)
{
    // A negative baud rate is passed as 0.
    return checked(Call(m_entry.SetBaudRate, HandleOf(handle), FtdiEntryPoints::Word(qMax(baud, 0))),
                   "FT_SetBaudRate", handle);
}

FT_STATUS D2xxLibrary::purgeRx(FtHandle handle)
{
    return checked(Call(m_entry.Purge, HandleOf(handle), FtdiEntryPoints::Word(FT_PURGE_RX)), "FT_Purge RX", handle);
}

FT_STATUS D2xxLibrary::purgeTx(FtHandle handle)
{
    return checked(Call(m_entry.Purge, HandleOf(handle), FtdiEntryPoints::Word(FT_PURGE_TX)), "FT_Purge TX", handle);
}

FT_STATUS D2xxLibrary::setTimeouts(FtHandle handle, quint32 readTimeoutMs, quint32 writeTimeoutMs)
{
    return checked(Call(m_entry.SetTimeouts, HandleOf(handle), FtdiEntryPoints::Word(readTimeoutMs),
                        FtdiEntryPoints::Word(writeTimeoutMs)),
                   "FT_SetTimeouts", handle);
}

QString D2xxStatusName(FT_STATUS status, FtHandle handle)
{
    // An unknown status shows only its number, without the handle.
    if (status >= KnownStatusCount)
        return QStringLiteral("FT-Errorcode not found: ") + QString::number(status);
    QString name = QString::fromLatin1(StatusTexts[status].name);
    if (status == FT_INVALID_HANDLE)
        name += QStringLiteral(" $") + QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper();
    return name;
}
