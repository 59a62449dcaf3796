// The G-record checks of the main window: "Prüfe VALI offline" runs the
// validation programs of the program folder on the loaded file, "Prüfe VALI
// online FAI" asks the FAI's service. The checks themselves are the flight
// library's (validation.h, onlinevalidation.h); this is the window's part:
// the progress line, the verdict in ValiValid and the result box.

#include "mainprogram/mainwindow/mainform.h"

#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/onlinevalidation.h"
#include "mainprogram/flight/registry.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/flight/validation.h"
#include "mainprogram/mainwindow/formmymessage.h"
#include "mainprogram/map/timage.h"
#include "platform/application.h"
#include "platform/inouterror.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr char OfflineProgressText[] = "Prüfe VALI";
constexpr char OnlineProgressText[] = "Prüfe VALI FAI";

// The progress line over the colour legend while a check runs; the legend
// comes back as it was.
class CheckProgress {
public:
    CheckProgress(TMainForm &form, const QString &text)
        : m_form(form)
        , m_text(text)
    {
    }
    ~CheckProgress()
    {
        if (!m_shown)
            return;
        HideMainProgress();
        m_form.Farbkeil->setVisible(m_legendVisible);
    }
    void show(int position, int maximum)
    {
        if (!m_shown) {
            m_shown = true;
            m_legendVisible = m_form.Farbkeil->isVisible();
            m_form.Farbkeil->hide();
        }
        ShowMainProgress(m_text, maximum > 0 ? position * 100 / maximum : 0);
        m_form.repaint();
    }

private:
    TMainForm &m_form;
    QString m_text;
    bool m_shown = false;
    bool m_legendVisible = false;
};

} // namespace

void TMainForm::PruefeVALI1Click(QObject *sender)
{
    MainFormValues &v = mainFormValues();
    const QString text = QString::fromUtf8(OfflineProgressText);
    LabelProgress->setText(text);
    v.ValiValid = false;

    CheckProgress progress(*this, text);
    ValiOfflineSettings settings;
    settings.ProgramFolder = v.ProgramFolder;
    settings.ReportFolder = v.TempFolder;
    settings.Translate = &Translate::T;
    settings.Progress = [&progress](int position, int maximum) { progress.show(position, maximum); };
    ValiOfflineResult result;
    try {
        result = RunOfflineValidation(TrackFileName(), settings);
    } catch (const rtl::EInOutError &e) {
        // No report, no verdict: the file stays unconfirmed.
        rtl::Application::handleException(e.message());
        return;
    }
    if (!result.Message.isEmpty()) {
        rtl::ShowMessage(result.Message);
        return;
    }
    v.ValiValid = result.Valid;
    if (sender)
        ShowMyMessage(result.Summary, v.ValiValid);
}

void TMainForm::PruefeVALIonline1Click(QObject *sender)
{
    MainFormValues &v = mainFormValues();
    const QString text = QString::fromUtf8(OnlineProgressText);
    LabelProgress->setText(text);
    CheckProgress progress(*this, text);
    progress.show(1, 2);
    v.ValiValid = false;
    rtl::ProcessMessagesExcludingInput();

    const OnlineValiResult result =
        RunOnlineValidation(TrackFileName(), OnlineValiSettingsFromStore(settingsObjects().MainSettingsIni));
    ProgressBar1->setValue(100);
    v.ValiValid = result.Valid;
    if (sender)
        ShowMyMessage(OnlineValiReadable(result.Text), v.ValiValid);
}
