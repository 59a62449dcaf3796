#pragma once
// The main window's barogram commands: "Datei öffnen (Flychart, PC-Graph)"
// and the menu "Zeitverschiebung Barogramm" with its offset controls.
//
// They work on the barogram hand-over of the variometer windows, which the
// main window passes in (BarogramHandOverRef), and find the window's
// controls and menu entries by their object names: the entries
// "wieaufgezeichnet1", "syncbeiAusschalten1", "syncbeiEinschalten1",
// "verschiebungeingeben1", "ZeitverschiebungMenu", "BerechnenMenu",
// "IGCFilespeichernunter1"; the time field "DateTimePicker1", the radio
// buttons "rbClkVor" ("Barozeit geht nach") and "rbClkNach", and the labels
// "Label1" ... "Label7".

#include "mainprogram/flight/baroclock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

// The fields of the barogram hand-over the commands read and write.
struct BarogramHandOverRef {
    std::vector<int16_t> *BaroAltitude = nullptr;   // 1 .. BaroSampleCount
    int *BaroSampleCount = nullptr;
    rtl::TDateTime *BaroStartTime = nullptr;
    double *BaroInterval = nullptr;
    int *BaroSerialNumber = nullptr;
    QString *BaroDeviceName = nullptr;

    BarogramView View() const;
};

struct BarogramMenuContext {
    QWidget *Form = nullptr;                 // the main window
    LoadedFlight *Flight = nullptr;
    BarogramHandOverRef Baro;
    QString *PressureSensorHeader = nullptr; // for the next saved IGC file
    // Runs the Flytec 40xx window on a saved memory file. True when the user
    // took a barogram over; otherwise the hand-over must be as before.
    std::function<bool(const QString &fileName)> ShowFlytecVario;
    std::function<void()> RedrawMap;
    // The offset in use, each time the barogram is applied (the map shows it).
    std::function<void(double offset)> ShowOffset;
};

// "HFPRSPRESSUREALTSENSOR: " + model + " S/N " + serial number.
QString PressureSensorLine(const QString &model, int serialNumber);

// The reason an IGC file with barogram altitudes is saved unsigned.
inline constexpr char BarogramNoSignReason[] = "Höhenwerte aus Datei verwendet";
// The IGC save entry's caption while a barogram is applied.
inline constexpr char IgcSaveUnsignedCaption[] = "IGC-File speichern unter   Warnung: Kein G-Record möglich";

// Opens a barogram file (".cmp" read here, ".fcm" through the Flytec 40xx
// window) and applies it as recorded. A file that cannot be read whole is
// reported and changes nothing, the offset in use included. Once a barogram
// is applied the flight may no longer be signed.
void DateiffnenBarogramm1Click(BarogramMenuContext &ctx);

// The four offset modes; each applies the barogram again.
void wieaufgezeichnet1Click(BarogramMenuContext &ctx);
void syncbeiAusschalten1Click(BarogramMenuContext &ctx);
void syncbeiEinschalten1Click(BarogramMenuContext &ctx);
void verschiebungeingeben1Click(BarogramMenuContext &ctx);
// The time field or one of the two radio buttons changed: the entered offset.
void DateTimePicker1Change(BarogramMenuContext &ctx);
// Applies the barogram with the current offset and updates the menus.
void BaroZeiten(BarogramMenuContext &ctx);

// Connects the time field and the radio buttons of the form to
// DateTimePicker1Change; `context` gives the context at the time of a change.
void ConnectBaroOffsetControls(QWidget *form, std::function<BarogramMenuContext()> context);
