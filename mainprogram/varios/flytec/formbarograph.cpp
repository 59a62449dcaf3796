#include "mainprogram/varios/flytec/formbarograph.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/instruments/flytec/comfind.h"
#include "platform/codepage.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int AnswerQuietMs = 500;
constexpr int IdentificationMs = 2000;
constexpr int IdentificationRounds = 101;
constexpr int IdentificationStepMs = 20;
constexpr char HeaderCommand[] = "A000085";
constexpr char DumpCommand[] = "A000086";
constexpr char IdentCommand[] = "A0000BD";
constexpr char ChooseText[] = "Bitte einen Flug auswählen, danach Button <Flug übernehmen> anklicken";
constexpr char WaitText[] = "Bitte warten bis die Übertragung der Daten abgeschlossen ist";

DeviceWindowStyle BarographStyle(TBarographWindow::Model model, const QString &fileName)
{
    DeviceWindowStyle s;
    const bool flytec = model == TBarographWindow::Model::Flytec40xx;
    s.SettingsSection = flytec ? QStringLiteral("FlytecVario") : QStringLiteral("IQOneVario");
    s.AlsoStorePortIn = {QStringLiteral("VolLog")};
    if (flytec)
        s.TextSection = QStringLiteral("Volantrix2");
    s.CaptionDevice = QString();
    s.CaptionVerb = flytec ? (fileName.isEmpty() ? QStringLiteral("Flytec Vario 40XX auslesen")
                                                 : QStringLiteral("Flytec Datei auswerten"))
                           : QStringLiteral("Bräuniger IQ one+ oder Flytec 6010 auslesen");
    s.BaudRate = 9600;
    s.Ports = DeviceWindowStyle::PortList::FixedWithErrorItem;
    s.SearchItem = true;
    s.Watch = DeviceWindowStyle::Watchdog::WindowOwned;
    s.WatchdogMs = AnswerQuietMs;
    s.Lines = DeviceWindowStyle::LineEnd::None;
    s.ErrorsToMemo = false;
    s.ErrorsToPanel = !flytec;
    s.ClearsDownloadFlag = false;
    return s;
}

int Highest(const BaroSamples &s)
{
    return s.Highest();
}

} // namespace

std::vector<QPoint> BaroPreviewPoints(const BaroSamples &samples, int w, int h)
{
    std::vector<QPoint> points;
    const int count = static_cast<int>(samples.Altitude.size());
    const int highest = Highest(samples);
    if (count < 2 || highest <= 0)
        return points;
    const auto y = [&](int alt) { return static_cast<int>(std::lround(h - double(alt) * h / highest)); };
    points.emplace_back(0, y(samples.Altitude[0]));
    for (int i = 2; i <= count; ++i)
        points.emplace_back(static_cast<int>(std::lround(double(i - 1) * w / count)), y(samples.Altitude[i - 1]));
    return points;
}

TBarographWindow::TBarographWindow(Model model, const QString &fileName)
    : TDeviceWindow(BarographStyle(model, fileName))
    , m_model(model)
    , m_layout(model == Model::Flytec40xx ? Flytec40xxLayout() : IqOneLayout())
    , m_fileName(fileName)
{
    const bool flytec = model == Model::Flytec40xx;
    setObjectName(flytec ? QStringLiteral("TFormFlytec") : QStringLiteral("TFormBrOne"));
    bnAuslesen = addButton(flytec ? QStringLiteral("Button2") : QStringLiteral("bnAuslesen"),
                           QStringLiteral("Barograf auslesen"), [this] { bnAuslesenClick(); });
    Uebernehmen = addButton(QStringLiteral("Uebernehmen"), QStringLiteral("Flug übernehmen"), [this] { UebernehmenClick(); });
    Uebernehmen->hide();
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->hide();
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->hide();
    Content->addWidget(Label4);
    Content->addWidget(CheckListBox1);
    if (!flytec) {
        Image1 = new QLabel(this);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setMinimumSize(200, 120);
        Image1->hide();
        Content->addWidget(Image1);
    }
    Content->addWidget(Label3);
    connect(CheckListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { CheckListBox1Click(CheckListBox1->row(item)); });
    Memo1->hide();
    ProgressBar1->hide();
}

void TBarographWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->hide();
    m_memorySize = 0;
    m_memoryPresent = false;
    if (m_model == Model::IqOne)
        Label3->setText(T(QStringLiteral("Gerät ausschalten, Kabel anschließen, COM-Port wählen und <Barograf auslesen> drücken")));
    if (!m_fileName.isEmpty() && m_model == Model::Flytec40xx) {
        ComboBoxCom->hide();
        bnAuslesen->hide();
        evaluateFile();
    }
}

QString TBarographWindow::portText() const
{
    return ComboBoxCom->currentText();
}

void TBarographWindow::PortChanged(bool opened)
{
    bnAuslesen->setVisible(opened && (m_fileName.isEmpty() || m_model == Model::IqOne));
}

void TBarographWindow::SearchPort()
{
    const bool flytec = m_model == Model::Flytec40xx;
    Label1->setStyleSheet(QStringLiteral("background: yellow"));
    Label1->setText(T(flytec ? QStringLiteral("Suche Flytec Vario") : QStringLiteral("Suche Vario")));
    Label1->show();
    repaint();
    if (VaComm1->isOpen())
        VaComm1->close();
    const int port = FindFlytecPort(QString::fromLatin1(HeaderCommand) + QStringLiteral("\r\n"),
                                    flytec ? QStringLiteral("Flytec Vario") : QStringLiteral("Vario"));
    Label1->clear();
    Label1->setStyleSheet(QString());
    ComboBoxCom->setCurrentIndex(port);
    ComboBoxComChange();
}

