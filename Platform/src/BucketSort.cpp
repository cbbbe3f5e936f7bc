/*
 * Turns the item counts of each piece and bucket into the places where each piece starts writing,
 * pieces in order within a bucket.
 */
#include "platform/BucketSort.h"

void PlaceBucketCounts(std::vector<size_t> &counts, int64_t pieces, size_t buckets, std::vector<size_t> &first)
{
    first.assign(buckets + 1, 0);
    size_t at = 0;
    // Two pieces with counts {2, 1} and {3, 0} become {0, 5} and {2, 6}, and first is {0, 5, 6}.
    for (size_t b = 0; b < buckets; b++) {
        first[b] = at;
        for (int64_t piece = 0; piece < pieces; piece++) {
            size_t &n = counts[static_cast<size_t>(piece) * buckets + b];
            const size_t count = n;
            n = at;
            at += count;
        }
    }
    first[buckets] = at;
}
