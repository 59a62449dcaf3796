#pragma once
// The fixes a track reader collects, kept within the capacity of the loaded
// flight.
//
// Up to the capacity every fix is kept. Each fix beyond it makes room first:
// of the neighbouring pairs (k, k+1) with k = 2 .. N-1 the pair with the
// smallest CentralAngle loses its later fix (the first of equal pairs, so a
// strictly smaller angle wins), then the new fix is appended. Fixes 1 and 2
// are therefore never dropped. The pair distances sit in a heap over a linked
// list of the kept fixes, so a fix beyond the capacity costs O(log N), not a
// search over every pair; the choice is the same fix the plain search finds.
//
// A collector made for a loaded flight keeps its fixes in the flight's own
// per-fix arrays (fix i in element i) until the capacity is reached, so a
// read touches no memory beyond the flight and the file; the list of the
// kept fixes and their own slots are only made when thinning begins.

#include "mainprogram/flight/loadedflight.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One fix as a reader produced it, with every per-fix value a reader writes.
struct CollectedFix {
    double Lat = 0;                 // radians
    double Lon = 0;
    rtl::TDateTime Time = 0;
    int32_t Alt = 0;
    int32_t GnssAlt = 0;
    int32_t Ground = 0;
    std::array<int32_t, MaxExtensions + 1> Ext{};   // 1 .. 5
    bool Valid = false;
    TextSpan Line;                  // BRecordLines: the fix's text in the reader's text
    int32_t LineNumber = 0;         // BRecordLineNumbers
};

class FixCollector {
public:
    // capacity: fixes kept at most (TrackCapacity in the program; tests use
    // a smaller one). Values below 3 are taken as 3, above TrackCapacity as
    // TrackCapacity.
    explicit FixCollector(int capacity = TrackCapacity);
    // Keeps the fixes in `flight` (see above). Its fix count is 0 from the
    // first fix on until WriteTo.
    FixCollector(int capacity, LoadedFlight &flight);

    void Add(CollectedFix &&fix);

    int Count() const { return m_count; }
    int Dropped() const { return m_dropped; }
    int Capacity() const { return m_capacity; }

    // The kept fixes in track order (not for a collector of a flight).
    std::vector<const CollectedFix *> Fixes() const;

    // Writes the kept fixes to fixes 1 .. Count of the flight and sets
    // TrackPointCount, FlightFirstPoint, FlightLastPoint and DroppedFixCount.
    // The values the reader does not produce (speeds, colours, airspace
    // flags, graph series) are cleared for those fixes. Leaves the collector
    // empty. The fixes' line spans lie in `lineTexts`, which becomes the
    // store of BRecordLines (every other fix's text is emptied). A collector
    // of a flight writes to that flight, and its spans lie in the store
    // given to SetLineTexts.
    void WriteTo(LoadedFlight &lf, const TextStore &lineTexts = TextStore());
    // For a collector of a flight, before the first fix: the store the line
    // spans of the fixes lie in.
    void SetLineTexts(const TextStore &lineTexts) { m_lineTexts = lineTexts; }

private:
    // The pair (k, next of k) as it was when the entry was made; it is
    // still current while the stamp of k's slot has not moved on.
    struct PairEntry {
        double Angle;
        uint64_t SeqK;      // track order of the pair's first fix
        uint32_t SlotK;
        uint32_t Stamp;
    };
    struct PairAfter {
        bool operator()(const PairEntry &a, const PairEntry &b) const
        {
            if (a.Angle != b.Angle)
                return a.Angle > b.Angle;
            return a.SeqK > b.SeqK;
        }
    };

    void PushPair(int slotK);
    void BuildHeap();
    void MakeRoom();
    void Link();
    bool InFlight() const;
    void Store(int slot, CollectedFix &&fix);
    double LatOf(int slot) const;
    double LonOf(int slot) const;
    double PairAngle(int slotK, int slotM) const;
    // Slots in track order.
    std::vector<int> Order() const;
    void Clear();

    int m_capacity;
    LoadedFlight *m_flight = nullptr;
    // The slots are linked (next, prev, seq, stamp); before that slot s is
    // the fix s + 1 of the track.
    bool m_linked = false;
    TextStore m_lineTexts;
    int m_count = 0;
    int m_dropped = 0;
    uint64_t m_nextSeq = 0;
    int m_head = -1;
    int m_tail = -1;
    int m_freeSlot = -1;
    std::vector<CollectedFix> m_slots;
    std::vector<int> m_next;
    std::vector<int> m_prev;
    std::vector<uint64_t> m_seq;
    std::vector<uint32_t> m_stamp;   // moves on whenever the pair after a slot changes
    std::vector<PairEntry> m_heap;   // a min-heap under PairAfter, stale entries skipped
    bool m_heapBuilt = false;
};
