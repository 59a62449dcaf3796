#include "mainprogram/devices/mtk/formmtk.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/serialport.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr char Section[] = "MTK";
constexpr int DefaultBaudIndex = 4;           // 115200 baud
constexpr int IdleLimitMs = 1000;
constexpr int EraseWatchMs = 40000;
constexpr int ChunkRetries = 3;
// An unended line longer than this is no answer of the logger.
constexpr int LongestLine = 8192;
constexpr char NmeaOff[] = "$PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

DeviceWindowStyle MtkStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(Section), QStringLiteral("MTK Logger "));
    s.WaitingDevice = QStringLiteral(" MTK GPS");
    s.BaudRate = 57600;
    s.QuietMs = IdleLimitMs;
    s.WaitingTextInPanel = true;
    s.HideCommandsWhenPortFails = false;
    s.ClosingCommand = QStringLiteral("$PMTK314,-1");
    return s;
}

QString TimeHHMMSS(rtl::TDateTime t) { return rtl::FormatDateTime(QStringLiteral("hhnnss"), t); }

} // namespace

std::vector<TIgcFix> MtkIgcFixes(const std::vector<TMtkFix> &fixes, const std::function<bool(const TMtkFix &)> &chosen,
                                 bool satellites)
{
    std::vector<TIgcFix> out;
    QString lastIds;
    for (const TMtkFix &f : fixes) {
        if (!chosen(f))
            continue;
        TIgcFix fix;
        fix.Lat = f.Lat;
        fix.Lon = f.Lon;
        fix.Time = f.Time;
        fix.PressureAlt = 0;
        fix.GnssAlt = f.Alt;
        if (f.SatelliteIds != lastIds) {
            fix.LinesBefore << QStringLiteral("F") + TimeHHMMSS(f.Time) + f.SatelliteIds;
            lastIds = f.SatelliteIds;
        }
        if (satellites)
            fix.Extensions = QString::number(f.Satellites).rightJustified(2, QLatin1Char('0'));
        out.push_back(fix);
    }
    return out;
}

TFormMTK::TFormMTK()
    : TDeviceWindow(MtkStyle())
{
    setObjectName(QStringLiteral("TFormMTK"));
    setMinimumSize(650, 320);
    bnDownload = addCommandButton(QStringLiteral("bnDownload"), QStringLiteral("Tracks auslesen"), [this] { bnDownloadClick(); });
    bnConfig = addCommandButton(QStringLiteral("bnConfig"), QStringLiteral("Logger einstellen"), [this] { bnConfigClick(); });
    bnErase = addCommandButton(QStringLiteral("bnErase"), QStringLiteral("Logger Trk löschen"), [this] { bnEraseClick(); });

    auto *row = new QHBoxLayout;
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    ComboBoxBaud->addItems({QStringLiteral("4800 bpi"), QStringLiteral("9600 bpi"), QStringLiteral("19200 bpi"),
                            QStringLiteral("56700 bpi"), QStringLiteral("115200 bpi")});
    ComboBoxBaud->setCurrentIndex(-1);
    Baud = std::make_unique<BaudChoice>(ComboBoxBaud, VaComm1, std::vector<int>{4800, 9600, 19200, 57600, 115200}, QString::fromLatin1(Section),
                                        DefaultBaudIndex);
    connect(ComboBoxBaud, &QComboBox::activated, this, guarded([this](int) { VaComm1Open(); }));
    connect(VaComm1, &SerialLink::opened, this, guarded(this, &TFormMTK::VaComm1Open));
    SpinEditSec = new QSpinBox(this);
    SpinEditSec->setObjectName(QStringLiteral("SpinEditSec"));
    SpinEditSec->setRange(1, 20);
    SpinEditSec->setValue(5);
    Label1->setText(QStringLiteral("sec"));   // the base's label line serves as the unit
    cbSat = new QCheckBox(QStringLiteral("Satellitendaten"), this);
    cbSat->setObjectName(QStringLiteral("cbSat"));
    row->addWidget(ComboBoxBaud);
    row->addSpacing(16);
    row->addWidget(SpinEditSec);
    row->addWidget(Label1);
    row->addWidget(cbSat);
    row->addStretch();
    Content->addLayout(row);

    Tracks = new TTrackChoice(this);
    connect(Tracks->bnFertig, &QPushButton::clicked, this, guarded(this, &TFormMTK::bnFertigClick));
}

