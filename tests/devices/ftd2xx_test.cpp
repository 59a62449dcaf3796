// The D2XX binding and the D2XX port against the stand-in library of
// tests/fakes/ftd2xx.

#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/ftdiavail.h"
#include "mainprogram/instruments/portcatalog.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"

#include <QLibrary>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

const QString FakeLibrary = QStringLiteral(VTX_FAKE_FTD2XX);
const QString PartialLibrary = QStringLiteral(VTX_FAKE_FTD2XX_PARTIAL);

class D2xx : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFake(FakeLibrary);
        resetFake(PartialLibrary);
        D2xxLibraryFile() = FakeLibrary;
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        // Two FTDI devices; only the second is an FT232R.
        qputenv("FAKE_FTD2XX_DEVICES", "FTA1B2C3|FT245R USB FIFO|12|-1;FTX9Y8Z7|FT232R USB UART|3|-1");
    }
    void TearDown() override
    {
        D2xxLibraryFile() = QString::fromLatin1(DefaultFTD2XXLibraryName);
        qunsetenv("FAKE_FTD2XX_DEVICES");
        portCatalogState().Scan = nullptr;
    }
    static void resetFake(const QString &path)
    {
        QLibrary lib(path);
        if (auto reset = reinterpret_cast<void (*)()>(lib.resolve("FakeFtd2xxReset")))
            reset();
    }
    static int fakeStaleHandleCalls()
    {
        QLibrary lib(FakeLibrary);
        auto calls = reinterpret_cast<int (*)()>(lib.resolve("FakeFtd2xxStaleHandleCalls"));
        return calls ? calls() : -1;
    }
    static quint32 fakeBaudRate(int index)
    {
        QLibrary lib(FakeLibrary);
        auto baud = reinterpret_cast<quint32 (*)(int)>(lib.resolve("FakeFtd2xxBaudRate"));
        return baud ? baud(index) : 0;
    }
};

TEST_F(D2xx, ListsTwoDevicesBySerialNumberAndDescription)
{
    D2xxLibrary lib;
    ASSERT_TRUE(lib.present());
    lib.load();
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    quint32 count = 0;
    ASSERT_EQ(lib.deviceCount(count), FT_OK);
    EXPECT_EQ(count, 2u);
    QString text;
    EXPECT_EQ(lib.serialNumber(1, text), FT_OK);
    EXPECT_EQ(text, "FTX9Y8Z7");
    EXPECT_EQ(lib.description(0, text), FT_OK);
    EXPECT_EQ(text, "FT245R USB FIFO");
    // A failed query keeps the old text and reports the routine.
    EXPECT_EQ(lib.serialNumber(5, text), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(text, "FT245R USB FIFO");
    EXPECT_EQ(testkit::prompt().texts(), QStringList({"GetFTDeviceSerialNo - Device not found..."}));
}

// A window that searches its device every half second probes and loads the
// library on every search; the binding must survive that, and so must a
// second binding of the same file.
TEST_F(D2xx, ProbingAndLoadingAgainKeepTheBinding)
{
    D2xxLibrary lib;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(lib.present()) << i;
        lib.load();
        quint32 count = 0;
        ASSERT_EQ(lib.deviceCount(count), FT_OK) << i;
        EXPECT_EQ(count, 2u);
        D2xxLibrary other;
        other.load();
    }
    EXPECT_TRUE(lib.loaded());
    quint32 count = 0;
    EXPECT_EQ(lib.deviceCount(count), FT_OK);
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(D2xx, FindFtdiComPortsScansTheDevicesQuietly)
{
    // The scan unloads its binding when done: a reference of our own keeps
    // the stand-in's counters.
    void *hold = dlopen(FakeLibrary.toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(hold, nullptr);
    D2xxLibrary window;
    window.load();
    EXPECT_EQ(FindFtdiComPorts(QStringLiteral("FT232R")), QStringList({"COM3"}));
    EXPECT_EQ(FindFtdiComPorts(QString()), QStringList({"COM3", "COM12"}));
    // The scan's own failed reset stays silent; another binding's reports
    // are its own and stay on.
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    EXPECT_TRUE(window.reportErrors());
    // A device it has closed is never reached through its old handle.
    EXPECT_EQ(fakeStaleHandleCalls(), 0);
    dlclose(hold);
}

TEST_F(D2xx, MissingEntryPointsAreReportedAndNeverCalled)
{
    D2xxLibrary lib(PartialLibrary);
    lib.load();
    ASSERT_TRUE(lib.loaded());
    // No COM port numbers on Linux is no fault; the others are.
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList({"D2XX dll error, FT_Write", "D2XX dll error, FT_SetTimeouts"}));
    testkit::prompt().clear();

    FtHandle handle = 0;
    ASSERT_EQ(lib.openBySerialNumber(QStringLiteral("FTX9Y8Z7"), handle), FT_OK);
    quint32 done = 7;
    EXPECT_EQ(lib.write(handle, reinterpret_cast<const quint8 *>("abc"), 3, done), FT_OTHER_ERROR);
    EXPECT_EQ(done, 0u);
    int port = 99;
    EXPECT_EQ(lib.comPortNumber(handle, port), FT_OTHER_ERROR);
    EXPECT_EQ(port, 99);
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList({"FT_Write - Other error ...", "GetFTComPortNo - Other error ..."}));
    // Without COM port numbers the FTDI ports come from the port catalogue.
    D2xxLibraryFile() = PartialLibrary;
    EXPECT_TRUE(FindFtdiComPorts(QString()).isEmpty());
}

