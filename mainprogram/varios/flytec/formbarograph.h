#pragma once
// The barograph windows of the Flytec 40xx (TFormFlytec, also for saved
// ".FCM" memory files) and of the Bräuniger IQ one+ / Flytec 6010
// (TFormBrOne).
//
// Both read the memory header, list the flights of its directory, read the
// memory and let the user take one flight's barogram over. The layouts of
// the two memories are data (barographmemory.h); the IQ one+ asks for an
// identification first and draws a preview of the chosen flight. The chosen
// flight's samples are kept in the window until "Flug übernehmen" copies
// them into the hand-over in one step.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/barographmemory.h"

#include <QPoint>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// The preview line of a barogram in a picture of w × h pixels; empty for
// fewer than 2 samples or a highest altitude of 0.
std::vector<QPoint> BaroPreviewPoints(const BaroSamples &samples, int w, int h);

class TBarographWindow : public TDeviceWindow {
    Q_OBJECT
public:
    enum class Model { Flytec40xx, IqOne };
    TBarographWindow(Model model, const QString &fileName);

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
    void Auswertung();
    void Timer1Timer() override;

    bool MemoryPresent() const { return m_memoryPresent; }
    bool IsChoosable(int index) const;
    const BaroSamples &ChosenSamples() const { return m_samples; }

protected:
    void RxData() override;
    void SearchPort() override;
    void PortChanged(bool opened) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void listDirectory();
    void showTransferError(int missing);
    void evaluateFile();
    void drawPreview();
    QString portText() const;

    Model m_model;
    const BaroMemoryLayout &m_layout;
    QString m_fileName;
    QByteArray m_header;
    QByteArray m_memory;
    int m_memorySize = 0;
    bool m_memoryPresent = false;
    bool m_headerRequested = false;
    bool m_identifying = false;
    int m_serial = 0;
    QString m_modelText;
    std::vector<BaroDirectoryEntry> m_entries;
    int m_chosen = -1;
    BaroSamples m_samples;
};

class TFormFlytec : public TBarographWindow {
    Q_OBJECT
public:
    explicit TFormFlytec(const QString &fileName = {});
};

class TFormBrOne : public TBarographWindow {
    Q_OBJECT
public:
    explicit TFormBrOne(const QString &fileName = {});
};

void ShowFlytecVario(const QString &fileName);
void ShowBrOneVario(const QString &fileName);