TFormMTK::~TFormMTK() = default;

void TFormMTK::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    LogDecoded = false;
    Tracks->HideAll();
    Tracks->show();
    Tracks->CheckListBoxTrack->show();
}

QString TFormMTK::Checksum(const QString &text) const { return MtkChecksum(text); }

void TFormMTK::PortChanged(bool opened)
{
    if (opened)
        Baud->Restore();
}

void TFormMTK::VaComm1Open()
{
    Baud->Apply();
}

// ---- Commands

void TFormMTK::bnDownloadClick()
{
    RxByteCount = 0;
    LogDecoded = false;
    Tracks->HideAll();
    if (!checkCOM())
        return;
    FirmwareRelease = QStringLiteral("MTK");
    Send(QStringLiteral("$PMTK605"));
    Send(QStringLiteral("$PMTK182,2,8"));
}

void TFormMTK::bnConfigClick()
{
    LogDecoded = false;
    RxByteCount = 0;
    Tracks->Label2->hide();
    ButtonDisable();
    if (!checkCOM()) {
        ButtonEnable();
        return;
    }
    const uint32_t format = cbSat->isChecked() ? MtkFormatWithSatellites : MtkFormatBasic;
    const bool sent = Send(QStringLiteral("$PMTK182,1,2,") + QString::number(format, 16).toUpper().rightJustified(8, QLatin1Char('0')))
        && Send(QStringLiteral("$PMTK182,1,3,") + SpinEditSec->text().trimmed() + QLatin1Char('0'));
    if (!sent)
        SetPanelText(2, T(QStringLiteral("Fehler beim Konigurieren des GPS")));
    ButtonEnable();
}

void TFormMTK::bnEraseClick()
{
    LogDecoded = false;
    ButtonDisable();
    const bool confirmed = ConfirmTrackErase(*this);
    if (!confirmed || !checkCOM()) {
        // Nothing was sent: the buttons come back at once.
        ButtonEnable();
        return;
    }
    Timer1->start(EraseWatchMs);
    Send(QStringLiteral("$PMTK182,6,1"));
    AddMemoLine(QStringLiteral("Erasing flash, please wait..."));
}

// ---- Reception

void TFormMTK::RxData()
{
    if (RxBuffer.size() > LongestLine)
        RxBuffer.clear();
}

void TFormMTK::RxLine(const QString &line)
{
    if (line.startsWith(QLatin1String("$PMTK182,3,8,"))) {
        bool ok = false;
        const uint32_t address = line.mid(13, 8).toUInt(&ok, 16);
        SectorCount = ok ? MtkSectorCount(address) : 0;
        AddMemoLine(QStringLiteral("Total number of sectors to read: ") + QString::number(SectorCount));
        ChunkCount = SectorCount * MtkChunksPerSector;
        RawLog = QByteArray(qsizetype(ChunkCount) * MtkChunkSize, '\0');
        ButtonDisable();
        ChunkIndex = 0;
        m_retries = 0;
        if (ChunkCount == 0) {
            Auswerten();   // an empty log: nothing to ask for
            return;
        }
        ProgressBar1->setRange(0, ChunkCount);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Send(MtkChunkRequest(0));
    } else if (line.startsWith(QLatin1String("$GP"))) {
        Send(QString::fromLatin1(NmeaOff));
        ButtonEnable();
    } else if (line.startsWith(QLatin1String("$PMTK705,"))) {
        FirmwareRelease = line.mid(9, 40).section(QLatin1Char('*'), 0, 0);
    } else if (line.startsWith(QLatin1String("$PMTK182,8,0"))) {
        chunkAnswer(line);
    } else if (line.startsWith(QLatin1String("$PMTK001"))) {
        static const struct {
            const char *Ack;
            const char *Text;
        } acks[] = {{"$PMTK001,182,1,2", "Setup log control failed"}, {"$PMTK001,182,1,3", "Setup log control OK"},
                    {"$PMTK001,182,4,2", "Log on failed"},            {"$PMTK001,182,4,3", "Log on OK"},
                    {"$PMTK001,182,5,2", "Log off failed"},           {"$PMTK001,182,6,3", "Flash erase OK"}};
        for (const auto &a : acks) {
            if (!line.startsWith(QLatin1String(a.Ack)))
                continue;
            AddMemoLine(QLatin1String(a.Text));
            if (QLatin1String(a.Ack) == QLatin1String("$PMTK001,182,6,3"))
                ButtonEnable();
            break;
        }
    }
}

