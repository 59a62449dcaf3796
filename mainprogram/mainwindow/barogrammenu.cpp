/*
 * Handles the barogram menu: loading a barogram file, choosing how its clock is matched to the
 * track, and entering an offset by hand. Each handler gets a BarogramMenuContext that supplies the
 * form, the loaded flight, pointers into the barogram hand-over and callbacks; controls are looked
 * up by object name and skipped when absent. Every mode choice goes through selectMode, which
 * stores the mode and offset in baroClock and then calls BaroZeiten to pass the offset to the
 * flight, show it, and enable the redraw and save entries. Loading a barogram also withdraws the
 * flight's permission to be signed.
 */
#include "mainprogram/mainwindow/barogrammenu.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/flight/barogramfiles.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>
#include <QWidget>
#include <algorithm>
#include <array>

namespace {

// Ordered as the BaroClockMode values: selectMode ticks the entry whose index equals the mode's
// numeric value.
constexpr std::array<const char *, 4> ModeEntries = {"wieaufgezeichnet1", "syncbeiAusschalten1", "syncbeiEinschalten1",
                                                      "verschiebungeingeben1"};
// Label2 to Label7 are cleared when the offset is entered by hand.
constexpr int OffsetLabelCount = 7;

using Translate::T;

// Null both without a form and without a child of that name and type.
template <class C>
C *control(const BarogramMenuContext &ctx, const char *name)
{
    return ctx.Form ? ctx.Form->findChild<C *>(QLatin1String(name)) : nullptr;
}

void showOffsetControls(const BarogramMenuContext &ctx, bool visible)
{
    for (const char *name : {"DateTimePicker1", "rbClkVor", "rbClkNach"}) {
        if (QWidget *w = control<QWidget>(ctx, name))
            w->setVisible(visible);
    }
}

void selectMode(BarogramMenuContext &ctx, BaroClockMode mode)
{
    baroClock().Mode = mode;
    for (size_t i = 0; i < ModeEntries.size(); ++i) {
        if (QAction *a = control<QAction>(ctx, ModeEntries[i])) {
            a->setCheckable(true);
            // setCheckable is set every time, so the entries tick even if they were built as plain
            // actions; exactly the one matching the mode ends up checked.
            a->setChecked(static_cast<size_t>(mode) == i);
        }
    }
    // The time picker and the two direction buttons show only in the mode where the offset is
    // entered by hand.
    showOffsetControls(ctx, mode == BaroClockMode::Entered);
    // Without a flight, the offset is 0.
    baroClock().BaroClockOffset = ctx.Flight ? BaroClockOffsetFor(mode, ctx.Baro.View(), *ctx.Flight) : 0;
    BaroZeiten(ctx);
}

// The track's altitudes come from a barogram now, so the program's
// signature no longer vouches for them.
void forbidSigning(BarogramMenuContext &ctx)
{
    if (ctx.Flight) {
        ctx.Flight->SigningAllowed = false;
        ctx.Flight->NoSignReason = QString::fromUtf8(BarogramNoSignReason);
    }
    if (QAction *save = control<QAction>(ctx, "IGCFilespeichernunter1"))
        save->setText(QString::fromUtf8(IgcSaveUnsignedCaption));
}

void takeOver(BarogramMenuContext &ctx, const PcGraphBarogram &baro)
{
    const BarogramHandOverRef &h = ctx.Baro;
    // If any hand-over pointer is null there is nowhere to copy to, and the file's data is
    // dropped.
    if (!h.BaroAltitude || !h.BaroSampleCount || !h.BaroStartTime || !h.BaroInterval)
        return;
    // Samples are indexed from 1 with slot 0 unused, so n samples need n + 1 slots. For example,
    // 300 samples grow a smaller vector to 301 and fill indices 1 to 300.
    if (h.BaroAltitude->size() < static_cast<size_t>(baro.SampleCount) + 1)
        h.BaroAltitude->resize(static_cast<size_t>(baro.SampleCount) + 1);
    // The vector only ever grows, so any samples from a longer earlier barogram stay beyond the
    // new count, past BaroSampleCount.
    std::copy(baro.Altitude.begin() + 1, baro.Altitude.begin() + 1 + baro.SampleCount, h.BaroAltitude->begin() + 1);
    *h.BaroSampleCount = baro.SampleCount;
    *h.BaroStartTime = baro.StartTime;
    *h.BaroInterval = baro.Interval;
}

} // namespace

