#pragma once
// The FTDI D2XX driver library, bound by name at run time.
//
// Some instruments sit behind an FTDI USB bridge that is driven through the
// vendor's D2XX library instead of a serial port. The program does not link
// against it: a D2xxLibrary binds it by name when a window needs it, and
// without it every D2XX feature is unavailable while the rest runs. The
// binding is an object of its user (a window, a port search); the handle of
// an open device and the bytes on their way belong to the port that opened
// it (d2xxport.h).
//
//   D2xxLibrary lib;
//   if (!lib.present()) { ...tell the user...; return; }
//   lib.load();
//   quint32 count = 0;
//   lib.deviceCount(count);
//   QString serial;
//   lib.serialNumber(0, serial);
//   FtHandle h = 0;
//   if (lib.openBySerialNumber(serial, h) == FT_OK) { ...; lib.close(h); }

#include <QLibrary>
#include <QString>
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

// The file the binding loads: the vendor's library on this system unless
// set otherwise (a test names its stand-in).
QString &D2xxLibraryFile();

// A device handle of the library (0: none).
using FtHandle = quintptr;

// One binding of the library. A window, a port search or a test makes its
// own; the file, once loaded, stays loaded for the others. Failed calls return the
// library's status and, while error reports are on, show an error box
// naming the routine. The binding keeps no device: every call takes the
// handle it works on (the port keeps its handle, d2xxport.h).
class D2xxLibrary {
public:
    explicit D2xxLibrary(QString file = D2xxLibraryFile());
    ~D2xxLibrary();
    D2xxLibrary(const D2xxLibrary &) = delete;
    D2xxLibrary &operator=(const D2xxLibrary &) = delete;

    QString file() const { return m_file; }
    // Whether the library can be loaded at all (nothing is bound).
    bool present();
    // Loads the library and binds its entry points; a missing library does
    // nothing and says nothing, each missing entry point shows a message.
    // Calls through a missing entry point are not made: they return
    // FT_OTHER_ERROR.
    void load();
    void free();
    bool loaded() const { return m_library != nullptr; }
    const FtdiEntryPoints &entryPoints() const { return m_entry; }

    // Error boxes of failed calls (on at the start).
    void setReportErrors(bool on) { m_reportErrors = on; }
    bool reportErrors() const { return m_reportErrors; }

    FT_STATUS deviceCount(quint32 &count);
    // Serial number (at most 16 characters) and description (at most 64)
    // of device `index` (0-based); the text is set only on success.
    FT_STATUS serialNumber(quint32 index, QString &serial);
    FT_STATUS description(quint32 index, QString &description);
    FT_STATUS openBySerialNumber(const QString &serial, FtHandle &handle);
    // The open device's virtual COM port number. The vendor's Linux library
    // has no such call: then FT_OTHER_ERROR and the port stays as it was.
    FT_STATUS comPortNumber(FtHandle handle, int &portNumber);
    FT_STATUS close(FtHandle handle);
    // Count 1 .. FtBufferSize bytes (a count outside is refused with
    // FT_INVALID_PARAMETER and nothing moves); `done` the bytes moved.
    FT_STATUS read(FtHandle handle, quint8 *buffer, quint32 count, quint32 &done);
    FT_STATUS write(FtHandle handle, const quint8 *buffer, quint32 count, quint32 &done);
    FT_STATUS resetDevice(FtHandle handle);
    FT_STATUS setBaudRate(FtHandle handle, int baud);
    FT_STATUS purgeRx(FtHandle handle);
    FT_STATUS purgeTx(FtHandle handle);
    FT_STATUS setTimeouts(FtHandle handle, quint32 readTimeoutMs, quint32 writeTimeoutMs);

    // The error box of a failed call (nothing for FT_OK or while reports
    // are off); `handle` names the device of an invalid-handle status.
    void reportError(const QString &routine, FT_STATUS status, FtHandle handle = 0);

private:
    FT_STATUS checked(FT_STATUS status, const char *routine, FtHandle handle = 0);
    FT_STATUS listByIndex(quint32 index, quint32 flag, int size, const char *routine, QString &text);

    QString m_file;
    std::unique_ptr<QLibrary> m_library;
    FtdiEntryPoints m_entry;
    bool m_reportErrors = true;
};

// "FT_SUCCESS", "FT_INVALID_HANDLE $0000ABCD" (with the handle the call was
// made with) ... "FT-Errorcode not found: 18".
QString D2xxStatusName(FT_STATUS status, FtHandle handle = 0);