TEST_F(D2xx, NoLibraryGivesNothingAndSaysNothing)
{
    D2xxLibraryFile() = QStringLiteral("/nonexistent/libftd2xx.so");
    D2xxLibrary lib;
    EXPECT_FALSE(lib.present());
    lib.load();
    EXPECT_FALSE(lib.loaded());
    EXPECT_TRUE(FindFtdiComPorts(QString()).isEmpty());
    lib.setReportErrors(false);
    quint32 count = 0;
    EXPECT_EQ(lib.deviceCount(count), FT_OTHER_ERROR);
    EXPECT_EQ(count, 0u);
    // The bus of a window: absent, no devices.
    FtdiBus bus;
    EXPECT_FALSE(bus.present());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(D2xx, StatusNamesAndReports)
{
    const struct {
        FT_STATUS status;
        const char *name;
    } names[] = {{FT_OK, "FT_SUCCESS"},
                 {FT_INVALID_HANDLE, "FT_INVALID_HANDLE $0000ABCD"},
                 {FT_DEVICE_NOT_OPENED_FOR_WRITE, "FT_DEVICE_NOT_OPENED_FOR_WRITE"},
                 {FT_OTHER_ERROR, "FT_OTHER_ERROR"},
                 {18, "FT-Errorcode not found: 18"}};
    for (const auto &n : names)
        EXPECT_EQ(D2xxStatusName(n.status, 0xABCD), QString::fromLatin1(n.name)) << n.status;

    D2xxLibrary lib;
    lib.reportError(QStringLiteral("FT_Read"), FT_OK);
    lib.reportError(QStringLiteral("FT_Read"), FT_IO_ERROR);
    lib.reportError(QStringLiteral("FT_Purge RX"), FT_DEVICE_NOT_OPENED_FOR_ERASE);
    lib.reportError(QStringLiteral("FT_Write"), 42);
    lib.setReportErrors(false);
    lib.reportError(QStringLiteral("FT_Read"), FT_IO_ERROR);
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList({"FT_Read - General IO error...", "FT_Purge RX Device not opened for erase...",
                           "FT_Write - FT-Errorcode not found: 42"}));
    EXPECT_EQ(testkit::prompt().messages.first().kind, rtl::MessageKind::Error);
}

TEST_F(D2xx, BytesGoToTheInstrumentAndBack)
{
    testkit::PtyInstrument sim(testkit::PtyInstrument::Transport::SocketPair);
    sim.answer("$PFMSNP,", "$PFMSNP,B1NAV,,1234*5C\r\n", 20);
    qputenv("FAKE_FTD2XX_DEVICES", "FTX9Y8Z7|FT232R USB UART|3|" + QByteArray::number(sim.programFd()));
    D2xxLibrary lib;
    lib.load();
    FtHandle handle = 0;
    ASSERT_EQ(lib.openBySerialNumber(QStringLiteral("FTX9Y8Z7"), handle), FT_OK);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(lib.setTimeouts(handle, 200, 100), FT_OK);
    EXPECT_EQ(lib.setBaudRate(handle, 57600), FT_OK);
    EXPECT_EQ(fakeBaudRate(0), 57600u);
    EXPECT_EQ(lib.purgeRx(handle), FT_OK);
    EXPECT_EQ(lib.purgeTx(handle), FT_OK);

    const QByteArray command = "$PFMSNP,*3A\r\n";
    quint32 done = 0;
    EXPECT_EQ(lib.write(handle, reinterpret_cast<const quint8 *>(command.constData()), quint32(command.size()), done),
              FT_OK);
    EXPECT_EQ(done, quint32(command.size()));
    // Reads wait for the count up to the read time-out.
    QByteArray in(FtBufferSize + 1, '\0');
    EXPECT_EQ(lib.read(handle, reinterpret_cast<quint8 *>(in.data()), 100, done), FT_OK);
    EXPECT_EQ(in.left(int(done)), "$PFMSNP,B1NAV,,1234*5C\r\n");
    // Outside the buffer's range: refused.
    EXPECT_EQ(lib.read(handle, reinterpret_cast<quint8 *>(in.data()), 0, done), FT_INVALID_PARAMETER);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(lib.read(handle, reinterpret_cast<quint8 *>(in.data()), FtBufferSize + 1, done), FT_INVALID_PARAMETER);
    testkit::prompt().clear();

    EXPECT_EQ(lib.close(handle), FT_OK);
    EXPECT_EQ(lib.close(handle), FT_INVALID_HANDLE);
    EXPECT_EQ(testkit::prompt().texts(), QStringList({"FT_Close - Invalid handle..."}));
}

// A bridge unplugged since the search: its port does not open, the failed
// open is reported once, and nothing goes through a handle that is not open.
TEST_F(D2xx, PortOfAnUnpluggedBridge)
{
    testkit::PtyInstrument sim(testkit::PtyInstrument::Transport::SocketPair);
    qputenv("FAKE_FTD2XX_DEVICES", "FTX9Y8Z7|FT232R USB UART|3|" + QByteArray::number(sim.programFd()));
    D2xxLibrary lib;
    lib.load();
    D2xxDevicePort port(lib);
    port.setSerialNumber(QStringLiteral("FTX9Y8Z7"));
    ASSERT_TRUE(port.open());
    port.close();

    qputenv("FAKE_FTD2XX_DEVICES", "");
    EXPECT_FALSE(port.open());
    EXPECT_EQ(port.errorText(), QStringLiteral("FT_DEVICE_NOT_FOUND"));
    EXPECT_FALSE(port.write("$PFMSNP,*3A\r\n"));
    EXPECT_FALSE(port.waitForBytes(1, 500));
    port.purge();
    port.close();
    EXPECT_EQ(testkit::prompt().texts(), QStringList({"Open_USB_Device_By_Serial_Number - Device not found..."}));
    EXPECT_EQ(fakeStaleHandleCalls(), 0);
    EXPECT_TRUE(sim.received().isEmpty());
}

} // namespace
