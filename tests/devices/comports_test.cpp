// Port catalogue and the port lists of the port choosers.

#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/ftdiavail.h"
#include "mainprogram/instruments/portcatalog.h"

#include <gtest/gtest.h>

namespace {

// A port with USB ids; OnBoard leaves the USB fields at the struct's defaults.
SystemSerialPort Usb(const char *device, const char *maker, const char *product, quint16 vid, quint16 pid)
{
    SystemSerialPort p;
    p.Device = QString::fromLatin1(device);
    p.Manufacturer = QString::fromLatin1(maker);
    p.Product = QString::fromLatin1(product);
    p.HasUsbIds = true;
    p.VendorId = vid;
    p.ProductId = pid;
    return p;
}

SystemSerialPort OnBoard(const char *device)
{
    SystemSerialPort p;
    p.Device = QString::fromLatin1(device);
    return p;
}

// The port lists over a port list the test gives instead of the machine's.
class PortLists : public ::testing::Test {
protected:
    // An environment setting on the machine must not leak into the lists. The scan returns the
    // test's ports, and the driver library path points nowhere, so FTDI lookups go without it.
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        // The lambda reads system on every scan, so a test may set or extend it after SetUp.
        portCatalogState().Scan = [this] { return system; };
        D2xxLibraryFile() = QStringLiteral("/nonexistent/libftd2xx.so");
    }
    // Restores the real scan, the environment and the default driver library for later tests.
    void TearDown() override
    {
        portCatalogState().Scan = nullptr;
        qunsetenv(ExtraComPortsVariable);
        D2xxLibraryFile() = QString::fromLatin1(DefaultFTD2XXLibraryName);
    }
    QList<SystemSerialPort> system;
};

// Expected entries are built with ComPortName, so they follow its naming, such as "COM1".
QStringList Names(std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << ComPortName(n);
    return list;
}

TEST_F(PortLists, CatalogueNumbersUsbThenAcmThenOnBoardInNaturalOrder)
{
    // ttyUSB ports come first, ttyUSB2 before ttyUSB10 as numbers rather than text, then ttyACM0,
    // then the on-board ports. ttyAMA0 does not appear, and the doubled ttyS0 is listed once.
    system = {OnBoard("/dev/ttyS1"), Usb("/dev/ttyUSB10", "FTDI", "FT232R USB UART", 0x0403, 0x6001),
              OnBoard("/dev/ttyS0"), Usb("/dev/ttyACM0", "Flymaster", "GPS SD", 0x2341, 0x0042),
              Usb("/dev/ttyUSB2", "Prolific Technology Inc.", "USB-Serial Controller", 0x067b, 0x2303),
              OnBoard("/dev/ttyAMA0"), OnBoard("/dev/ttyS0")};
    const QList<ComPort> c = ComPortCatalog();
    QStringList devices;
    for (const ComPort &p : c)
        devices << QString::number(p.Number) + QLatin1Char('=') + p.Device;
    EXPECT_EQ(devices, QStringList({"1=/dev/ttyUSB2", "2=/dev/ttyUSB10", "3=/dev/ttyACM0", "4=/dev/ttyS0",
                                    "5=/dev/ttyS1"}));
    // A USB entry reads "maker product [VID:PID] (device)", with the ids as four upper-case hex
    // digits.
    EXPECT_EQ(c[0].FriendlyText, "Prolific Technology Inc. USB-Serial Controller [067B:2303] (/dev/ttyUSB2)");
    EXPECT_EQ(c[0].Enumerator, "USB");
    EXPECT_EQ(c[3].Enumerator, "SERIAL");
    EXPECT_EQ(ComPortDevice(3), "/dev/ttyACM0");
    // A number beyond the catalogue gives an empty device.
    EXPECT_EQ(ComPortDevice(6), "");
}

