#pragma once
// The barograph windows of the Flytec 40xx (TFormFlytec, also for saved
// ".FCM" memory files) and of the Bräuniger IQ one+ / Flytec 6010
// (TFormBrOne).
//
// Both read the memory header, list the flights of its directory, read the
// memory and let the user take one flight's barogram over. The reading is
// the driver's (flytecdriver.h), the layouts of the two memories are data
// (barographmemory.h); the IQ one+ asks for an identification first and
// draws a preview of the chosen flight. The chosen flight's samples are kept
// in the window until "Flug übernehmen" copies them into the hand-over the
// show routine gave the window, in one step.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"

#include <QPoint>
#include <memory>
#include <vector>

struct BaroHandOver;
class QLabel;
class QListWidget;
class QPushButton;

// The preview line of a barogram in a picture of w × h pixels, scaled so
// that `highestAltitude` (the flight's own, from its directory entry) is
// the top; empty for fewer than 2 samples or a highest altitude of 0.
std::vector<QPoint> BaroPreviewPoints(const BaroSamples &samples, int highestAltitude, int w, int h);

class TBarographWindow : public TDeviceWindow {
    Q_OBJECT
public:
    enum class Model { Flytec40xx, IqOne };
    TBarographWindow(Model model, const QString &fileName, BaroHandOver &handOver);
    ~TBarographWindow() override;

    void FormShow() override;

    QPushButton *bnAuslesen = nullptr;     // "Barograf auslesen"
    QPushButton *Uebernehmen = nullptr;    // "Flug übernehmen"
    QListWidget *CheckListBox1 = nullptr;
    QLabel *Label3 = nullptr;              // instructions and result
    QLabel *Label4 = nullptr;              // the instrument and its port
    QLabel *Image1 = nullptr;              // IQ one+: the preview

    void bnAuslesenClick();
    void CheckListBox1Click(int index);
    void UebernehmenClick();

    bool MemoryPresent() const { return m_memoryPresent; }
    bool IsChoosable(int index) const;
    const BaroSamples &ChosenSamples() const { return m_samples; }
    FlytecDriver &driver() { return *m_driver; }

protected:
    void SearchPort() override;
    void PortChanged(bool opened) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    BarographModel model() const;
    // Step by step; false when the read-out ends there.
    bool identify();
    bool readHeader();
    void readMemory();
    // A read-out that ended without the memory: the port chooser (and, after
    // silence, "Barograf auslesen") come back for another try.
    void endFailed(const DeviceError &error, bool offerRead);
    void showChooser(bool on);
    void listDirectory();
    void showTransferError(int missing);
    void evaluateFile();
    void drawPreview();
    void setInstruction(const QString &text);
    // The instruction label keeps the height its wrapped text needs.
    void fitInstruction();
    QString portText() const;
    void wireOperation();

    Model m_model;
    const BaroMemoryLayout &m_layout;
    QString m_fileName;
    BaroHandOver &m_handOver;
    std::unique_ptr<FlytecDriver> m_driver;
    QByteArray m_header;
    QByteArray m_memory;
    int m_memorySize = 0;
    bool m_memoryPresent = false;
    int m_serial = 0;
    QString m_modelText;
    std::vector<BaroDirectoryEntry> m_entries;
    int m_chosen = -1;
    BaroSamples m_samples;
    qint64 m_answerShown = 0;   // bytes of the current answer shown so far
};

class TFormFlytec : public TBarographWindow {
    Q_OBJECT
public:
    explicit TFormFlytec(BaroHandOver &handOver, const QString &fileName = {});
};

class TFormBrOne : public TBarographWindow {
    Q_OBJECT
public:
    explicit TFormBrOne(BaroHandOver &handOver, const QString &fileName = {});
};

void ShowFlytecVario(const QString &fileName);
void ShowBrOneVario(const QString &fileName);
