#pragma once
// What the two upload windows share (the waypoint transfer window and the
// airspace upload window): the device chooser, the six status panels, the
// port that stays open from the port change on, and the running of one
// maker's upload operation (waypointupload.h) with what it reports: its
// messages into the memo, its progress into the progress bar, its panel
// texts into the status bar, a failure as the window shows failures. The
// per-maker parts are the upload objects and the windows' device tables;
// TWPTcomm and TFormUploadAirspace are configurations of this.
//
// The uploads read the port themselves inside their operations; the window
// reads nothing. While one runs, only the close button takes input, and
// closing the window stops it within one wait slice.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <array>

class QComboBox;

constexpr int UploadPanelCount = 6;

class TUploadWindow : public TDeviceWindow {
    Q_OBJECT
public:
    // The style of an upload window with its settings section: the port
    // stays open after a port change; a chooser item that names no port and a
    // port that does not open are refused (LabelComErr) and not stored; the
    // memo keeps every line and a double click clears it.
    static DeviceWindowStyle UploadStyle(const QString &section);

    TUploadWindow(const DeviceWindowStyle &style, const std::array<int, UploadPanelCount> &panelWidths);

    QComboBox *ComboBoxDevice = nullptr;

    // Status panels 0 .. 5.
    QString Panel(int index) const { return PanelText(index); }
    void SetPanel(int index, const QString &text) { SetPanelText(index, text); }

    // What the uploads tell the window besides their context.
    UploadListener Listener();

    // Runs one upload operation (RunOperation) and shows its failure.
    template <class Op>
    auto RunUpload(Op &&op)
    {
        auto result = RunOperation(std::forward<Op>(op));
        if (!result)
            ShowUploadError(result.error());
        return result;
    }

protected:
    // A failed operation: a port that failed or went away as the port
    // chooser reports it, any other failure's text as a memo line.
    virtual void ShowUploadError(const DeviceError &error);
    // The airspace window's second memo; here the memo.
    virtual void DeviceMemoLine(const QString &line);
    virtual void ClearDeviceMemo();
};
