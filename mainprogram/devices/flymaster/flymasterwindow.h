#pragma once
// What the two Flymaster read-out windows share: their controls, the flight
// list made from the "$PFMLST" reply, the notice of a download that did not
// reach its end and the saving of the signed IGC file. The conversation
// with the instrument is one driver (flymasterdriver.h) for both; only its
// port differs: the serial port for the SD, the FTDI bus for the B1 Nav.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flymaster/flymasterdriver.h"

#include <optional>

class QCheckBox;
class QListWidget;

class TFlymasterWindow : public TDeviceWindow {
    Q_OBJECT
public:
    QPushButton *ButtonSN = nullptr;           // "S-Nr. auslesen"
    QPushButton *ButtonTracklist = nullptr;    // "Trackliste auslesen"
    QPushButton *ButtonAuswertung = nullptr;   // "igc-Datei speichern"
    QListWidget *CheckListBoxFlights = nullptr;
    QCheckBox *cbRxTx = nullptr;               // "Zeige RxTx"

    virtual void ButtonSNClick() = 0;
    virtual void ButtonTracklistClick() = 0;
    // A click on entry `row` (0-based) of the flight list.
    virtual void CheckListBoxFlightsClick(int row) = 0;
    virtual void ButtonIGCClick();

    // The window's instrument: what it knows of it and the fixes of the
    // last download.
    virtual FlymasterDriver &driver() = 0;

    // ---- State; starts again when the window is shown.
    QStringList ListLines;         // the lines the flight list's entries were made from
    // A download was started and has not failed: the next reply offers the
    // save button again.
    bool SaveButtonFlag = false;

protected:
    // `instructions`: the memo's first text, one line each.
    TFlymasterWindow(const DeviceWindowStyle &style, const QStringList &instructions);

    // What every showing starts with: no list, no download.
    void resetReadout();
    // While "Zeige RxTx" is ticked, the "Tx:" echo of every sentence and
    // `fixPrefix` + the text of every fix a download stores (of key
    // positions only, or of deltas too); the memo shown for the flight
    // information of a download.
    void wireDriver(FlymasterListener &listener, const QString &fixPrefix, bool keyPositionsOnly);

    // A "$PFMLST" reply arrived: the list starts again under its bold hint.
    void startFlightList();
    // One reply line becomes an entry of the list, which replaces the memo.
    void addFlightListLine(const QString &line);
    // The line of the clicked entry, with the hint taken away; nothing for a
    // row outside the list.
    std::optional<QString> takeClickedFlight(int row);
    // "Block <n>" in the error panel.
    void showBlockCount();
    // `text` in the error panel and, with the block count, in the memo.
    void reportDownloadEnd(const QString &text);
};