TEST_F(PortLists, PortsFromTheEnvironmentKeepTheirNumbersAndOthersMovePast)
{
    system = {Usb("/dev/ttyUSB0", "FTDI", "FT232R USB UART", 0x0403, 0x6001), OnBoard("/dev/ttyS0"),
              OnBoard("/dev/ttyS1")};
    // Entries are "number|device|text" separated by ";". The non-numeric, zero and device-less
    // entries are dropped, and the two valid ones keep numbers 1 and 2.
    qputenv(ExtraComPortsVariable, "1|/dev/rfcomm0|Flymaster GPS SD; 2|/dev/ttyS1|Prolific on the board;"
                                   "x|/dev/a|bad;0|/dev/b|bad;7|");
    const QList<ComPort> c = ComPortCatalog();
    QStringList devices;
    for (const ComPort &p : c)
        devices << QString::number(p.Number) + QLatin1Char('=') + p.Device;
    // ttyS1 is named by the environment: it is not listed a second time.
    EXPECT_EQ(devices, QStringList({"1=/dev/rfcomm0", "2=/dev/ttyS1", "3=/dev/ttyUSB0", "4=/dev/ttyS0"}));
    // An environment entry shows only its text and device, with enumerator "USER".
    EXPECT_EQ(c[0].FriendlyText, "Flymaster GPS SD (/dev/rfcomm0)");
    EXPECT_EQ(c[0].Enumerator, "USER");

    QStringList errors;
    ParseExtraComPorts(QStringLiteral("x|/dev/a|bad;0|/dev/b;7|;3|/dev/c"), &errors);
    // "3|/dev/c" is accepted without a text, while number 0 and an empty device are errors.
    EXPECT_EQ(errors, QStringList({"x|/dev/a|bad", "0|/dev/b", "7|"}));
}

