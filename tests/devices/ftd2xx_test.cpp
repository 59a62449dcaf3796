// The D2XX binding against the stand-in library of tests/fakes/ftd2xx.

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
        ResetFtdiState();
        resetFake(FakeLibrary);
        resetFake(PartialLibrary);
        ftdi().LibraryName = FakeLibrary;
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        // Two FTDI devices; only the second is an FT232R.
        qputenv("FAKE_FTD2XX_DEVICES", "FTA1B2C3|FT245R USB FIFO|12|-1;FTX9Y8Z7|FT232R USB UART|3|-1");
    }
    void TearDown() override
    {
        ResetFtdiState();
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
    ASSERT_TRUE(FTD2XXLibraryPresent());
    LoadFTD2XXLibrary();
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    ASSERT_EQ(GetFTDeviceCount(), FT_OK);
    EXPECT_EQ(ftdi().FtDeviceCount, 2u);
    EXPECT_EQ(GetFTDeviceSerialNo(1), FT_OK);
    EXPECT_EQ(ftdi().FtDeviceString, "FTX9Y8Z7");
    EXPECT_EQ(GetFTDeviceDescription(0), FT_OK);
    EXPECT_EQ(ftdi().FtDeviceString, "FT245R USB FIFO");
    // A failed query keeps the old text and reports the routine.
    EXPECT_EQ(GetFTDeviceSerialNo(5), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(ftdi().FtDeviceString, "FT245R USB FIFO");
    EXPECT_EQ(testkit::prompt().texts(), QStringList({"GetFTDeviceSerialNo - Device not found..."}));
}

// A window that searches its device every half second probes and loads the
// library on every search; the binding must survive that.
TEST_F(D2xx, ProbingAndLoadingAgainKeepTheBinding)
{
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(FTD2XXLibraryPresent()) << i;
        LoadFTD2XXLibrary();
        ASSERT_EQ(GetFTDeviceCount(), FT_OK) << i;
        EXPECT_EQ(ftdi().FtDeviceCount, 2u);
    }
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(D2xx, FindFtdiComPortsScansTheDevicesQuietly)
{
    // The scan unloads the library when done: a reference of our own keeps
    // the stand-in's counters.
    void *hold = dlopen(FakeLibrary.toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(FindFtdiComPorts(QStringLiteral("FT232R")), QStringList({"COM3"}));
    EXPECT_EQ(FindFtdiComPorts(QString()), QStringList({"COM3", "COM12"}));
    // The scan leaves error boxes off (its own failed reset included).
    EXPECT_FALSE(ftdi().FtReportErrors);
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
    EXPECT_FALSE(FTD2XXLibraryLoaded());
    // A device it has closed is never reached through its old handle.
    EXPECT_EQ(fakeStaleHandleCalls(), 0);
    dlclose(hold);
}

TEST_F(D2xx, MissingEntryPointsAreReportedAndNeverCalled)
{
    ftdi().LibraryName = PartialLibrary;
    LoadFTD2XXLibrary();
    ASSERT_TRUE(FTD2XXLibraryLoaded());
    // No COM port numbers on Linux is no fault; the others are.
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList({"D2XX dll error, FT_Write", "D2XX dll error, FT_SetTimeouts"}));
    testkit::prompt().clear();

    ASSERT_EQ(Open_USB_Device_By_Serial_Number(QStringLiteral("FTX9Y8Z7")), FT_OK);
    std::memcpy(ftdi().FtOutBuffer.data(), "abc", 3);
    EXPECT_EQ(D2xxWrite(3), 0u);
    EXPECT_EQ(ftdi().LastStatus, FT_OTHER_ERROR);
    int port = 99;
    EXPECT_EQ(GetFTComPortNo(port), FT_OTHER_ERROR);
    EXPECT_EQ(port, 99);
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList({"FT_Write - Other error ...", "GetFTComPortNo - Other error ..."}));
    // Without COM port numbers the FTDI ports come from the port catalogue.
    EXPECT_TRUE(FindFtdiComPorts(QString()).isEmpty());
}

