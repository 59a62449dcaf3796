/*
 * Runs the barograph read-out for the Flytec 40xx and for the IQ one+ / 6010 in one class,
 * TBarographWindow, which tells them apart by Model. A read runs from bnAuslesenClick through
 * identify (IQ one+ only), readHeader and readMemory; each step is a driver call under
 * RunOperation, and a step that fails brings the port chooser back. The header's directory fills
 * CheckListBox1. Once the memory from the port or from a saved file is present, a click extracts
 * one flight's samples, and UebernehmenClick writes them into the hand-over given by the show
 * routine, with BaroInterval set last.
 */
#include "mainprogram/varios/flytec/formbarograph.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flytec/comfind.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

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

constexpr char ChooseText[] = "Bitte einen Flug auswählen, danach Button <Flug übernehmen> anklicken";
constexpr char WaitText[] = "Bitte warten bis die Übertragung der Daten abgeschlossen ist";

// One style for both models, with separate settings sections. Errors go to the status panel only
// for the IQ one+, and neither model writes them to the memo.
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
    s.Ports = DeviceWindowStyle::PortList::FixedWithErrorItem;
    s.SearchItem = true;
    s.ErrorsToMemo = false;
    s.ErrorsToPanel = !flytec;
    s.ClearPanelBeforeErrors = true;
    s.ClearsDownloadFlag = false;
    return s;
}

} // namespace

// Sample k (0-based) lies at x = k * w / count, so the last point stops one step short of w. y is
// h at altitude 0 and 0 at highestAltitude. Example: count 4 and w 200 give x values 0, 50, 100
// and 150.
std::vector<QPoint> BaroPreviewPoints(const BaroSamples &samples, int highestAltitude, int w, int h)
{
    std::vector<QPoint> points;
    const int count = static_cast<int>(samples.Altitude.size());
    if (count < 2 || highestAltitude <= 0)
        return points;
    const auto y = [&](int alt) { return static_cast<int>(std::lround(h - double(alt) * h / highestAltitude)); };
    points.emplace_back(0, y(samples.Altitude[0]));
    for (int i = 2; i <= count; ++i)
        points.emplace_back(static_cast<int>(std::lround(double(i - 1) * w / count)), y(samples.Altitude[i - 1]));
    return points;
}

// Adds the widgets to Content in order: Label4, the list, the IQ one+'s preview, then Label3.
// Image1 stays null for the Flytec, and every use of it checks for that.
TBarographWindow::TBarographWindow(Model model, const QString &fileName, BaroHandOver &handOver)
    : TDeviceWindow(BarographStyle(model, fileName))
    , m_model(model)
    , m_layout(model == Model::Flytec40xx ? Flytec40xxLayout() : IqOneLayout())
    , m_fileName(fileName)
    , m_handOver(handOver)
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
    connectGuarded(CheckListBox1, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem *item) { CheckListBox1Click(CheckListBox1->row(item)); });
    Memo1->hide();
    ProgressBar1->hide();
    // The line (9600 baud, no handshake) is the driver's.
    m_driver = std::make_unique<FlytecDriver>(*Port, FlytecLine::Barograph);
    wireOperation();
}

TBarographWindow::~TBarographWindow() = default;

BarographModel TBarographWindow::model() const
{
    return m_model == Model::Flytec40xx ? BarographModel::Flytec40xx : BarographModel::IqOne;
}

void TBarographWindow::wireOperation()
{
    // Panel 1: the bytes of this read; panel 2 and the progress: the bytes
    // of the answer so far.
    Operation().onProgress = [this](qint64 answer, qint64) {
        // answer counts the bytes of the whole answer so far. The difference from m_answerShown is
        // what came since the last report, which is why each step sets m_answerShown to 0 before
        // it runs.
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(answer - m_answerShown));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(answer));
        m_answerShown = answer;
        // The bar is filled only once a header has given a memory size, which readHeader also sets
        // as its range.
        if (m_memorySize > 0)
            ProgressBar1->setValue(static_cast<int>(qMin<qint64>(answer, ProgressBar1->maximum())));
        if (m_model == Model::Flytec40xx) {
            Label1->setText(T(QStringLiteral("Bytes empfangen")) + QStringLiteral(": ") + QString::number(answer));
            Label1->show();
        }
    };
}

