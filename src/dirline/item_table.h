// Bucket tables over the chain items of one strip: items listed by the scan line
// of their first run (start table), of their last run (end table), or by their
// length (length table). Each bucket is a singly linked list of entries, newest
// entry first, so a bucket lists its items from the highest index to the lowest.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/try_alloc.h"

struct ItemTableEntry {
    int32_t item;  // index into the extractor's item array
    int32_t next;  // next entry of the same bucket, -1 after the last
};

// The entries of a start or end table ordered for the search across gaps: per
// bucket, by the item's along-position at that end, then by its cross-position
// at that end, then by the entry's place in the bucket's list. Built on the first
// search with the table; empty until then.
struct GapSearchEntry {
    int32_t along;  // start (start table) or end (end table) of the item
    int32_t cross;  // crossStart or crossEnd of the item
    int32_t rank;   // place in the bucket's list, 0 = head
    int32_t item;
};

// A run of a scan line of the strip's tree, in the order of the line's list, with
// the largest core end of the runs up to it.
struct GapLineRun {
    int32_t node;
    int32_t hiMax;
};

struct GapSearchIndex {
    bool prepared = false;  // the line runs are sized and the lists below are made
    bool listed = false;    // bucketStart and the arrays by rank hold every bucket's list
    bool built = false;     // the entries are ordered too (only for tables with a crowded bucket)
    std::vector<GapSearchEntry> entries;
    std::vector<int32_t> bucketStart;  // bucket b: entries bucketStart[b] .. bucketStart[b + 1] - 1
    std::vector<int32_t> itemsByRank;  // the items of `entries`, per bucket in the list's order
    // Their along- and cross-positions, so that a walk in the list's order can
    // pass over the items far from the line without reading them.
    std::vector<int32_t> alongByRank;
    std::vector<int32_t> crossByRank;
    // Per bucket b: the nearest bucket listing an entry, b itself or the first
    // after it for the walk forward, the last before it for the walk backward;
    // the bucket count or -1 where there is none.
    std::vector<int32_t> skipTo;
    // Scan line k: lineRuns lineBegin[k] .. lineEnd[k] - 1, gathered when the line is
    // first looked at (lineBegin[k] = -1 before, -2 for a short line walked whole).
    std::vector<GapLineRun> lineRuns;
    std::vector<int32_t> lineBegin;
    std::vector<int32_t> lineEnd;
};

struct ItemTable {
    // Entry e belongs to the e-th item of the strip.
    std::vector<ItemTableEntry> entries;
    // First entry of each bucket, -1 for an empty bucket.
    std::vector<int32_t> heads;

    // Sizes the table for `itemCount` entries and `bucketCount` empty buckets.
    // Returns false when the memory cannot be had.
    [[nodiscard]] bool Init(int32_t itemCount, int32_t bucketCount) {
        entries.clear();
        heads.clear();
        gapIndex = GapSearchIndex{};  // an index of earlier lists would be stale
        if (itemCount < 0 || bucketCount < 0) return false;
        if (!TryResize(entries, static_cast<size_t>(itemCount))) return false;
        if (!TryResize(heads, static_cast<size_t>(bucketCount))) return false;
        for (int32_t& h : heads) h = -1;
        for (ItemTableEntry& e : entries) e = {-1, -1};
        return true;
    }

    // Puts entry e (holding `item`) at the head of `bucket`. A bucket outside the
    // table leaves the entry unlisted.
    void Insert(int32_t e, int32_t item, int32_t bucket) {
        if (e < 0 || e >= static_cast<int32_t>(entries.size())) return;
        if (bucket < 0 || bucket >= static_cast<int32_t>(heads.size())) return;
        entries[static_cast<size_t>(e)] = {item, heads[static_cast<size_t>(bucket)]};
        heads[static_cast<size_t>(bucket)] = e;
    }

    // First entry of `bucket`, -1 for an empty bucket or one outside the table.
    int32_t Head(int32_t bucket) const {
        if (bucket < 0 || bucket >= static_cast<int32_t>(heads.size())) return -1;
        return heads[static_cast<size_t>(bucket)];
    }
    int32_t Item(int32_t e) const { return entries[static_cast<size_t>(e)].item; }
    int32_t Next(int32_t e) const { return entries[static_cast<size_t>(e)].next; }

    // The search order of the gap extension; a cache of the lists above.
    mutable GapSearchIndex gapIndex;
};