TEST_F(PortLists, SortComPortsOrdersByNumberRemovesDuplicatesAndFallsBack)
{
    const struct {
        QStringList in;
        QStringList out;
    } cases[] = {
        {{"COM10", "COM9", "COM2", "COM1"}, {"COM1", "COM2", "COM9", "COM10"}},
        {{"COM100", "COM99", "COM3", "COM3", "COM10"}, {"COM3", "COM10", "COM99", "COM100"}},
        {{}, Names({1, 2, 3, 4, 5, 6, 7, 8})},
    };
    // Sorting is by number with duplicates removed; an empty list gets the fallback COM1 to COM8.
    for (const auto &c : cases) {
        QStringList list = c.in;
        SortComPorts(list);
        EXPECT_EQ(list, c.out) << qPrintable(c.in.join(','));
    }
    // The plain numeric sort keeps duplicates and an empty list.
    QStringList dup = {"COM12", "COM3", "COM12"};
    // Unlike SortComPorts, this sort keeps duplicates and leaves an empty list empty.
    SortComPortNames(dup);
    EXPECT_EQ(dup, QStringList({"COM3", "COM12", "COM12"}));
    QStringList none;
    SortComPortNames(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(PortLists, ListComPortsIsNeverEmpty)
{
    // With no ports at all, the plain list offers the fallback while the detailed list stays
    // empty.
    EXPECT_EQ(ListComPorts(), Names({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(ListComPortNames().isEmpty());
    // The searches find nothing either and offer the same fallback.
    EXPECT_EQ(FindComPortsWithout(QString()), Names({1, 2, 3, 4, 5, 6, 7, 8}));

    // With ten real ports, all ten are listed, so the fallback applies only when nothing is found.
    for (int i = 0; i < 10; ++i)
        system << Usb(qPrintable(QStringLiteral("/dev/ttyUSB%1").arg(i)), "FTDI", "FT232R USB UART", 0x0403, 0x6001);
    EXPECT_EQ(ListComPorts(), Names({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(PortLists, SearchesLookAtTheFriendlyTextWithoutCase)
{
    system = {Usb("/dev/ttyUSB0", "Prolific Technology Inc.", "USB-Serial Controller", 0x067b, 0x2303),
              Usb("/dev/ttyUSB1", "Silicon Labs", "CP2102 USB to UART Bridge Controller", 0x10c4, 0xea60),
              Usb("/dev/ttyACM0", "Flymaster", "GPS SD", 0x2341, 0x0042), OnBoard("/dev/ttyS0")};
    // 1 Prolific, 2 Silicon, 3 Flymaster, 4 on-board
    EXPECT_EQ(ListComPortNames(),
              QStringList({"COM1|Prolific Technology Inc. USB-Serial Controller [067B:2303] (/dev/ttyUSB0)|USB",
                           "COM2|Silicon Labs CP2102 USB to UART Bridge Controller [10C4:EA60] (/dev/ttyUSB1)|USB",
                           "COM3|Flymaster GPS SD [2341:0042] (/dev/ttyACM0)|USB",
                           "COM4|(/dev/ttyS0)|SERIAL"}));
    // "|Prolific" has no space before the maker, so this match also shows the search text is
    // trimmed, besides ignoring case.
    EXPECT_EQ(FindComPorts(QStringLiteral(" prolific ")), Names({1}));
    EXPECT_EQ(FindComPorts(QStringLiteral("Flymaster")), Names({3}));
    EXPECT_EQ(FindComPortsExcept(QStringLiteral("Silicon"), QStringLiteral("Prolific")), Names({1, 2}));
    // Ports matching the text are left out; an empty text leaves out nothing, so all four are
    // listed without the fallback.
    EXPECT_EQ(FindComPortsWithout(QStringLiteral("Flymaster")), Names({1, 2, 4}));
    EXPECT_EQ(FindComPortsWithout(QString()), Names({1, 2, 3, 4}));
    // The whole entry is searched, enumerator included.
    EXPECT_EQ(FindComPorts(QStringLiteral("serial")), Names({1, 4}));
    // Nothing found, or nothing to look for: the fallback ports.
    EXPECT_EQ(FindComPorts(QStringLiteral("Garmin")), Names({1, 2, 3, 4, 5, 6, 7, 8}));
    // An empty search gives the fallback, not every port.
    EXPECT_EQ(FindComPorts(QString()), Names({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(PortLists, PortNumbersAreReadAsWholeNumbers)
{
    const struct {
        const char *name;
        bool ok;
        int number;
    } cases[] = {{"COM1", true, 1},  {"COM10", true, 10},     {"COM 7", true, 7},
                 {"COMx", false, 0}, {"kein Port frei", false, 0}, {"COM0", false, 0}};
    for (const auto &c : cases) {
        int n = 0;
        EXPECT_EQ(ComPortNumberFromName(QString::fromLatin1(c.name), n), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(n, c.number) << c.name;
        }
    }
    // Stored port 1 does not pick COM10 or COM11.
    int n = 0;
    ASSERT_TRUE(ComPortNumberFromName(QStringLiteral("COM10"), n));
    // The whole number is read, so "COM10" gives 10 and not 1.
    EXPECT_NE(n, 1);
}

TEST_F(PortLists, FtdiPortsComeFromTheCatalogueWithoutTheDriverLibrary)
{
    // ttyUSB1's product names FT245R, but its maker and vendor id are not FTDI's, so the FTDI
    // search never finds it.
    system = {Usb("/dev/ttyUSB0", "FTDI", "FT232R USB UART", 0x0403, 0x6001),
              Usb("/dev/ttyUSB1", "Prolific Technology Inc.", "FT245R lookalike", 0x067b, 0x2303),
              Usb("/dev/ttyUSB2", "FTDI", "FT245R USB FIFO", 0x0403, 0x6001)};
    // Renumbered by the environment, ttyUSB0 is COM12; the other two ports then take 1 and 2.
    qputenv(ExtraComPortsVariable, "12|/dev/ttyUSB0|renumbered");   // the first FTDI device as COM12
    EXPECT_EQ(FindFtdiComPorts(QStringLiteral("FT245R")), Names({2}));
    // The product match here is case-sensitive, unlike FindComPorts.
    EXPECT_TRUE(FindFtdiComPorts(QStringLiteral("ft245r")).isEmpty());   // exact case
    // An empty text finds every FTDI port, in number order.
    EXPECT_EQ(FindFtdiComPorts(QString()), Names({2, 12}));
    qunsetenv(ExtraComPortsVariable);
    system << Usb("/dev/ttyUSB11", "FTDI", "FT232R USB UART", 0x0403, 0x6015);
    // Without the entry, ttyUSB0 is back to 1; ttyUSB11 becomes 4 and is found despite its product
    // id 0x6015.
    EXPECT_EQ(FindFtdiComPorts(QString()), Names({1, 3, 4}));
}

} // namespace
