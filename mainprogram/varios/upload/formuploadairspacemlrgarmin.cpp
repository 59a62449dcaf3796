// The MLR and Garmin paths of the airspace upload window: the window only
// collects the checked points and shows what the senders report
// (airspacemlr.h, airspacegarminlink.h).

#include "mainprogram/varios/upload/formuploadairspace.h"

#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/garmin/airspacegarminlink.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

QList<int> TFormUploadAirspace::checkedPoints() const
{
    QList<int> out;
    const std::vector<bool> checked = CheckedEntries();
    for (int i = 0; i < int(checked.size()); ++i)
        if (checked[i])
            out << i;
    return out;
}

// ---- MLR

void TFormUploadAirspace::bnSendMLRClick()
{
    UploadAirspaceState &st = uploadAirspace();
    if (m_sending)
        return;
    const QStringList sentences = MlrAirspaceSentences(st.MarkedAirspace, checkedPoints());
    if (sentences.isEmpty())
        return;   // "Senden" is disabled without a checked point
    bnSendMLR->setEnabled(false);
    MemoAirspace->clear();
    m_sending = true;
    m_writeFailed = false;
    MlrAirspaceEvents events;
    events.Memo = [this](const QString &line) { AddMemoLine(line); };
    events.Sent = [this, &st](int bytes) {
        st.SentBytes = bytes;
        SetPanelText(0, T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(bytes));
    };
    events.Panel = [this](int panel, const QString &text) { SetPanelText(panel - 1, text); };
    const MlrAirspaceResult r = SendMlrAirspace(conversation(), sentences, events);
    m_sending = false;
    ClearPanel();
    if (!r.Error.isEmpty())
        stopUpload(r.Error);
    bnSendMLR->setEnabled(CheckedCount() >= 1);
}

// ---- Garmin

GarminAirspaceLink &TFormUploadAirspace::garminLink(bool fresh)
{
    if (fresh || !m_garmin) {
        GarminAirspaceEvents events;
        events.Memo = [this](const QString &line) { AddMemoLine(line); };
        events.DeviceMemo = [this](const QString &line) { MemoDevice->appendPlainText(line); };
        events.ClearDeviceMemo = [this] { MemoDevice->clear(); };
        events.Panel = [this](int panel, const QString &text) { SetPanelText(panel - 1, text); };
        events.SendEnabled = [this](bool on) {
            m_garminReady = on;
            garminSendUpdate();
        };
        events.NamedTracks = [this](bool named) {
            LabelName->setVisible(named);
            EditName->setVisible(named);
        };
        m_garmin = std::make_shared<GarminAirspaceLink>(*Port, CheckBoxUSB->isChecked(), std::move(events));
    }
    return *m_garmin;
}

void TFormUploadAirspace::garminSendUpdate()
{
    bnSendGarmin->setEnabled(m_garminReady && !m_sending && CheckedCount() >= 1);
}

void TFormUploadAirspace::bnGarminTypClick()
{
    if (m_sending)
        return;
    MemoAirspace->clear();
    GarminAirspaceLink &link = garminLink(true);
    m_sending = true;
    RunOperation([&](OperationContext &ctx) { return link.ReadType(ctx, uploadAirspace().GarminProtocols); });
    m_sending = false;
    garminSendUpdate();
}

void TFormUploadAirspace::bnSendGarminClick()
{
    const UploadAirspaceState &st = uploadAirspace();
    if (m_sending)
        return;
    // The limits are read before anything goes out.
    const GarminAirspaceTrack track =
        GarminAirspaceTrackPackets(st.MarkedAirspace, checkedPoints(), st.GarminProtocols, EditName->text());
    if (!track.Error.isEmpty()) {
        MemoDevice->appendPlainText(track.Error);
        return;
    }
    m_sending = true;
    m_writeFailed = false;
    garminSendUpdate();
    MemoAirspace->clear();
    GarminAirspaceLink &link = garminLink(true);
    const GarminAirspaceResult r = RunOperation([&](OperationContext &ctx) { return link.Send(ctx, track.Packets); });
    m_sending = false;
    ClearPanel();
    garminSendUpdate();
    if (!r.Error.isEmpty())
        stopUpload(r.Error);
    else if (r.Unacknowledged > 0)
        AddMemoLine(T(QStringLiteral("Fertig")) + QStringLiteral(". ") + T(QStringLiteral("Pakete ohne Bestätigung des GPS"))
                    + QStringLiteral(": ") + QString::number(r.Unacknowledged));
    else
        AddMemoLine(T(QStringLiteral("Fertig")));
}

void TFormUploadAirspace::garminReceive(const QByteArray &chunk)
{
    garminLink(false).Feed(chunk);
}

bool TFormUploadAirspace::garminNamedTracks() const
{
    return uploadAirspace().GarminProtocols.A301;
}