void TBarographWindow::bnAuslesenClick()
{
    bnAuslesen->hide();
    m_memoryPresent = false;
    SetPanelText(2, QString());
    if (!Port->isOpen() && !Port->open()) {
        ComboBoxCom->setCurrentIndex(0);
        ComboBoxCom->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    Label4->setText(T(QStringLiteral("Gerät auslesen über")) + QLatin1Char(' ') + portText());
    Label4->show();
    ComboBoxCom->hide();
    RxBuffer.clear();
    if (m_model == Model::IqOne) {
        m_identifying = true;
        Send(QString::fromLatin1(IdentCommand));
        Timer1->start(IdentificationMs);
        WaitUntil([this] { return !m_identifying; }, IdentificationRounds * IdentificationStepMs, IdentificationStepMs);
    }
    m_headerRequested = true;
    Send(QString::fromLatin1(HeaderCommand));
    Timer1->start(AnswerQuietMs);
    Label1->setStyleSheet(QStringLiteral("color: black"));
    Label1->clear();
}

void TBarographWindow::RxData()
{
    Timer1->start(AnswerQuietMs);
    if (m_memorySize > 0)
        ProgressBar1->setValue(static_cast<int>(qMin<qsizetype>(RxBuffer.size(), ProgressBar1->maximum())));
    if (m_model == Model::Flytec40xx) {
        Label1->setText(T(QStringLiteral("Bytes empfangen")) + QStringLiteral(": ") + QString::number(RxBuffer.size()));
        Label1->show();
    }
}

void TBarographWindow::Timer1Timer()
{
    Auswertung();
}

void TBarographWindow::showTransferError(int missing)
{
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->setText(T(QStringLiteral("Übertragungsfehler")) + QStringLiteral("! ") + QString::number(missing)
                    + QLatin1Char(' ') + T(QStringLiteral("Bytes fehlen")));
    Label1->show();
    bnAuslesen->hide();
}

void TBarographWindow::listDirectory()
{
    m_entries = DecodeBaroDirectory(m_header, m_layout, m_memorySize);
    CheckListBox1->clear();
    CheckListBox1->show();
    m_chosen = -1;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        auto *item = new QListWidgetItem(BaroListItem(int(k) + 1, m_entries[k]), CheckListBox1);
        item->setCheckState(Qt::Unchecked);
        if (!m_entries[k].Choosable)
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
}

bool TBarographWindow::IsChoosable(int index) const
{
    return index >= 0 && index < static_cast<int>(m_entries.size()) && m_entries[size_t(index)].Choosable;
}

void TBarographWindow::evaluateFile()
{
    QByteArray bytes;
    QString reason;
    if (!rtl::ReadFileBytes(m_fileName, bytes, reason)) {
        Label1->setStyleSheet(QStringLiteral("color: red"));
        Label1->setText(m_fileName + QStringLiteral(": ") + reason);
        Label1->show();
        return;
    }
    const FcmFile file = ReadFcmBytes(bytes);
    m_header = file.Header;
    m_memorySize = file.Info.MemorySize;
    m_serial = file.Info.SerialNumber;
    m_modelText = file.Info.Model;
    if (file.Info.SizeUndefined) {
        Label1->setText(T(QStringLiteral("Fehler: Undefinierte Größe des EEPROM")));
        Label1->show();
    }
    if (file.Missing > 0) {
        // A file cut short: listed, but nothing can be taken from it.
        listDirectory();
        showTransferError(file.Missing);
        return;
    }
    m_memory = file.Memory;
    listDirectory();
    Label3->setText(T(QString::fromUtf8(ChooseText)));
    m_memoryPresent = true;
}

void TBarographWindow::Auswertung()
{
    Timer1->stop();
    const bool flytec = m_model == Model::Flytec40xx;
    if (RxBuffer.isEmpty()) {
        Label1->setStyleSheet(QStringLiteral("color: red"));
        Label1->setText(T(flytec ? QStringLiteral("Flytec antwortet nicht! Memo-Mode? ComPort?")
                                 : QStringLiteral("Gerät antwortet nicht!")));
        Label1->show();
        ProgressBar1->hide();
        // An identification that never came ends here, so the header that
        // follows is taken as the header.
        m_identifying = false;
        if (!m_headerRequested && !m_memoryPresent)
            return;
        if (m_headerRequested)
            bnAuslesen->show();
        return;
    }
    if (m_identifying) {
        const QString text = QString::fromLatin1(RxBuffer);
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        bool ok = false;
        const int serial = blank >= 0 ? text.mid(blank + 1, 5).toInt(&ok) : 0;
        if (ok) {
            m_serial = serial;
            Label4->setText(T(QStringLiteral("Gerät")) + QLatin1Char(' ') + text.left(blank + 1) + QStringLiteral(" S/N ")
                            + QString::number(serial) + QLatin1Char(' ') + T(QStringLiteral("auslesen über"))
                            + QLatin1Char(' ') + portText());
        }
        RxBuffer.clear();
        m_identifying = false;
        return;
    }
    if (m_headerRequested && RxBuffer.size() == m_layout.HeaderAnswer) {
        m_headerRequested = false;
        m_header = RxBuffer.left(m_layout.HeaderSize);
        if (flytec) {
            const FlytecHeaderInfo info = DecodeFlytecHeader(m_header);
            m_memorySize = info.MemorySize;
            m_serial = info.SerialNumber;
            m_modelText = info.Model;
            if (info.SizeUndefined) {
                Label1->setText(T(QStringLiteral("Fehler: Undefinierte Größe des EEPROM")));
                Label1->show();
            }
        } else {
            m_memorySize = IqOneMemorySize;
        }
        RxBuffer.clear();
        listDirectory();
        Label3->setText(T(QString::fromUtf8(m_fileName.isEmpty() || flytec ? WaitText : ChooseText)));
        ProgressBar1->setRange(0, flytec ? m_memorySize : IqOneMemorySize);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
        Send(QString::fromLatin1(DumpCommand));
        Timer1->start(AnswerQuietMs);
        return;
    }
    const int expected = flytec ? m_memorySize + 2 : IqOneDumpAnswer;
    if (RxBuffer.size() != expected) {
        showTransferError(expected - static_cast<int>(RxBuffer.size()));
        RxBuffer.clear();
        return;
    }
    ProgressBar1->hide();
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    Label3->setText(T(QString::fromUtf8(ChooseText)));
    m_headerRequested = false;
    m_memory = flytec ? RxBuffer.left(m_memorySize) : IqOneMemoryFromDump(RxBuffer);
    RxBuffer.clear();
    m_memoryPresent = true;
    repaint();
}

void TBarographWindow::CheckListBox1Click(int index)
{
    if (Image1) {
        Image1->hide();
        Image1->clear();
    }
    if (!m_memoryPresent || !IsChoosable(index))
        return;
    Uebernehmen->show();
    m_chosen = index;
    m_samples = RingSamples(m_memory, m_memorySize, m_entries[size_t(index)]);
    if (Image1) {
        drawPreview();
        Image1->show();
    }
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(i == index ? Qt::Checked : Qt::Unchecked);
}

void TBarographWindow::drawPreview()
{
    if (!Image1)
        return;
    const QSize size = Image1->size().expandedTo(QSize(2, 2));
    QPixmap picture(size);
    picture.fill(Qt::white);
    const std::vector<QPoint> points = BaroPreviewPoints(m_samples, size.width(), size.height());
    if (!points.empty()) {
        QPainter painter(&picture);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    Image1->setPixmap(picture);
}

void TBarographWindow::resizeEvent(QResizeEvent *event)
{
    TDeviceWindow::resizeEvent(event);
    if (Image1 && Image1->isVisible())
        drawPreview();
}

void TBarographWindow::UebernehmenClick()
{
    if (m_chosen < 0 || !m_memoryPresent)
        return;
    Uebernehmen->hide();
    const BaroDirectoryEntry &entry = m_entries[size_t(m_chosen)];
    BaroHandOver &h = baroHandOver();
    // The whole flight: a full ring holds more than the first capacity.
    SetBaroSamples(m_samples.Altitude, m_samples.HasSpeed ? &m_samples.Speed : nullptr);
    const QString sensor = BaroSpeedSensorText(entry, m_layout);
    if (!sensor.isEmpty())
        h.BaroSpeedSensor = sensor;
    h.BaroStartTime = entry.Start;
    h.BaroSerialNumber = m_serial;
    // The IQ one+ names no model: a model left by another window must not name its sensor.
    h.BaroDeviceName = m_model == Model::Flytec40xx ? QStringLiteral("Flytec ") + m_modelText : QString();
    h.BaroInterval = BaroIntervalDays(entry.IntervalCode);
    Label3->setText(T(QStringLiteral("Das Barogramm steht jetzt in Volantrix zur Verfügung. Mit <Schliessen> zurück ins Hauptprogramm."))
                    + QLatin1Char(' ')
                    + T(QStringLiteral("Dort eventuelle Zeitverschiebungen korrigieren und danach igc-Datei nochmals speichern!")));
}

TFormFlytec::TFormFlytec(const QString &fileName)
    : TBarographWindow(Model::Flytec40xx, fileName)
{
}

TFormBrOne::TFormBrOne(const QString &fileName)
    : TBarographWindow(Model::IqOne, fileName)
{
}

void ShowFlytecVario(const QString &fileName)
{
    BeginBaroHandOver();
    ShowDeviceWindow<TFormFlytec>(fileName);
}

void ShowBrOneVario(const QString &fileName)
{
    BeginBaroHandOver();
    ShowDeviceWindow<TFormBrOne>(fileName);
}
