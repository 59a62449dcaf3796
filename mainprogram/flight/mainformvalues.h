#pragma once
// Program-wide values of the main window that the rest of the program reads:
// version texts and probes of the start-up, the folders and settings the
// activation takes from the settings store, and the state the main window
// hands to the track reader and the IGC writer.
//
// The start-up and every activation of the main window set them; see
// mainform.h for when.

#include <QColor>
#include <QString>

inline constexpr char ApplicationTitleBase[] = "Volantrix_Comp_";
inline constexpr char NoVersionInfoText[] = "no version info found";

struct MainFormValues {
    // Version texts: ProgramVersion "3.4.5"; ProgramVersionShort its text
    // before the second dot ("3.4").
    QString ProgramVersion = QStringLiteral("l.m.n");
    QString ProgramVersionShort = QStringLiteral("l.m");
    // The connector library could be loaded (the competition menu shows).
    bool ConnectorPresent = false;
    // A 3D rendering context can be had (the 3D animation entry may be used).
    bool Direct3DAvailable = false;

    // The first activation has run its once-only steps (or a reset came).
    bool FirstActivationDone = false;
    // All command-line arguments joined with single blanks; empty when none.
    QString CommandLineTrack;
    // True only while the first activation lets the track reader open
    // CommandLineTrack.
    bool StartupTrackOpen = false;

    // Folders. ProgramFolder is where the validation programs are run from:
    // the current folder at the first activation, for the whole run.
    QString TempFolder;
    QString DocumentsFolder;
    QString ProgramFolder;

    // Colours of the main window: normal background (button face) and the
    // background while a window of the program is open over it.
    QColor FormColor;
    QColor DimColor;

    // Settings taken over by the activation.
    bool ForceVali = true;
    double FactorFree = 1.5;
    double FactorTriangle = 1.75;
    double FactorFai = 2.0;
    // The G-record check judged the loaded file valid (the check sets it).
    bool ValiValid = false;

    // Header line of the pressure sensor for the next saved IGC file, set
    // when a barogram of a variometer is applied.
    QString PressureSensorHeader;
};

MainFormValues &mainFormValues();