TEST_F(D2xx, NoLibraryGivesNothingAndSaysNothing)
{
    ftdi().LibraryName = QStringLiteral("/nonexistent/libftd2xx.so");
    EXPECT_FALSE(FTD2XXLibraryPresent());
    LoadFTD2XXLibrary();
    EXPECT_FALSE(FTD2XXLibraryLoaded());
    EXPECT_TRUE(FindFtdiComPorts(QString()).isEmpty());
    ftdi().FtReportErrors = false;
    EXPECT_EQ(GetFTDeviceCount(), FT_OTHER_ERROR);
    EXPECT_EQ(ftdi().FtDeviceCount, 0u);
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(D2xx, StatusNamesAndReports)
{
    ftdi().FtHandle = 0xABCD;
    const struct {
        FT_STATUS status;
        const char *name;
    } names[] = {{FT_OK, "FT_SUCCESS"},
                 {FT_INVALID_HANDLE, "FT_INVALID_HANDLE $0000ABCD"},
                 {FT_DEVICE_NOT_OPENED_FOR_WRITE, "FT_DEVICE_NOT_OPENED_FOR_WRITE"},
                 {FT_OTHER_ERROR, "FT_OTHER_ERROR"},
                 {18, "FT-Errorcode not found: 18"}};
    for (const auto &n : names)
        EXPECT_EQ(D2xxStatusName(n.status), QString::fromLatin1(n.name)) << n.status;

    D2xxReportError(QStringLiteral("FT_Read"), FT_OK);
    D2xxReportError(QStringLiteral("FT_Read"), FT_IO_ERROR);
    D2xxReportError(QStringLiteral("FT_Purge RX"), FT_DEVICE_NOT_OPENED_FOR_ERASE);
    D2xxReportError(QStringLiteral("FT_Write"), 42);
    ftdi().FtReportErrors = false;
    D2xxReportError(QStringLiteral("FT_Read"), FT_IO_ERROR);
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
    LoadFTD2XXLibrary();
    ASSERT_EQ(Open_USB_Device_By_Serial_Number(QStringLiteral("FTX9Y8Z7")), FT_OK);
    const quintptr handle = ftdi().FtHandle;
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(D2xxSetTimeouts(200, 100), FT_OK);
    ftdi().FtBaudRate = 57600;
    EXPECT_EQ(D2xxSetBaudRate(), FT_OK);
    EXPECT_EQ(fakeBaudRate(0), 57600u);
    EXPECT_EQ(D2xxPurgeRx(), FT_OK);
    EXPECT_EQ(D2xxPurgeTx(), FT_OK);

    const QByteArray command = "$PFMSNP,*3A\r\n";
    std::memcpy(ftdi().FtOutBuffer.data(), command.constData(), size_t(command.size()));
    EXPECT_EQ(D2xxWrite(quint32(command.size())), quint32(command.size()));
    // Reads wait for the count up to the read time-out.
    const quint32 n = D2xxRead(100);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(ftdi().FtInBuffer.data()), int(n)),
              "$PFMSNP,B1NAV,,1234*5C\r\n");
    EXPECT_EQ(ftdi().LastStatus, FT_OK);
    EXPECT_EQ(D2xxRead(0), 0u);   // outside the buffer's range: refused
    EXPECT_EQ(ftdi().LastStatus, FT_INVALID_PARAMETER);
    EXPECT_EQ(D2xxRead(FtBufferSize + 1), 0u);
    testkit::prompt().clear();

    EXPECT_EQ(D2xxClose(), FT_OK);
    EXPECT_EQ(ftdi().FtHandle, handle);   // the variable keeps its value
    EXPECT_EQ(D2xxClose(), FT_INVALID_HANDLE);
    EXPECT_EQ(testkit::prompt().texts(), QStringList({"FT_Close - Invalid handle..."}));
}

} // namespace
