// How the merged hits of one column lie to each other.
#pragma once

#include "rank/ranker.h"

namespace kvo {

// Updates the record's proximity with the column's clusters: hits of one sentence that are close.
// In a column whose words count (`is_scored`), a word of a single position weighs in a cluster
// only by recurring there.
void DocHitsCluster(Ranker& ranker, const ColumnMatch& column, bool is_scored);

// The record's proximity is that of the column's only leaf: its first hit, as often as it has hits.
void DocHitsLoneLeaf(Ranker& ranker, const ColumnMatch& column);

// Lowers the counts of single units by their hits that touch no other word, down to none. In a
// column whose words don't all count (`is_scored` false) only the words found inside positional
// operators lose them, since the others count all their hits there.
void DiscountIsolatedUnits(Ranker& ranker, ColumnMatch& column, bool is_scored);

// A single unit of a LIKE text that somewhere stands beside another of its words is part of a
// longer word there. Its hits that stand alone are chance, and are taken out of the column's.
void DropStrayUnits(Ranker& ranker, ColumnMatch& column);

}  // namespace kvo
