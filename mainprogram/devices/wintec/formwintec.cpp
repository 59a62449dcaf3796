#include "mainprogram/devices/wintec/formwintec.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

constexpr int IdleLimitMs = 1000;
constexpr int ConfigPauseMs = 500;
constexpr char Wbt201[] = "WBT201";

DeviceWindowStyle WintecStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QStringLiteral("Wintec"), QStringLiteral("Wintec 201/202 "));
    s.WaitingDevice = QStringLiteral(" Wintec 201");
    s.BaudRate = 57600;
    s.QuietMs = IdleLimitMs;
    s.WaitingTextInPanel = true;
    return s;
}

} // namespace

TFormWintec::TFormWintec()
    : TDeviceWindow(WintecStyle())
{
    setObjectName(QStringLiteral("TFormWintec"));
    bnDownload = addCommandButton(QStringLiteral("bnDownload"), QStringLiteral("Tracks auslesen"), [this] { bnDownloadClick(); });
    bnConfig = addCommandButton(QStringLiteral("bnConfig"), QStringLiteral("Logger einstellen"), [this] { bnConfigClick(); });
    bnErase = addCommandButton(QStringLiteral("bnErase"), QStringLiteral("Logger Trk löschen"), [this] { bnEraseClick(); });

    auto *row = new QHBoxLayout;
    SpinEditSec = new QSpinBox(this);
    SpinEditSec->setObjectName(QStringLiteral("SpinEditSec"));
    SpinEditSec->setRange(1, 20);
    SpinEditSec->setValue(5);
    Label1->setText(QStringLiteral("sec"));   // the base's label line serves as the unit
    row->addWidget(SpinEditSec);
    row->addWidget(Label1);
    row->addStretch();
    Content->addLayout(row);

    Label2 = new QLabel(
        QStringLiteral("Bitte einen oder mehrere Tracks auswählen und auf <IGC Datei speichern> klicken."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    CheckListBoxTrack = new QListWidget(this);
    CheckListBoxTrack->setObjectName(QStringLiteral("CheckListBoxTrack"));
    ButtonFertig = new QPushButton(QStringLiteral("IGC Datei speichern"), this);
    ButtonFertig->setObjectName(QStringLiteral("ButtonFertig"));
    ButtonFertig->hide();
    Content->addWidget(Label2);
    Content->addWidget(CheckListBoxTrack, 1);
    Content->addWidget(ButtonFertig);
    connect(CheckListBoxTrack, &QListWidget::itemChanged, this,
            guarded([this](QListWidgetItem *) { CheckListBoxTrackClickCheck(); }));
    connect(ButtonFertig, &QPushButton::clicked, this, guarded(this, &TFormWintec::ButtonFertigClick));
}

TFormWintec::~TFormWintec() = default;

void TFormWintec::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    Evaluated = false;
}

bool TFormWintec::isWbt201() const { return Model == QLatin1String(Wbt201); }

// ---- Commands

void TFormWintec::bnDownloadClick()
{
    BlockNumber = 0;
    RxByteCount = 0;
    BlockMode = AllBlocksRead = Evaluated = m_stopped = false;
    ButtonFertig->hide();
    FillTrackList(CheckListBoxTrack, {});
    CheckListBoxTrack->hide();
    Label2->hide();
    if (!checkCOM())
        return;
    Send(QStringLiteral("@AL"));
}

void TFormWintec::bnConfigClick()
{
    Evaluated = false;
    RxByteCount = 0;
    Label2->hide();
    ButtonDisable();
    if (!checkCOM()) {
        ButtonEnable();
        return;
    }
    bool sent = Send(QStringLiteral("@AL,06,01,3"));
    deviceClock().sleep(ConfigPauseMs);
    sent = sent && Send(QStringLiteral("@AL,06,13,") + QString::number(SpinEditSec->value()));
    deviceClock().sleep(ConfigPauseMs);
    sent = sent && Send(QStringLiteral("@AL,06,02,0"));
    SetPanelText(2, sent ? T(QStringLiteral("GPS konfiguriert")) : T(QStringLiteral("Fehler beim Konigurieren des GPS")));
    ButtonEnable();
}

void TFormWintec::bnEraseClick()
{
    Evaluated = false;
    ButtonDisable();
    if (ConfirmTrackErase(*this) && checkCOM())
        Send(QStringLiteral("@AL,05,06"));
    ButtonEnable();
}

// ---- Reception

bool TFormWintec::number(const QString &line, int &value)
{
    if (WintecReplyNumber(line, value))
        return true;
    stop(QStringLiteral("'%1' is not a valid integer value").arg(line.mid(10)));
    return false;
}

void TFormWintec::RxLine(const QString &line)
{
    if (m_stopped)
        return;
    int value = 0;
    if (line.startsWith(QLatin1String("$GP"))) {
        Send(QStringLiteral("@AL"));
        ButtonEnable();
    } else if (line.contains(QLatin1String("LoginOK"))) {
        Send(QStringLiteral("@AL,07,01"));
    } else if (line.startsWith(QLatin1String("@AL,07,01"))) {
        Model = line.mid(10);
        Send(QStringLiteral("@AL,07,02"));
    } else if (line.startsWith(QLatin1String("@AL,07,02"))) {
        SecondText = line.mid(10);
        Send(QStringLiteral("@AL,05,01"));
    } else if (line.startsWith(QLatin1String("@AL,05,01"))) {
        if (number(line, value)) {
            Plan.LogStart = value;
            Send(QStringLiteral("@AL,05,02"));
        }
    } else if (line.startsWith(QLatin1String("@AL,05,02"))) {
        if (number(line, value)) {
            Plan.LogEnd = value;
            Send(QStringLiteral("@AL,05,09"));
        }
    } else if (line.startsWith(QLatin1String("@AL,05,09"))) {
        if (number(line, value)) {
            Plan.MemoryStart = value;
            Send(QStringLiteral("@AL,05,10"));
        }
    } else if (line.startsWith(QLatin1String("@AL,05,10"))) {
        if (number(line, value)) {
            Plan.MemoryEnd = value;
            startReading();
        }
    } else if (line.startsWith(QLatin1String("@AL,CS,"))) {
        blockChecksum(line);
    } else if (line.startsWith(QLatin1String("@AL,05,03"))) {
        if (!isWbt201() || BlockMode)
            return;
        if (AllBlocksRead) {
            if (!Evaluated)
                Auswerten();
        } else if (BlockNumber > 0) {
            ++BlockNumber;
            requestBlock();
        }
    } else if (line.startsWith(QLatin1String("@AL,05,06"))) {
        AddMemoLine(T(QStringLiteral("Alle Tracks im Gerät wurden gelöscht")));
    }
}

void TFormWintec::stop(const QString &message)
{
    m_stopped = true;
    BlockMode = false;
    Timer1->stop();
    AddMemoLine(message);
    SetPanelText(2, message);
    ProgressBar1->hide();
    ButtonEnable();
}

void TFormWintec::startReading()
{
    if (!Plan.HasData()) {
        SetPanelText(2, T(QStringLiteral("keine Daten")));
        Timer1->stop();
        ButtonEnable();
        return;
    }
    const int total = int(Plan.Total());
    Data = QByteArray(total, '\0');
    AddMemoLine(QStringLiteral("TotalLogPoint: ") + QString::number(Plan.RecordCount()));
    ProgressBar1->setRange(0, Plan.BlockCount());
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    if (total < WintecBlockSize)
        AddMemoLine(QStringLiteral("nur ein Block"));
    BlockNumber = 1;
    requestBlock();
}

void TFormWintec::requestBlock()
{
    if (BlockNumber > 1 && BlockNumber == Plan.BlockCount())
        AddMemoLine(QStringLiteral("jetzt kommt der letzte Block"));
    m_position = 0;
    BlockMode = true;
    Send(WintecBlockRequest(Plan.BlockAddress(BlockNumber)));
}

void TFormWintec::TakeBlockBytes(QByteArray &buffer)
{
    if (!BlockMode || m_stopped)
        return;
    const int size = Plan.BlockSize(BlockNumber);
    const int n = int(std::min<qsizetype>(size - m_position, buffer.size()));
    const qsizetype at = qsizetype(BlockNumber - 1) * WintecBlockSize + m_position;
    Data.replace(at, n, buffer.left(n));
    buffer.remove(0, n);
    m_position += n;
    if (m_position < size)
        return;
    BlockMode = false;
    m_blockChecksum = WintecBlockChecksum(Data.mid(qsizetype(BlockNumber - 1) * WintecBlockSize, size));
    AddMemoLine(QStringLiteral("Block %1 gelesen. cs = %2").arg(BlockNumber).arg(m_blockChecksum));
    ProgressBar1->setValue(BlockNumber);
    if (BlockNumber == Plan.BlockCount()) {
        AllBlocksRead = true;
        if (!isWbt201())
            Auswerten();
    }
}

void TFormWintec::blockChecksum(const QString &line)
{
    const QString received = WintecChecksumText(line);
    if (received != m_blockChecksum) {
        AddMemoLine(QStringLiteral("Checksum Error") + m_blockChecksum + QLatin1Char(' ') + received);
        SetPanelText(2, QStringLiteral("Checksum Error "));
        ButtonEnable();
        if (isWbt201()) {
            m_stopped = true;
            Timer1->stop();
            ProgressBar1->hide();
            return;
        }
    }
    if (!isWbt201() && !AllBlocksRead && BlockNumber > 0) {
        ++BlockNumber;
        requestBlock();
    }
}

void TFormWintec::Auswerten()
{
    QApplication::beep();
    Evaluated = true;
    DecodingStarted = true;
    Timer1->stop();
    AddMemoLine(T(QStringLiteral("Auswerten")));
    const WintecDecodeResult r = WintecDecode(Data, Plan.RecordCount());
    for (const QString &report : r.Reports)
        AddMemoLine(report);
    Fixes = r.Fixes;
    Entries = TrackEntries(Fixes, TrackEntryForm::WithoutEndDate);
    FillTrackList(CheckListBoxTrack, Entries);
    CheckListBoxTrack->show();
    Label2->show();
    ButtonEnable();
    ProgressBar1->hide();
}

// ---- Track choice and IGC file

void TFormWintec::CheckListBoxTrackClickCheck()
{
    ButtonFertig->setVisible(AnyTicked(CheckListBoxTrack));
}

void TFormWintec::ButtonFertigClick()
{
    auto ticked = [this](int track) {
        for (size_t i = 0; i < Entries.size(); ++i)
            if (Entries[i].Track == track)
                return Entries[i].Enabled && CheckListBoxTrack->item(int(i))->checkState() == Qt::Checked;
        return false;
    };
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT Wintec ")
        + (Model.isEmpty() ? QStringLiteral("unknown device type")
                           : Model + (SecondText.isEmpty() ? QString() : QLatin1Char(' ') + SecondText));
    std::vector<TIgcFix> fixes;
    for (const TWintecFix &f : Fixes)
        if (ticked(f.Track))
            fixes.push_back(IgcFixFrom(f));
    const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
    ReportWrittenIgc(*this, r);
    if (r.Status == IgcFromFixesStatus::Cancelled)
        UntickTrackList(CheckListBoxTrack);
    ButtonFertig->hide();
}

void ShowWintec() { ShowDeviceWindow<TFormWintec>(); }
