#include "mainprogram/varios/barohandover.h"

BaroHandOver::BaroHandOver()
    : BaroAltitude(BaroCapacity + 1, 0)
    , BaroSpeed(BaroCapacity + 1, 0)
{
}

BaroHandOver &baroHandOver()
{
    static BaroHandOver h;
    return h;
}

void BeginBaroHandOver()
{
    baroHandOver().BaroInterval = 0;
}

QString PressureSensorHeaderLine(const QString &modelText, int serialNumber)
{
    return QStringLiteral("HFPRSPRESSUREALTSENSOR: ") + modelText + QStringLiteral(" S/N ")
        + QString::number(serialNumber);
}
