#include "mainprogram/instruments/flytec/comfind.h"

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/seriallink.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "platform/prompt.h"

namespace {

constexpr int FirstAnswerMs = 200;
constexpr int RestMs = 1000;
constexpr int HeaderAnswer = 513;

QByteArray Collect(SerialLink &link, int ms, QByteArray got)
{
    WaitUntil([&] {
        got += link.read();
        return false;
    }, ms);
    return got + link.read();
}

} // namespace

int FindFlytecPort(const QString &command, const QString &name)
{
    if (!name.contains(QLatin1String("Flytec")))
        return 0;
    SerialLink link;
    link.setBaudRate(9600);
    for (int port = 1; port <= 8; ++port) {
        link.close();
        link.setPortNumber(port);
        if (!link.open())
            continue;
        link.writeText(command);
        QByteArray answer = Collect(link, FirstAnswerMs, {});
        if (answer.isEmpty()) {
            link.close();
            continue;
        }
        answer = Collect(link, RestMs, answer);
        link.close();
        if (answer.size() == HeaderAnswer) {
            const int serial = static_cast<uint8_t>(answer[FlytecSerialOffset])
                               + 256 * static_cast<uint8_t>(answer[FlytecSerialOffset + 1]);
            rtl::ShowMessage(name + QStringLiteral(" S/N ") + QString::number(serial) + QStringLiteral(" gefunden an Com")
                             + QString::number(port));
            return port;
        }
    }
    return 0;
}
