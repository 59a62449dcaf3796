/*
 * Keeps the program's one barogram hand-over and fills it. BeginBaroHandOver sets its interval to
 * 0 before a window shows, SetBaroSamples copies a window's samples in from index 1, and
 * PressureSensorHeaderLine builds the sensor header line.
 */
#include "mainprogram/varios/barohandover.h"

// Index 0 is never filled, so each array gets BaroCapacity + 1 entries, all 0.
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

void SetBaroSamples(BaroHandOver &h, const std::vector<int16_t> &altitudes, const std::vector<uint8_t> *speeds)
{
    const size_t count = altitudes.size();
    // The arrays only ever grow. After a shorter barogram, the old samples past count stay in
    // place, and only BaroSampleCount marks where the new ones end.
    if (h.BaroAltitude.size() < count + 1) {
        h.BaroAltitude.resize(count + 1, 0);
        h.BaroSpeed.resize(count + 1, 0);
    }
    for (size_t i = 0; i < count; ++i) {
        h.BaroAltitude[i + 1] = altitudes[i];
        if (speeds && i < speeds->size())
            h.BaroSpeed[i + 1] = (*speeds)[i];
    }
    h.BaroSampleCount = static_cast<int>(count);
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