void TFormMTK::chunkAnswer(const QString &line)
{
    if (ChunkIndex >= ChunkCount)
        return;   // no request is open
    deviceClock().processMessages(0);
    uint32_t address = 0;
    QByteArray data;
    const bool ok = MtkParseChunk(rtl::Encode(line), address, data)
        && qint64(address) + MtkChunkSize <= RawLog.size();
    if (!ok) {
        if (++m_retries > ChunkRetries) {
            stopDownload(QStringLiteral("Error: bad data, download stopped"));
            return;
        }
        Send(MtkChunkRequest(ChunkIndex));
        return;
    }
    m_retries = 0;
    ProgressBar1->setValue(ChunkIndex);
    if (address != uint32_t(ChunkIndex) * MtkChunkSize)
        SetPanelText(2, QStringLiteral("Error: Wrong sector"));
    RawLog.replace(qsizetype(address), MtkChunkSize, data);
    ++ChunkIndex;
    if (ChunkIndex < ChunkCount) {
        Send(MtkChunkRequest(ChunkIndex));
        return;
    }
    SetPanelText(0, QStringLiteral("analyzing data"));
    repaint();
    Auswerten();
}

void TFormMTK::stopDownload(const QString &message)
{
    Timer1->stop();
    SetPanelText(2, message);
    AddMemoLine(message);
    ChunkCount = ChunkIndex;
    ProgressBar1->hide();
    ButtonEnable();
}

void TFormMTK::Auswerten()
{
    QApplication::beep();
    LogDecoded = true;
    DecodingStarted = true;
    Timer1->stop();
    AddMemoLine(T(QStringLiteral("Auswerten")));
    const MtkDecodeResult r = MtkDecodeLog(RawLog);
    if (r.InvalidPattern) {
        SetPanelText(2, QStringLiteral("invalid pattern"));
        ProgressBar1->hide();
        ButtonEnable();
        return;
    }
    Fixes = r.Fixes;
    Tracks->SetEntries(TrackEntries(Fixes));
    Tracks->ShowList();
    ButtonEnable();
    ProgressBar1->hide();
    Memo1->clear();
}

// ---- IGC file

void TFormMTK::bnFertigClick()
{
    SetPanelText(2, QStringLiteral("saving igc-file..."));
    bool satellites = false;
    for (const TMtkFix &f : Fixes)
        satellites = satellites || (f.Satellites != 0 && Tracks->TrackTicked(f.Track));
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT MST-Logger ") + FirmwareRelease;
    if (satellites)
        layout.IRecord = QStringLiteral("I013637SIU");
    const std::vector<TIgcFix> fixes =
        MtkIgcFixes(Fixes, [this](const TMtkFix &f) { return Tracks->Writes(f.Track, f.Time); }, satellites);
    const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
    ReportWrittenIgc(*this, r);
    if (r.Status == IgcFromFixesStatus::Cancelled) {
        Tracks->UntickAll();
    }
    SetPanelText(2, QStringLiteral("file saved: ") + (r.FileName.isEmpty() ? QString() : QFileInfo(r.FileName).fileName()));
    Tracks->HideSave();
}

void ShowMTK() { ShowDeviceWindow<TFormMTK>(); }