// Returns an empty view when any hand-over pointer is missing.
BarogramView BarogramHandOverRef::View() const
{
    BarogramView v;
    if (!BaroAltitude || !BaroSampleCount || !BaroStartTime || !BaroInterval)
        return v;
    v.Altitude = BaroAltitude->data();
    // Never past the samples the hand-over holds.
    v.SampleCount = std::clamp(*BaroSampleCount, 0, static_cast<int>(BaroAltitude->size()) - 1);
    v.StartTime = *BaroStartTime;
    v.Interval = *BaroInterval;
    return v;
}

QString PressureSensorLine(const QString &model, int serialNumber)
{
    return QStringLiteral("HFPRSPRESSUREALTSENSOR: ") + model + QStringLiteral(" S/N ") + QString::number(serialNumber);
}

void DateiffnenBarogramm1Click(BarogramMenuContext &ctx)
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    // Uses the last file's path, or the documents folder by default; a folder is used as the start
    // directory as it is, and a file path is replaced by its folder.
    const QString last = rtl::NormalizePath(ini.ReadString(Dateien::Section, Dateien::Filename_Baro, rtl::DocumentsFolder()));
    rtl::FileDialogRequest request;
    request.title = T(QStringLiteral("Öffnen einer Datei mit Barograf Daten"));
    request.filter = QStringLiteral("PC-Graph für DOS Datei (Bräuniger) (*.cmp)|*.CMP|Flychart Datei (Flytec) (*.fcm)|*.FCM");
    request.initialDir = rtl::DirectoryExists(last) ? last : rtl::ExtractFilePath(last);
    request.fileName = QStringLiteral("*.fcm; *.cmp");
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    if (!chosen.accepted)
        return;
    const QString fileName = chosen.fileName;
    // The choice is stored before the file is read, so even a file that fails to load is offered
    // again next time.
    ini.WriteString(Dateien::Section, Dateien::Filename_Baro, fileName);

    if (IsPcGraphFile(fileName)) {
        QByteArray bytes;
        if (!rtl::ReadFileBytes(fileName, bytes)) {
            rtl::ErrorMessage(T(QStringLiteral("Datei kann nicht geöffnet werden")) + QStringLiteral(": ") + fileName);
            return;
        }
        const BarogramFileResult read = ReadPcGraphBarogram(bytes);
        if (!read.Ok) {
            rtl::ErrorMessage(T(QStringLiteral("Fehler in der Barograf-Datei")) + QStringLiteral(": ")
                              + rtl::ExtractFileName(fileName) + QStringLiteral("\n") + T(QStringLiteral("Zeile")) + u' '
                              + QString::number(read.LineNumber) + QStringLiteral(": ") + read.Message.Translated());
            return;
        }
        takeOver(ctx, read.Barogram);
        forbidSigning(ctx);
        // A new barogram starts in as-recorded mode, which also computes the offset and passes it
        // on through BaroZeiten.
        wieaufgezeichnet1Click(ctx);
        return;
    }
    if (IsFlychartFile(fileName)) {
        // The second format is read by the ShowFlytecVario callback; handling stops if that
        // callback is missing, fails, or leaves no barogram in the hand-over.
        if (!ctx.ShowFlytecVario || !ctx.ShowFlytecVario(fileName) || !ctx.Baro.View().IsPresent())
            return;
        forbidSigning(ctx);
        wieaufgezeichnet1Click(ctx);
        // The sensor header line is written only when the hand-over supplies both the device name
        // and the serial number.
        if (ctx.PressureSensorHeader && ctx.Baro.BaroDeviceName && ctx.Baro.BaroSerialNumber)
            *ctx.PressureSensorHeader = PressureSensorLine(*ctx.Baro.BaroDeviceName, *ctx.Baro.BaroSerialNumber);
        return;
    }
    // Reached only when neither file check matched.
    rtl::ErrorMessage(T(QStringLiteral("Unbekanntes Dateiformat")) + QStringLiteral(": ") + rtl::ExtractFileName(fileName));
}

