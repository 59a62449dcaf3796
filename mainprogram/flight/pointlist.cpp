#include "mainprogram/flight/pointlist.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "platform/datetime.h"
#include "platform/rtl.h"

#include <cmath>


namespace {

constexpr int SpeedPrecision = 6;
constexpr int VarioPrecision = 4;
constexpr double HoursPerDay = 24.0;

} // namespace

QString TrackPointListLine(const LoadedFlight &flight, int i)
{
    const double lat = flight.TrackLat[i];
    const double lon = flight.TrackLon[i];
    QString line = QStringLiteral("PunktNr.: ") + QString::number(i) + QStringLiteral("  UTC: ")
                   + rtl::TimeToStr(flight.TrackTime[i]) + QStringLiteral("    ");
    line += (lat > 0 ? QStringLiteral("N ") : QStringLiteral("S ")) + FormatDegMin(std::fabs(lat));
    line += (lon > 0 ? QStringLiteral("  E ") : QStringLiteral("  W ")) + QStringLiteral("  ") + FormatDegMin(std::fabs(lon));
    line += QStringLiteral("  ") + QString::number(flight.TrackAlt[i]) + QStringLiteral("m  ");
    if (i >= 2) {
        // Track times are in days, so a step of 1 s is about 1.16e-5, which is above
        // PointListMinTimeStep and gets speeds; a step of 0.5 s does not, and both values stay
        // PointListNoSpeed.
        const double dt = flight.TrackTime[i] - flight.TrackTime[i - 1];
        double speed = PointListNoSpeed;
        double vario = PointListNoSpeed;
        if (dt > PointListMinTimeStep) {
            // The arc in radians times the earth radius gives km, and dt times 24 gives hours, so
            // the result is km/h.
            speed = CentralAngle(flight.TrackLat[i - 1], flight.TrackLon[i - 1], lat, lon) * EarthRadiusKm / (dt * HoursPerDay);
            vario = (flight.TrackAlt[i] - flight.TrackAlt[i - 1]) / (dt * rtl::SecsPerDay);
        }
        line += QStringLiteral("  ") + rtl::FloatToStrFixed(speed, 1, SpeedPrecision) + QStringLiteral(" km/h ")
                + QStringLiteral("  ") + rtl::FloatToStrFixed(vario, 1, VarioPrecision) + QStringLiteral(" m/s");
    }
    return line;
}

namespace {

// The member pointer picks FlightFirstPoint or FlightLastPoint. The submission is withdrawn before
// anything is shown again, and with a task the task is rescored instead of the map only being
// redrawn; empty callbacks are skipped.
bool setFlightLimit(LoadedFlight &flight, int markedPoint, int LoadedFlight::*limit, const FlightLimitUi &ui)
{
    if (markedPoint < 1 || markedPoint > flight.TrackPointCount)
        return false;
    flight.*limit = markedPoint;
    if (ui.WithdrawSubmission)
        ui.WithdrawSubmission();
    if (ui.TaskActive) {
        if (ui.ScoreTask)
            ui.ScoreTask();
    } else if (ui.RedrawMap) {
        ui.RedrawMap();
    }
    return true;
}

} // namespace

bool TrackpunktistAnfang1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui)
{
    return setFlightLimit(flight, markedPoint, &LoadedFlight::FlightFirstPoint, ui);
}

bool TRackpunktistEnde1Click(LoadedFlight &flight, int markedPoint, const FlightLimitUi &ui)
{
    return setFlightLimit(flight, markedPoint, &LoadedFlight::FlightLastPoint, ui);
}
