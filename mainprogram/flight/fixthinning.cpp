#include "mainprogram/flight/fixthinning.h"

#include "mainprogram/flight/geodesy.h"

#include <algorithm>

namespace {

constexpr int MinCapacity = 3;
// Stale heap entries are dropped by a rebuild once they outnumber the live
// pairs this many times, so a file far beyond the capacity keeps a bounded
// heap.
constexpr size_t HeapSlack = 2;

CollectedFix loadFix(const LoadedFlight &lf, int i)
{
    CollectedFix f;
    f.Lat = lf.TrackLat[i];
    f.Lon = lf.TrackLon[i];
    f.Time = lf.TrackTime[i];
    f.Alt = lf.TrackAlt[i];
    f.GnssAlt = lf.TrackGnssAlt[i];
    f.Ground = lf.TrackGround[i];
    for (int k = 1; k <= MaxExtensions; ++k)
        f.Ext[k] = lf.TrackExt[k][i];
    f.Valid = lf.TrackValid[i];
    f.Line = lf.BRecordLines.spans()[static_cast<size_t>(i)];
    f.LineNumber = lf.BRecordLineNumbers[i];
    return f;
}

void storeFix(LoadedFlight &lf, int i, const CollectedFix &f)
{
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

} // namespace

FixCollector::FixCollector(int capacity)
    : m_capacity(std::clamp(capacity, MinCapacity, TrackCapacity))
{
    // Reserved, not touched: the pages are only used as fixes arrive, and
    // the slots never move.
    m_slots.reserve(static_cast<size_t>(m_capacity));
}

FixCollector::FixCollector(int capacity, LoadedFlight &flight)
    : m_capacity(std::clamp(capacity, MinCapacity, TrackCapacity)), m_flight(&flight)
{
}

bool FixCollector::InFlight() const
{
    return m_flight && !m_linked;
}

double FixCollector::LatOf(int slot) const
{
    return InFlight() ? m_flight->TrackLat[slot + 1] : m_slots[slot].Lat;
}

double FixCollector::LonOf(int slot) const
{
    return InFlight() ? m_flight->TrackLon[slot + 1] : m_slots[slot].Lon;
}

double FixCollector::PairAngle(int slotK, int slotM) const
{
    return CentralAngle(LatOf(slotK), LonOf(slotK), LatOf(slotM), LonOf(slotM));
}

void FixCollector::Store(int slot, CollectedFix &&fix)
{
    // From the first fix on the flight's arrays no longer describe the
    // earlier flight: it has no fixes until the read is done, and the texts
    // of the fixes are spans of the new store.
    if (m_flight && m_nextSeq == 0) {
        m_flight->TrackPointCount = 0;
        m_flight->BRecordLines.reset(m_lineTexts);
    }
    if (InFlight())
        storeFix(*m_flight, slot + 1, fix);
    else
        m_slots[slot] = std::move(fix);
}

// The list of the kept fixes, made when thinning begins: up to then the
// slots were filled in track order. A collector of a flight takes its fixes
// into slots of its own from here on: thinning writes to scattered slots,
// and one fix in one place is quicker to write than one value in each of
// the flight's arrays.
void FixCollector::Link()
{
    if (m_flight) {
        m_slots.reserve(static_cast<size_t>(m_capacity));
        for (int s = 0; s < m_count; ++s)
            m_slots.push_back(loadFix(*m_flight, s + 1));
    }
    const size_t n = static_cast<size_t>(m_capacity);
    m_next.assign(n, -1);
    m_prev.assign(n, -1);
    m_seq.assign(n, 0);
    m_stamp.assign(n, 0);
    for (int s = 0; s < m_count; ++s) {
        m_next[s] = s + 1 < m_count ? s + 1 : -1;
        m_prev[s] = s - 1;
        m_seq[s] = static_cast<uint64_t>(s);
    }
    m_head = m_count > 0 ? 0 : -1;
    m_tail = m_count - 1;
    m_linked = true;
}

void FixCollector::PushPair(int slotK)
{
    ++m_stamp[slotK];
    const int slotM = m_next[slotK];
    if (slotK == m_head || slotM < 0)
        return;
    m_heap.push_back({PairAngle(slotK, slotM), m_seq[slotK], static_cast<uint32_t>(slotK), m_stamp[slotK]});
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
        m_heap.push_back({PairAngle(s, m), m_seq[s], static_cast<uint32_t>(s), ++m_stamp[s]});
    }
    std::make_heap(m_heap.begin(), m_heap.end(), PairAfter());
    m_heapBuilt = true;
}

// Removes the later fix of the closest pair; its slot becomes free at the
// tail position for the caller.
void FixCollector::MakeRoom()
{
    if (!m_linked)
        Link();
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
    if (!m_linked && m_count < m_capacity) {
        // In track order: slot s is fix s + 1.
        const int slot = m_count;
        if (!m_flight)
            m_slots.emplace_back();
        Store(slot, std::move(fix));
        ++m_nextSeq;
        ++m_count;
        return;
    }
    MakeRoom();
    const int slot = m_freeSlot;
    m_freeSlot = -1;
    Store(slot, std::move(fix));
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

std::vector<int> FixCollector::Order() const
{
    std::vector<int> out;
    out.reserve(static_cast<size_t>(m_count));
    if (!m_linked) {
        for (int s = 0; s < m_count; ++s)
            out.push_back(s);
        return out;
    }
    for (int s = m_head; s >= 0; s = m_next[s])
        out.push_back(s);
    return out;
}

std::vector<const CollectedFix *> FixCollector::Fixes() const
{
    std::vector<const CollectedFix *> out;
    if (m_flight)
        return out;
    out.reserve(static_cast<size_t>(m_count));
    for (const int s : Order())
        out.push_back(&m_slots[s]);
    return out;
}

void FixCollector::WriteTo(LoadedFlight &lf, const TextStore &lineTexts)
{
    const int n = m_count;
    if (m_flight) {
        Q_ASSERT(m_flight == &lf);
        if (m_nextSeq == 0)
            lf.BRecordLines.reset(m_lineTexts);
        // Texts beyond the fixes are emptied, as a reset store would.
        std::fill(lf.BRecordLines.spans().begin() + n + 1, lf.BRecordLines.spans().end(), TextSpan{});
        lf.BRecordLines.spans()[0] = TextSpan{};
    } else {
        lf.BRecordLines.reset(lineTexts);
    }
    // Fixes in slots of their own go to the flight in track order.
    if (!InFlight()) {
        int i = 0;
        for (const int s : Order())
            storeFix(lf, ++i, m_slots[s]);
    }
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
    Clear();
}

void FixCollector::Clear()
{
    // Emptied without reserving again: the collector is done.
    m_slots = {};
    m_next = {};
    m_prev = {};
    m_seq = {};
    m_stamp = {};
    m_heap = {};
    m_heapBuilt = false;
    m_linked = false;
    m_head = m_tail = m_freeSlot = -1;
    m_count = m_dropped = 0;
    m_nextSeq = 0;
    m_lineTexts = TextStore();
}