// Each show starts with no memory and no size. A Flytec window opened with a file hides the port
// chooser and the read button and evaluates the file at once.
void TBarographWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->hide();
    m_memorySize = 0;
    m_memoryPresent = false;
    if (m_model == Model::IqOne)
        setInstruction(T(QStringLiteral("Gerät ausschalten, Kabel anschließen, COM-Port wählen und <Barograf auslesen> drücken")));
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

void TBarographWindow::showChooser(bool on)
{
    ComboBoxCom->setVisible(on);
    Label4->setVisible(!on);
}

void TBarographWindow::PortChanged(bool opened)
{
    // Reading is offered only on an open port. The Flytec also needs no file to be open, while the
    // IQ one+ ignores the file name here.
    bnAuslesen->setVisible(opened && (m_fileName.isEmpty() || m_model == Model::IqOne));
}

void TBarographWindow::SearchPort()
{
    const bool flytec = m_model == Model::Flytec40xx;
    const QString name = flytec ? QStringLiteral("Flytec Vario") : QStringLiteral("Vario");
    Label1->setStyleSheet(QStringLiteral("background: yellow"));
    Label1->setText(T(flytec ? QStringLiteral("Suche Flytec Vario") : QStringLiteral("Suche Vario")));
    Label1->show();
    repaint();
    if (VaComm1->isOpen())
        VaComm1->close();
    const DeviceResult<FlytecPortSearch> found =
        RunOperation([&](OperationContext &ctx) { return FindFlytecPort(ctx, name); });
    if (!found && found.error().Kind == DeviceErrorKind::Cancelled)
        return;   // the window is closing
    if (found)
        rtl::ShowMessage(FlytecPortFoundText(name, *found));
    Label1->clear();
    Label1->setStyleSheet(QString());
    // Nobody answered: item 0, "COM Fehler".
    ComboBoxCom->setCurrentIndex(found ? found->Port : 0);
    ComboBoxComChange();
}

// The read button stays hidden during the read. After a failure, only endFailed with silence (and
// offerRead) brings it back; otherwise it returns with PortChanged.
void TBarographWindow::bnAuslesenClick()
{
    bnAuslesen->hide();
    m_memoryPresent = false;
    SetPanelText(2, QString());
    // A port that cannot be opened selects item 0 and turns the chooser red, just as a search that
    // finds nothing does.
    if (!Port->isOpen() && !Port->open()) {
        ComboBoxCom->setCurrentIndex(0);
        ComboBoxCom->setStyleSheet(QStringLiteral("color: red"));
        return;
    }
    Label4->setText(T(QStringLiteral("Gerät auslesen über")) + QLatin1Char(' ') + portText());
    showChooser(false);
    // Only the IQ one+ identifies itself. identify also returns true on silence or a corrupt
    // answer, so the header is still asked for.
    if (m_model == Model::IqOne && !identify())
        return;
    Label1->setStyleSheet(QStringLiteral("color: black"));
    Label1->clear();
    if (readHeader())
        readMemory();
    repaint();
}

bool TBarographWindow::identify()
{
    m_answerShown = 0;
    const DeviceResult<BarographIdentity> id =
        RunOperation([this](OperationContext &ctx) { return m_driver->identifyBarograph(ctx); });
    if (!id) {
        switch (id.error().Kind) {
        case DeviceErrorKind::Cancelled:
            return false;
        case DeviceErrorKind::NoAnswer:
            // Silence here: said, and the header is asked for all the same.
            Label1->setStyleSheet(QStringLiteral("color: red"));
            Label1->setText(T(id.error().Text));
            Label1->show();
            ProgressBar1->hide();
            return true;
        case DeviceErrorKind::Corrupt:
            // No serial number can be read from it: the header all the same.
            return true;
        default:
            endFailed(id.error(), false);
            return false;
        }
    }
    m_serial = id->SerialNumber;
    Label4->setText(T(QStringLiteral("Gerät")) + QLatin1Char(' ') + id->Model + QStringLiteral(" S/N ")
                    + QString::number(id->SerialNumber) + QLatin1Char(' ') + T(QStringLiteral("auslesen über"))
                    + QLatin1Char(' ') + portText());
    return true;
}