void wieaufgezeichnet1Click(BarogramMenuContext &ctx)
{
    selectMode(ctx, BaroClockMode::AsRecorded);
}

void syncbeiAusschalten1Click(BarogramMenuContext &ctx)
{
    selectMode(ctx, BaroClockMode::SyncAtSwitchOff);
}

void syncbeiEinschalten1Click(BarogramMenuContext &ctx)
{
    selectMode(ctx, BaroClockMode::SyncAtSwitchOn);
}

void verschiebungeingeben1Click(BarogramMenuContext &ctx)
{
    // Label1 gets the offset caption in the stored form colour, or in the form palette's window
    // colour when no valid colour is stored.
    if (QLabel *label = control<QLabel>(ctx, "Label1")) {
        label->setText(T(QStringLiteral("Differenz BaroZeit zu UTC")) + QStringLiteral(" hh:mm:ss"));
        const QColor normal = mainFormValues().FormColor;
        QPalette p = label->palette();
        p.setColor(QPalette::Window, normal.isValid() ? normal : ctx.Form->palette().color(QPalette::Window));
        label->setPalette(p);
    }
    for (int n = 2; n <= OffsetLabelCount; ++n) {
        if (QLabel *label = control<QLabel>(ctx, QStringLiteral("Label%1").arg(n).toLatin1().constData()))
            label->clear();
    }
    selectMode(ctx, BaroClockMode::Entered);
}

void DateTimePicker1Change(BarogramMenuContext &ctx)
{
    const QTimeEdit *picker = control<QTimeEdit>(ctx, "DateTimePicker1");
    const QRadioButton *behind = control<QRadioButton>(ctx, "rbClkVor");
    // The picker's time is taken as a fraction of a day, and 0 is used without a picker.
    const double timeOfDay = picker ? picker->time().msecsSinceStartOfDay() / rtl::MSecsPerDay : 0;
    // The checked state of rbClkVor is passed as the direction flag, and false is used when that
    // button is missing.
    baroClock().BaroClockOffset = EnteredBaroClockOffset(timeOfDay, behind && behind->isChecked());
    BaroZeiten(ctx);
}

void BaroZeiten(BarogramMenuContext &ctx)
{
    // Hands the flight, the barogram view and the current offset to the flight-level BaroZeiten.
    if (ctx.Flight)
        BaroZeiten(*ctx.Flight, ctx.Baro.View(), baroClock().BaroClockOffset);
    if (ctx.ShowOffset)
        ctx.ShowOffset(baroClock().BaroClockOffset);
    const QAction *calc = control<QAction>(ctx, "BerechnenMenu");
    // The map is redrawn and saving enabled only while the calculate entry is enabled.
    if (calc && calc->isEnabled()) {
        if (ctx.RedrawMap)
            ctx.RedrawMap();
        if (QAction *save = control<QAction>(ctx, "IGCFilespeichernunter1"))
            save->setEnabled(true);
    }
    // The time-shift menu is enabled in every case.
    if (QAction *menu = control<QAction>(ctx, "ZeitverschiebungMenu"))
        menu->setEnabled(true);
}

void ConnectBaroOffsetControls(QWidget *form, std::function<BarogramMenuContext()> context)
{
    if (!form)
        return;
    // Each change builds a fresh context, so the handler sees the flight and hand-over as they are
    // at that moment, not as they were when the controls were connected.
    auto changed = [context] {
        BarogramMenuContext ctx = context();
        DateTimePicker1Change(ctx);
    };
    if (QTimeEdit *picker = form->findChild<QTimeEdit *>(QStringLiteral("DateTimePicker1")))
        QObject::connect(picker, &QTimeEdit::timeChanged, form, guarded(changed));
    for (const char *name : {"rbClkVor", "rbClkNach"}) {
        if (QRadioButton *b = form->findChild<QRadioButton *>(QLatin1String(name))) {
            // Switching between the buttons fires toggled on both, and only the one turned on
            // reacts, so each switch recalculates once.
            QObject::connect(b, &QRadioButton::toggled, form, guarded([changed](bool on) {
                if (on)
                    changed();
            }));
        }
    }
}
