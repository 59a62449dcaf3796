// The MLR and Garmin paths of the airspace upload window: the window only
// collects the checked points and shows what the uploads report
// (MlrAirspaceUpload, GarminAirspaceUpload).

#include "mainprogram/varios/upload/formuploadairspace.h"

#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// Collects the indices of the checked entries in ascending order; when nothing is checked the
// result is empty, and the MLR and Garmin builders receive that empty list.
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
    // The m_sending guard stops a second click from starting another exchange while RunUpload
    // still runs one; without an MLR upload object there is nothing to send through.
    if (m_sending || !m_mlr)
        return;
    const QStringList sentences = MlrAirspaceSentences(st.MarkedAirspace, checkedPoints());
    if (sentences.isEmpty())
        return;   // "Senden" is disabled without a checked point
    bnSendMLR->setEnabled(false);
    MemoAirspace->clear();
    m_sending = true;
    RunUpload([&](OperationContext &ctx) { return m_mlr->send(ctx, sentences); });
    m_sending = false;
    ClearPanel();
    // Send comes back only while at least one entry is still checked.
    bnSendMLR->setEnabled(CheckedCount() >= 1);
}

// ---- Garmin

void TFormUploadAirspace::garminSendUpdate()
{
    // The Garmin Send needs all three: a type request that succeeded, no exchange running, and at
    // least one checked entry.
    bnSendGarmin->setEnabled(m_garminReady && !m_sending && CheckedCount() >= 1);
}

void TFormUploadAirspace::bnGarminTypClick()
{
    if (m_sending || !m_garmin)
        return;
    MemoAirspace->clear();
    // The link of the box as it stands now.
    m_garmin->setUsb(CheckBoxUSB->isChecked());
    // Readiness is cleared before asking, so a failed or cancelled request leaves Send disabled;
    // afterwards the upload's own ready() decides.
    m_garminReady = false;
    m_sending = true;
    RunUpload([this](OperationContext &ctx) { return m_garmin->readType(ctx, uploadAirspace().GarminProtocols); });
    m_sending = false;
    m_garminReady = m_garmin->ready();
    garminSendUpdate();
}

void TFormUploadAirspace::bnSendGarminClick()
{
    const UploadAirspaceState &st = uploadAirspace();
    if (m_sending || !m_garmin)
        return;
    // The limits are read before anything goes out.
    const GarminAirspaceTrack track =
        GarminAirspaceTrackPackets(st.MarkedAirspace, checkedPoints(), st.GarminProtocols, EditName->text());
    // A non-empty Error from the packet builder ends the click here, before m_sending is set and
    // before anything goes to the port.
    if (!track.Error.isEmpty()) {
        MemoDevice->appendPlainText(track.Error);
        return;
    }
    m_sending = true;
    // m_sending is set first so that garminSendUpdate disables Send for the length of the
    // exchange.
    garminSendUpdate();
    MemoAirspace->clear();
    const DeviceResult<GarminAirspaceResult> r =
        RunUpload([&](OperationContext &ctx) { return m_garmin->send(ctx, track.Packets); });
    m_sending = false;
    ClearPanel();
    garminSendUpdate();
    if (!r)
        return;
    // Unacknowledged counts packets the GPS did not confirm; the memo still says Fertig, and 3
    // such packets add ". Pakete ohne Bestätigung des GPS: 3" (both texts pass through T).
    if (r->Unacknowledged > 0)
        AddMemoLine(T(QStringLiteral("Fertig")) + QStringLiteral(". ") + T(QStringLiteral("Pakete ohne Bestätigung des GPS"))
                    + QStringLiteral(": ") + QString::number(r->Unacknowledged));
    else
        AddMemoLine(T(QStringLiteral("Fertig")));
}

// Reads the A301 flag from the protocols that the type request stored in the shared upload state.
bool TFormUploadAirspace::garminNamedTracks() const
{
    return uploadAirspace().GarminProtocols.A301;
}