bool TBarographWindow::readHeader()
{
    const bool flytec = m_model == Model::Flytec40xx;
    m_answerShown = 0;
    const DeviceResult<BarographAnswer> header =
        RunOperation([this](OperationContext &ctx) { return m_driver->readBarographHeader(ctx, model()); });
    if (!header) {
        if (header.error().Kind != DeviceErrorKind::Cancelled)
            endFailed(header.error(), true);
        return false;
    }
    // The answer must be exactly HeaderAnswer bytes long. The shortfall is reported against the
    // length of a memory answer, so it is negative for a longer answer. For the Flytec this uses
    // m_memorySize from an earlier header, or 0 on a first read.
    if (header->Bytes.size() != m_layout.HeaderAnswer) {
        // Anything but a header is taken as the memory: too short or too long.
        const int expected = flytec ? m_memorySize + 2 : IqOneDumpAnswer;
        showTransferError(expected - static_cast<int>(header->Bytes.size()));
        showChooser(true);
        return false;
    }
    // Only the first HeaderSize bytes are kept; readHeader and evaluateFile both leave the header
    // there for listDirectory.
    m_header = header->Bytes.left(m_layout.HeaderSize);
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
        // The IQ one+ has a fixed memory size, while the Flytec's comes from its header.
        m_memorySize = IqOneMemorySize;
    }
    listDirectory();
    // The choose text appears here only for an IQ one+ window that was given a file name; every
    // other case waits for the memory first.
    setInstruction(T(QString::fromUtf8(m_fileName.isEmpty() || flytec ? WaitText : ChooseText)));
    ProgressBar1->setRange(0, m_memorySize);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    return true;
}

void TBarographWindow::readMemory()
{
    // The Flytec answers with its memory plus two bytes, and the IQ one+ with a dump of fixed
    // length that IqOneMemoryFromDump turns into memory.
    const int expected = m_model == Model::Flytec40xx ? m_memorySize + 2 : IqOneDumpAnswer;
    m_answerShown = 0;
    const DeviceResult<BarographAnswer> dump = RunOperation(
        [&](OperationContext &ctx) { return m_driver->readBarographMemory(ctx, model(), expected); });
    if (!dump) {
        if (dump.error().Kind != DeviceErrorKind::Cancelled)
            endFailed(dump.error(), true);
        return;
    }
    // Any shortfall discards the whole memory. m_memoryPresent stays false, so no flight can be
    // chosen or taken over.
    if (dump->Missing() != 0) {
        showTransferError(dump->Missing());
        if (!Port->isOpen()) {
            // The line went away in the middle: as a port that cannot be opened.
            ComboBoxCom->setCurrentIndex(0);
            ComboBoxCom->setStyleSheet(QStringLiteral("color: red"));
        }
        showChooser(true);
        return;
    }
    ProgressBar1->hide();
    // Clears check marks set by clicks while the memory was arriving; those clicks chose nothing
    // because no memory was present.
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(Qt::Unchecked);
    setInstruction(T(QString::fromUtf8(ChooseText)));
    m_memory = m_model == Model::Flytec40xx ? dump->Bytes.left(m_memorySize) : IqOneMemoryFromDump(dump->Bytes);
    m_memoryPresent = true;
}

// After silence the port stays open, and the read button is offered when offerRead is set. Any
// other error closes VaComm1 and resets the chooser to item 0 in red; its text is shown
// untranslated.
void TBarographWindow::endFailed(const DeviceError &error, bool offerRead)
{
    Label1->setStyleSheet(QStringLiteral("color: red"));
    ProgressBar1->hide();
    if (error.Kind == DeviceErrorKind::NoAnswer) {
        Label1->setText(T(error.Text));
        // Another try on this port, or on another.
        bnAuslesen->setVisible(offerRead);
    } else {
        // The port went away: as a port that cannot be opened.
        Label1->setText(error.Text);
        VaComm1->close();
        ComboBoxCom->setCurrentIndex(0);
        ComboBoxCom->setStyleSheet(QStringLiteral("color: red"));
    }
    Label1->show();
    showChooser(true);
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
    // Rebuilds the list from m_header each time and forgets any chosen flight. Entries are
    // numbered from 1, and entries that cannot be chosen are shown disabled.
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
    // The header fields are taken even from a short file, so its directory can still be listed.
    if (file.Missing > 0) {
        // A file cut short: listed, but nothing can be taken from it.
        listDirectory();
        showTransferError(file.Missing);
        return;
    }
    m_memory = file.Memory;
    listDirectory();
    setInstruction(T(QString::fromUtf8(ChooseText)));
    m_memoryPresent = true;
}

