/*
 * Builds what the two upload windows share: the style of their device window, the device chooser
 * and the status panels. It also routes what a running operation and an upload object report into
 * the memo, status panel 2, the progress bar and the port chooser's failure display.
 */
#include "mainprogram/varios/upload/uploadwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>

DeviceWindowStyle TUploadWindow::UploadStyle(const QString &section)
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(section, QString(), QString());
    s.PortStaysOpen = true;
    s.HideCommandsWhenPortFails = false;
    s.SelectFirstWhenNoMatch = false;
    s.RetestAtEnd = false;
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.ErrorsToPanel = true;
    s.ClearsDownloadFlag = false;
    s.MemoClearAt = 0;
    s.MemoDoubleClickClears = true;
    return s;
}

TUploadWindow::TUploadWindow(const DeviceWindowStyle &style, const std::array<int, UploadPanelCount> &panelWidths)
    : TDeviceWindow(style)
{
    ComboBoxDevice = new QComboBox(this);
    ComboBoxDevice->setObjectName(QStringLiteral("ComboBoxDevice"));
    // Panels 0 to 2 already exist in the status bar and only get their widths, found by the names
    // Panel0 .. Panel2; panels 3 to 5 are added with the remaining widths.
    for (int i = 0; i < 3; ++i)
        if (QLabel *panel = StatusBar1->findChild<QLabel *>(QStringLiteral("Panel%1").arg(i)))
            panel->setMinimumWidth(panelWidths[size_t(i)]);
    for (int i = 3; i < UploadPanelCount; ++i)
        AddStatusPanel(panelWidths[size_t(i)]);

    OperationContext &ctx = Operation();
    ctx.onMessage = [this](const QString &line) { AddMemoLine(line); };
    ctx.onStatus = [this](const QString &text) { SetPanel(2, text); };
    ctx.onProgress = [this](qint64 done, qint64 total) {
        // A total of zero or less hides the bar; otherwise, for example, 40 done of 200 shows the
        // bar at 40 in a 0 .. 200 range.
        if (total <= 0) {
            ProgressBar1->hide();
            return;
        }
        ProgressBar1->setRange(0, int(total));
        ProgressBar1->setValue(int(done));
        ProgressBar1->show();
    };
}

UploadListener TUploadWindow::Listener()
{
    UploadListener out;
    out.Panel = [this](int panel, const QString &text) { SetPanel(panel, text); };
    out.ClearMemo = [this] { Memo1->clear(); };
    out.DeviceMemo = [this](const QString &line) { DeviceMemoLine(line); };
    out.ClearDeviceMemo = [this] { ClearDeviceMemo(); };
    return out;
}

void TUploadWindow::ShowUploadError(const DeviceError &error)
{
    switch (error.Kind) {
    case DeviceErrorKind::Port:
    case DeviceErrorKind::CableGone:
        ReportPortFailure(error.Text);
        break;
    // A cancelled operation adds no line and no port message.
    case DeviceErrorKind::Cancelled:
        break;
    default:
        if (!error.Text.isEmpty())
            AddMemoLine(error.Text);
        break;
    }
}

void TUploadWindow::DeviceMemoLine(const QString &line)
{
    AddMemoLine(line);
}

// Asking to clear the device memo does nothing here, although DeviceMemoLine writes into the memo.
void TUploadWindow::ClearDeviceMemo() {}
