#include "mainprogram/flight/fixthinning.h"

#include "mainprogram/flight/geodesy.h"

#include <algorithm>

namespace {

constexpr int MinCapacity = 3;
// Stale heap entries are dropped by a rebuild once they outnumber the live
// pairs this many times, so a file far beyond the capacity keeps a bounded
// heap.
constexpr size_t HeapSlack = 2;

} // namespace

FixCollector::FixCollector(int capacity)
    : m_capacity(std::clamp(capacity, MinCapacity, TrackCapacity))
{
    // Reserved, not touched: the pages are only used as fixes arrive, and
    // the slots never move.
    const size_t n = static_cast<size_t>(m_capacity);
    m_slots.reserve(n);
    m_next.reserve(n);
    m_prev.reserve(n);
    m_seq.reserve(n);
    m_stamp.reserve(n);
}

void FixCollector::PushPair(int slotK)
{
    ++m_stamp[slotK];
    const int slotM = m_next[slotK];
    if (slotK == m_head || slotM < 0)
        return;
    const CollectedFix &k = m_slots[slotK];
    const CollectedFix &m = m_slots[slotM];
    m_heap.push_back({CentralAngle(k.Lat, k.Lon, m.Lat, m.Lon), m_seq[slotK], static_cast<uint32_t>(slotK), m_stamp[slotK]});
    std::push_heap(m_heap.begin(), m_heap.end(), PairAfter());
}

void FixCollector::BuildHeap()
{
    m_heap.clear();
    m_heap.reserve(static_cast<size_t>(m_capacity) * 2);
    for (int s = m_head; s >= 0; s = m_next[s]) {
        const int m = m_next[s];
        if (s == m_head || m < 0)
            continue;
        const CollectedFix &a = m_slots[s];
        const CollectedFix &b = m_slots[m];
        m_heap.push_back({CentralAngle(a.Lat, a.Lon, b.Lat, b.Lon), m_seq[s], static_cast<uint32_t>(s), ++m_stamp[s]});
    }
    std::make_heap(m_heap.begin(), m_heap.end(), PairAfter());
    m_heapBuilt = true;
}

// Removes the later fix of the closest pair; its slot becomes free at the
// tail position for the caller.
void FixCollector::MakeRoom()
{
    if (!m_heapBuilt || m_heap.size() > HeapSlack * static_cast<size_t>(m_capacity) + 16)
        BuildHeap();
    for (;;) {
        std::pop_heap(m_heap.begin(), m_heap.end(), PairAfter());
        const PairEntry e = m_heap.back();
        m_heap.pop_back();
        const int k = static_cast<int>(e.SlotK);
        if (m_stamp[k] != e.Stamp)
            continue;
        const int m = m_next[k];
        const int after = m_next[m];
        m_next[k] = after;
        if (after >= 0)
            m_prev[after] = k;
        else
            m_tail = k;
        PushPair(k);
        // The slot of m is reused for the next fix; its stamp moves on so
        // that the entry of m's own pair no longer counts.
        ++m_stamp[m];
        m_next[m] = m_prev[m] = -1;
        m_slots[m] = CollectedFix();
        --m_count;
        ++m_dropped;
        m_freeSlot = m;
        return;
    }
}

void FixCollector::Add(CollectedFix &&fix)
{
    int slot;
    if (m_count < m_capacity) {
        if (m_freeSlot >= 0) {
            slot = m_freeSlot;
            m_freeSlot = -1;
        } else {
            slot = static_cast<int>(m_slots.size());
            m_slots.emplace_back();
            m_next.push_back(-1);
            m_prev.push_back(-1);
            m_seq.push_back(0);
            m_stamp.push_back(0);
        }
    } else {
        MakeRoom();
        slot = m_freeSlot;
        m_freeSlot = -1;
    }
    m_slots[slot] = std::move(fix);
    m_seq[slot] = m_nextSeq++;
    m_next[slot] = -1;
    m_prev[slot] = m_tail;
    if (m_tail >= 0)
        m_next[m_tail] = slot;
    else
        m_head = slot;
    const int before = m_tail;
    m_tail = slot;
    ++m_count;
    if (m_heapBuilt && before >= 0)
        PushPair(before);
}

std::vector<const CollectedFix *> FixCollector::Fixes() const
{
    std::vector<const CollectedFix *> out;
    out.reserve(m_count);
    for (int s = m_head; s >= 0; s = m_next[s])
        out.push_back(&m_slots[s]);
    return out;
}

void FixCollector::WriteTo(LoadedFlight &lf, const QString &lineText)
{
    lf.BRecordLines.reset(lineText);
    int i = 0;
    for (int s = m_head; s >= 0; s = m_next[s]) {
        CollectedFix &f = m_slots[s];
        ++i;
        lf.TrackLat[i] = f.Lat;
        lf.TrackLon[i] = f.Lon;
        lf.TrackTime[i] = f.Time;
        lf.TrackAlt[i] = f.Alt;
        lf.TrackGnssAlt[i] = f.GnssAlt;
        lf.TrackGround[i] = f.Ground;
        for (int k = 1; k <= MaxExtensions; ++k)
            lf.TrackExt[k][i] = f.Ext[k];
        lf.TrackValid[i] = f.Valid;
        lf.TrackUsed[i] = f.Valid;
        lf.BRecordLines.setSpan(i, f.Line);
        lf.BRecordLineNumbers[i] = f.LineNumber;
    }
    const int n = i;
    // Values that belong to other steps start empty for the new flight
    // rather than describing fixes of an earlier one.
    const auto clear = [n](auto &a) { std::fill(a.begin() + 1, a.begin() + n + 1, typename std::decay_t<decltype(a)>::value_type{}); };
    clear(lf.TrackInAirspace);
    clear(lf.TrackSpeed);
    clear(lf.TrackVario);
    clear(lf.TrackColors);
    clear(lf.TrackColors2);
    clear(lf.TrackAirspaceColor);
    clear(lf.TrackAirspaceCeiling);
    clear(lf.TrackAirspaceFloor);
    clear(lf.TrackAirspaceHit);
    clear(lf.TrackLegMark);

    lf.TrackPointCount = n;
    lf.FlightFirstPoint = 1;
    lf.FlightLastPoint = n;
    lf.DroppedFixCount = m_dropped;

    // Emptied without reserving again: the collector is done.
    m_slots = {};
    m_next = {};
    m_prev = {};
    m_seq = {};
    m_stamp = {};
    m_heap = {};
    m_heapBuilt = false;
    m_head = m_tail = m_freeSlot = -1;
    m_count = m_dropped = 0;
    m_nextSeq = 0;
}