void TBarographWindow::CheckListBox1Click(int index)
{
    // Every click clears the preview first. A click on an entry that cannot be chosen therefore
    // shows no preview, while m_chosen and m_samples keep the earlier choice.
    if (Image1) {
        Image1->hide();
        Image1->clear();
    }
    if (!m_memoryPresent || !IsChoosable(index))
        return;
    Uebernehmen->show();
    m_chosen = index;
    // The chosen flight's samples are taken from the ring memory with its directory entry and kept
    // until UebernehmenClick copies them.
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
    if (!Image1 || m_chosen < 0)
        return;
    // The picture is at least 2 by 2 pixels, even before the label has a size.
    const QSize size = Image1->size().expandedTo(QSize(2, 2));
    QPixmap picture(size);
    picture.fill(Qt::white);
    const std::vector<QPoint> points =
        BaroPreviewPoints(m_samples, m_entries[size_t(m_chosen)].MaxAltitude, size.width(), size.height());
    if (!points.empty()) {
        QPainter painter(&picture);
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    Image1->setPixmap(picture);
}

void TBarographWindow::setInstruction(const QString &text)
{
    Label3->setText(text);
    fitInstruction();
}

void TBarographWindow::fitInstruction()
{
    // A wrapped label gets no more height from the window's layout than its
    // one-line hint; it asks for what its text needs at its width, so the
    // window cannot shrink below it.
    const int needed = Label3->heightForWidth(Label3->width());
    // Sets only a positive height that differs from the current minimum.
    if (needed > 0 && needed != Label3->minimumHeight())
        Label3->setMinimumHeight(needed);
}

void TBarographWindow::resizeEvent(QResizeEvent *event)
{
    TDeviceWindow::resizeEvent(event);
    fitInstruction();
    // The preview is redrawn at the label's new size.
    if (Image1 && Image1->isVisible())
        drawPreview();
}

void TBarographWindow::showEvent(QShowEvent *event)
{
    TDeviceWindow::showEvent(event);
    fitInstruction();
}

void TBarographWindow::UebernehmenClick()
{
    // Nothing is taken over until the memory is present and a flight has been chosen.
    if (m_chosen < 0 || !m_memoryPresent)
        return;
    Uebernehmen->hide();
    const BaroDirectoryEntry &entry = m_entries[size_t(m_chosen)];
    BaroHandOver &h = m_handOver;
    // The whole flight: a full ring holds more than the first capacity.
    SetBaroSamples(h, m_samples.Altitude, m_samples.HasSpeed ? &m_samples.Speed : nullptr);
    const QString sensor = BaroSpeedSensorText(entry, m_layout);
    // An empty sensor text leaves the speed sensor from before in the hand-over.
    if (!sensor.isEmpty())
        h.BaroSpeedSensor = sensor;
    h.BaroStartTime = entry.Start;
    h.BaroSerialNumber = m_serial;
    // The IQ one+ names no model: a model left by another window must not name its sensor.
    h.BaroDeviceName = m_model == Model::Flytec40xx ? QStringLiteral("Flytec ") + m_modelText : QString();
    // Set last: a BaroInterval above 0 marks the hand-over as filled for the main window.
    h.BaroInterval = BaroIntervalDays(entry.IntervalCode);
    setInstruction(T(QStringLiteral("Das Barogramm steht jetzt in Volantrix zur Verfügung. Mit <Schliessen> zurück ins Hauptprogramm."))
                   + QLatin1Char(' ')
                   + T(QStringLiteral("Dort eventuelle Zeitverschiebungen korrigieren und danach igc-Datei nochmals speichern!")));
}

TFormFlytec::TFormFlytec(BaroHandOver &handOver, const QString &fileName)
    : TBarographWindow(Model::Flytec40xx, fileName, handOver)
{
}

TFormBrOne::TFormBrOne(BaroHandOver &handOver, const QString &fileName)
    : TBarographWindow(Model::IqOne, fileName, handOver)
{
}

void ShowFlytecVario(const QString &fileName)
{
    // Clears BaroInterval before the window shows, so a barogram left by an earlier window is not
    // taken as this window's.
    BeginBaroHandOver();
    ShowDeviceWindow<TFormFlytec>(baroHandOver(), fileName);
}

void ShowBrOneVario(const QString &fileName)
{
    BeginBaroHandOver();
    ShowDeviceWindow<TFormBrOne>(baroHandOver(), fileName);
}
