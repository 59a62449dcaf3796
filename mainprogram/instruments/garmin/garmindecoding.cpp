/*
 * Decodes each application record into the kept GarminDecoder, or, once a decoded record asks for
 * it, keeps the following packets to decode in one pass later. decode() sets the collecting flag
 * when RecordAnalyse reports CollectPackets, and take() then appends instead of decoding. finish()
 * decodes the kept list quietly except for the last GarminDecodingShownAtEnd packets. dropKept()
 * or restart() discard a collection that never finished.
 */
#include "mainprogram/instruments/garmin/garmindecoding.h"

#include <utility>

namespace {

// The kept list grows by this many at a time.
constexpr int KeptGrowth = 1000;

} // namespace

void GarminDecoding::restart()
{
    dropKept();
    m_decoder.Quiet = false;
    m_decoder.TrackHeaderType = 0;
    m_decoder.HeaderIndex = 0;
}

void GarminDecoding::forgetProtocols()
{
    m_decoder.ProtocolKnown = false;
}

void GarminDecoding::beginIdentify()
{
    m_decoder.TrackDataType = 0;
}

void GarminDecoding::beginTransfer(quint8 command)
{
    switch (command) {
    case GarminCommandTransferTracks: m_decoder.ResetDownload(); break;
    case GarminCommandTransferWaypoints: m_decoder.Waypoints = 0; break;
    case GarminCommandRoutes: m_decoder.RouteRecords = 0; break;
    case GarminCommandAlmanac: m_decoder.AlmanacRecords = 0; break;
    default: break;
    }
}

void GarminDecoding::take(quint8 id, const QByteArray &data, bool usb, const GarminDecodingView &view)
{
    if (!m_collecting) {
        decode(id, data, usb, view);
        return;
    }
    // The capacity grows in steps of KeptGrowth, so a long transfer does not reallocate on each
    // append.
    if (m_kept.size() == m_kept.capacity())
        m_kept.reserve(m_kept.size() + KeptGrowth);
    m_kept.append({id, data});
    if (m_kept.size() % GarminDecodingProgressEvery == 0 && view.Progress)
        view.Progress(int(m_kept.size()));
}

void GarminDecoding::finish(bool usb, const GarminDecodingView &view)
{
    m_collecting = false;
    if (m_kept.isEmpty())
        return;
    if (view.Converting)
        view.Converting(true);
    // m_kept is emptied before decoding, so anything taken afterwards starts a new list.
    const QList<Kept> kept = std::exchange(m_kept, {});
    for (int i = 0; i < kept.size(); ++i) {
        // With 120 kept, 120 - 50 = 70, so indices 0 to 69 decode quietly and 70 to 119 decode
        // aloud.
        m_decoder.Quiet = i < kept.size() - GarminDecodingShownAtEnd;
        decode(kept[i].Id, kept[i].Data, usb, view);
        if (i % GarminDecodingProgressEvery == 0 && view.Progress)
            view.Progress(i);
    }
    m_decoder.Quiet = false;
    if (view.Converting)
        view.Converting(false);
}

void GarminDecoding::dropKept()
{
    m_collecting = false;
    m_kept.clear();
    m_decoder.Quiet = false;
}

void GarminDecoding::decode(quint8 id, const QByteArray &data, bool usb, const GarminDecodingView &view)
{
    m_decoder.Usb = usb;
    m_decoder.RxTxView = view.LinkShown;
    const GarminRecordEffects fx = RecordAnalyse(m_decoder, id, data, view.Memo);
    // Only finish() or dropKept() clears the flag again.
    if (fx.CollectPackets)
        m_collecting = true;
    if (view.Decoded)
        view.Decoded(id, fx);
}
