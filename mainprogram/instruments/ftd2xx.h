#pragma once
// The FTDI D2XX driver library, bound by name at run time.
//
// Some instruments sit behind an FTDI USB bridge that is driven through the
// vendor's D2XX library instead of a serial port. The program does not link
// against it: LoadFTD2XXLibrary binds it by name when a window needs it, and
// without it every D2XX feature is unavailable while the rest runs. One
// device is open at a time; bytes move through the two fixed buffers of the
// state below. Failed calls return the library's status and, while
// FtReportErrors is set, show an error box naming the routine.
//
// A window uses it as:
//   if (!FTD2XXLibraryPresent()) { ...tell the user...; return; }
//   LoadFTD2XXLibrary();
//   GetFTDeviceCount();                       // ftdi().FtDeviceCount
//   GetFTDeviceSerialNo(i);                   // ftdi().FtDeviceString
//   Open_USB_Device_By_Serial_Number(serial);
//   ftdi().FtBaudRate = 57600; D2xxSetBaudRate();
//   memcpy(ftdi().FtOutBuffer.data(), ...); D2xxWrite(n);
//   n = D2xxRead(100);                        // ftdi().FtInBuffer
//   D2xxClose();

#include <QLibrary>
#include <QString>
#include <array>
#include <memory>

using FT_STATUS = quint32;

// Status codes of the library.
enum : FT_STATUS {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_OTHER_ERROR = 17,
};

// Flags and masks the program passes.
constexpr quint32 FT_LIST_NUMBER_ONLY = 0x80000000;
constexpr quint32 FT_LIST_BY_INDEX = 0x40000000;
constexpr quint32 FT_OPEN_BY_SERIAL_NUMBER = 1;
constexpr quint32 FT_OPEN_BY_DESCRIPTION = 2;
constexpr quint32 FT_PURGE_RX = 1;
constexpr quint32 FT_PURGE_TX = 2;

constexpr int FtBufferSize = 65536;
constexpr int FtSerialNumberSize = 16;
constexpr int FtDescriptionSize = 64;
constexpr int FtOpenSerialMaxLength = 49;

// The vendor's library on this system.
#ifdef Q_OS_WIN
constexpr char DefaultFTD2XXLibraryName[] = "FTD2XX.DLL";
#else
constexpr char DefaultFTD2XXLibraryName[] = "libftd2xx.so";
#endif

// Entry points as the program calls them. Words are passed as unsigned long
// and out-words given zeroed unsigned long room, so the binding holds
// whether a build of the library uses 32- or 64-bit words (both have been
// shipped); statuses are small and read as 32 bits.
#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
#define VTX_FTAPI __stdcall
#else
#define VTX_FTAPI
#endif
struct FtdiEntryPoints {
    using Handle = void *;
    using Word = unsigned long;
    FT_STATUS(VTX_FTAPI *GetComPortNumber)(Handle, long *) = nullptr;
    FT_STATUS(VTX_FTAPI *ListDevices)(void *, void *, Word) = nullptr;
    FT_STATUS(VTX_FTAPI *Open)(int, Handle *) = nullptr;
    FT_STATUS(VTX_FTAPI *OpenEx)(void *, Word, Handle *) = nullptr;
    FT_STATUS(VTX_FTAPI *Close)(Handle) = nullptr;
    FT_STATUS(VTX_FTAPI *Read)(Handle, void *, Word, Word *) = nullptr;
    FT_STATUS(VTX_FTAPI *Write)(Handle, void *, Word, Word *) = nullptr;
    FT_STATUS(VTX_FTAPI *ResetDevice)(Handle) = nullptr;
    FT_STATUS(VTX_FTAPI *SetBaudRate)(Handle, Word) = nullptr;
    FT_STATUS(VTX_FTAPI *Purge)(Handle, Word) = nullptr;
    FT_STATUS(VTX_FTAPI *SetTimeouts)(Handle, Word, Word) = nullptr;
    FT_STATUS(VTX_FTAPI *GetDriverVersion)(Handle, Word *) = nullptr;
    FT_STATUS(VTX_FTAPI *GetLibraryVersion)(Word *) = nullptr;
    FT_STATUS(VTX_FTAPI *GetDeviceInfo)(Handle, Word *, Word *, char *, char *, void *) = nullptr;
};

// The unit's state, shared with the callers.
struct FtdiState {
    FtdiState();
    // The library to bind: a file name searched on the library path, or a
    // full path (the settings may name another).
    QString LibraryName = QString::fromLatin1(DefaultFTD2XXLibraryName);
    std::unique_ptr<QLibrary> Library;
    QString BoundName;              // the LibraryName the binding was made from
    FtdiEntryPoints Entry;

    quintptr FtHandle = 0;          // the open device; one at a time
    int FtBaudRate = 0;             // what D2xxSetBaudRate applies
    std::array<quint8, FtBufferSize> FtInBuffer{};
    std::array<quint8, FtBufferSize> FtOutBuffer{};
    quint32 FtDeviceCount = 0;
    QString FtDeviceString;         // serial number or description of the last query
    bool FtReportErrors = true;
    FT_STATUS LastStatus = FT_OK;   // of the last D2xxRead or D2xxWrite
};
FtdiState &ftdi();
// Releases the library and puts every value back to its start (tests).
void ResetFtdiState();

// Whether the library can be loaded at all (nothing is bound).
bool FTD2XXLibraryPresent();
// Loads the library and binds its entry points; a missing library does
// nothing and says nothing, each missing entry point shows a message. Calls
// through a missing entry point are not made: they return FT_OTHER_ERROR.
void LoadFTD2XXLibrary();
void FreeFTD2XXLibrary();
bool FTD2XXLibraryLoaded();

FT_STATUS GetFTDeviceCount();
FT_STATUS GetFTDeviceSerialNo(quint32 index);
FT_STATUS GetFTDeviceDescription(quint32 index);
FT_STATUS Open_USB_Device_By_Serial_Number(const QString &serialNumber);
// The open device's virtual COM port number. The vendor's Linux library has
// no such call: then FT_OTHER_ERROR and the port stays as it was.
FT_STATUS GetFTComPortNo(int &portNumber);
FT_STATUS D2xxClose();
// Bytes read into / written from the buffers (count 1 .. FtBufferSize; a
// count outside that is refused with FT_INVALID_PARAMETER and nothing
// moves); the status goes to LastStatus.
quint32 D2xxRead(quint32 count);
quint32 D2xxWrite(quint32 count);
FT_STATUS D2xxResetDevice();
FT_STATUS D2xxSetBaudRate();
FT_STATUS D2xxPurgeRx();
FT_STATUS D2xxPurgeTx();
FT_STATUS D2xxSetTimeouts(quint32 readTimeoutMs, quint32 writeTimeoutMs);

// "FT_SUCCESS", "FT_INVALID_HANDLE $0000ABCD" ... "FT-Errorcode not found: 18".
QString D2xxStatusName(FT_STATUS status);
// The error box of a failed call (nothing for FT_OK or while
// FtReportErrors is off).
void D2xxReportError(const QString &routine, FT_STATUS status);
