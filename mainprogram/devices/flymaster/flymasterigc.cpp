/*
 * Turns a Flymaster session into an IGC file. The layout takes its A record and its H lines from
 * the device info, and the session's fixes are converted and passed to WriteIgcFromFixes.
 */
#include "mainprogram/devices/flymaster/flymasterigc.h"

#include "mainprogram/windowbase/formigckonfig.h"

IgcFileLayout FlymasterIgcLayout(const FlymasterDeviceInfo &device)
{
    IgcFileLayout layout;
    layout.ARecord = FlymasterARecord(device);
    // The device is captured by value, so the layout does not depend on the device object it was
    // built from.
    layout.HeaderHLines = [device](const TIgcHeader &header) {
        return FlymasterHLines(device, header.IgcPilot);
    };
    return layout;
}

FlightSaveResult WriteFlymasterIgc(FlymasterSession &session)
{
    std::vector<TIgcFix> fixes;
    fixes.reserve(static_cast<size_t>(session.FixCount));
    // Fixes are read from index 1 up to FixCount and index 0 is skipped, so Fixes needs FixCount +
    // 1 entries.
    for (int i = 1; i <= session.FixCount; ++i) {
        TFlymasterFix &fix = session.Fixes[static_cast<size_t>(i)];
        const bool valid = fix.FixValidity == QLatin1Char('A');
        // A fix whose validity is not 'A' gets its GNSS altitude zeroed in the session itself,
        // before conversion, and is marked invalid.
        if (!valid)
            fix.GnssAlt = 0;
        TIgcFix f = IgcFixFrom(fix);
        f.Valid = valid;
        fixes.push_back(f);
    }
    return WriteIgcFromFixes(FlymasterIgcLayout(session.Device), fixes);
}
