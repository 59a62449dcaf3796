#pragma once
// What the upload window tests share: a clean start, virtual time (the
// simulated instruments answer on in-memory ports), a port that refuses to
// open, and the close button clicked in the middle of an operation.

#include "fakeclock.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "memorycomport.h"
#include "tests/varios/variotestkit.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace uploadtest {

class UploadWindowTest : public variotest::VarioWindowTest {
protected:
    testkit::FakeDeviceClock clock;
};

// A numbered port of the catalogue whose open fails, as a port that another
// program holds.
class RefusingComPort {
public:
    explicit RefusingComPort(int number)
        : m_number(number)
    {
        ComPort port;
        port.Number = number;
        port.Device = QStringLiteral("memory:%1").arg(number);
        port.FriendlyText = QStringLiteral("Busy instrument");
        port.Enumerator = QStringLiteral("USER");
        port.Open = []() -> std::unique_ptr<DevicePort> {
            auto end = std::make_unique<MemoryPort>();
            end->setOpenError(QStringLiteral("Zugriff verweigert"));
            return end;
        };
        portCatalogState().Registered << port;
    }
    ~RefusingComPort()
    {
        QList<ComPort> &registered = portCatalogState().Registered;
        for (qsizetype i = 0; i < registered.size(); ++i)
            if (registered[i].Number == m_number) {
                registered.removeAt(i);
                return;
            }
    }

private:
    int m_number;
};

// Runs `start` (a click that starts an operation) and clicks the window's
// close button `afterMs` into it. How much virtual time the operation still
// took after the click; -1 when the click never came.
inline qint64 CloseDuring(testkit::FakeDeviceClock &clock, QDialog &window, QPushButton *close, qint64 afterMs,
                          const std::function<void()> &start)
{
    qint64 closedAt = -1;
    clock.callAt(clock.nowMs() + afterMs, &window, [&] {
        closedAt = clock.nowMs();
        QTest::mouseClick(close, Qt::LeftButton);
    });
    start();
    return closedAt < 0 ? -1 : clock.nowMs() - closedAt;
}

} // namespace uploadtest
