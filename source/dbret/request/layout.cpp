// The layout of the public structures in 32-bit builds, on which existing hosts rely.

#include <cstddef>

#include "kvosearch.h"

// These two sizes are checked in every build, not just in 32-bit ones. A member whose size depends
// on the pointer width would therefore break one build or the other.
static_assert(sizeof(tagYKS_UserDict) == 56);
static_assert(sizeof(tagYKS_WordParseEnv) == 64);

#if UINTPTR_MAX == UINT32_MAX

// From here on the numbers hold only where a pointer takes four bytes. The size is also the step
// from one entry to the next in an array: the third entry starts at byte 128.
static_assert(sizeof(RequestDatabaseEntry) == 64);
// Two halves of 32 bytes: owner_name starts at 32 and runs to the end at 64.
static_assert(offsetof(RequestDatabaseEntry, owner_name) == 32);

// Size and offsets guard different changes. Two members of equal size that swap places leave the
// size at 284 and only the offsets catch them, while a member appended at the end moves no offset
// and only the size catches it. As 284 is not a multiple of 8, no member may require eight-byte
// alignment, which would round the size up to 288.
static_assert(sizeof(tagYKS_RetrieveDBRec) == 284);
static_assert(offsetof(tagYKS_RetrieveDBRec, tag) == 4);
static_assert(offsetof(tagYKS_RetrieveDBRec, charset) == 8);
static_assert(offsetof(tagYKS_RetrieveDBRec, threads) == 12);
static_assert(offsetof(tagYKS_RetrieveDBRec, user_name) == 16);
static_assert(offsetof(tagYKS_RetrieveDBRec, database_count) == 20);
// Only four bytes lie between this member and query at 28, so the entries of 64 bytes each are not
// stored in the request itself.
static_assert(offsetof(tagYKS_RetrieveDBRec, databases) == 24);
static_assert(offsetof(tagYKS_RetrieveDBRec, query) == 28);
static_assert(offsetof(tagYKS_RetrieveDBRec, statistics) == 32);
static_assert(offsetof(tagYKS_RetrieveDBRec, sort) == 36);
static_assert(offsetof(tagYKS_RetrieveDBRec, columns) == 40);
static_assert(offsetof(tagYKS_RetrieveDBRec, column_operator) == 44);
static_assert(offsetof(tagYKS_RetrieveDBRec, column_mode) == 48);
static_assert(offsetof(tagYKS_RetrieveDBRec, relevance_word) == 52);
static_assert(offsetof(tagYKS_RetrieveDBRec, variants) == 56);
static_assert(offsetof(tagYKS_RetrieveDBRec, thesaurus) == 60);
static_assert(offsetof(tagYKS_RetrieveDBRec, synonyms) == 64);
static_assert(offsetof(tagYKS_RetrieveDBRec, antonyms) == 68);
static_assert(offsetof(tagYKS_RetrieveDBRec, frequent_percent) == 72);
static_assert(offsetof(tagYKS_RetrieveDBRec, sort_limit) == 76);
static_assert(offsetof(tagYKS_RetrieveDBRec, top) == 80);
static_assert(offsetof(tagYKS_RetrieveDBRec, depth_limit) == 84);
static_assert(offsetof(tagYKS_RetrieveDBRec, variant_limit) == 88);
static_assert(offsetof(tagYKS_RetrieveDBRec, time_limit) == 92);
static_assert(offsetof(tagYKS_RetrieveDBRec, limit_records) == 96);
static_assert(offsetof(tagYKS_RetrieveDBRec, record_limit) == 100);
// The 16 bytes from 100 to 116 belong to record_limit and whatever is declared before term_rarity.
// This check fixes their total, so a change in that stretch must keep the sum.
static_assert(offsetof(tagYKS_RetrieveDBRec, term_rarity) == 116);
static_assert(offsetof(tagYKS_RetrieveDBRec, ranking_mode) == 120);
static_assert(offsetof(tagYKS_RetrieveDBRec, collation) == 128);
static_assert(offsetof(tagYKS_RetrieveDBRec, incremental) == 132);
static_assert(offsetof(tagYKS_RetrieveDBRec, keep_positions) == 136);
static_assert(offsetof(tagYKS_RetrieveDBRec, extended_limit) == 140);
static_assert(offsetof(tagYKS_RetrieveDBRec, tolerate_missing) == 144);
static_assert(offsetof(tagYKS_RetrieveDBRec, lower_case) == 148);
static_assert(offsetof(tagYKS_RetrieveDBRec, vector) == 152);
// The stretch that starts with vector takes 12 bytes, 152 to 164, where most neighbours take four.
static_assert(offsetof(tagYKS_RetrieveDBRec, cut_backward) == 164);
static_assert(offsetof(tagYKS_RetrieveDBRec, lexical_option) == 168);
static_assert(offsetof(tagYKS_RetrieveDBRec, lexical_dictionary) == 172);
static_assert(offsetof(tagYKS_RetrieveDBRec, index_word_limit) == 180);
static_assert(offsetof(tagYKS_RetrieveDBRec, no_limits) == 184);
static_assert(offsetof(tagYKS_RetrieveDBRec, databases_only) == 188);
// Eight bytes separate databases_only at 188 from this member, so four more than a single int must
// stay occupied between them.
static_assert(offsetof(tagYKS_RetrieveDBRec, compile_mode) == 196);
static_assert(offsetof(tagYKS_RetrieveDBRec, rank_sign) == 200);
static_assert(offsetof(tagYKS_RetrieveDBRec, history_mode) == 204);
static_assert(offsetof(tagYKS_RetrieveDBRec, progress) == 208);
static_assert(offsetof(tagYKS_RetrieveDBRec, deliver_ids) == 212);
static_assert(offsetof(tagYKS_RetrieveDBRec, deliver_argument) == 216);
// The digests close the structure with 32 bytes each: 220 + 32 = 252 and 252 + 32 = 284, which is
// the whole size with no padding at the end.
static_assert(offsetof(tagYKS_RetrieveDBRec, query_digest) == 220);
static_assert(offsetof(tagYKS_RetrieveDBRec, request_digest) == 252);

// Ends directly after limit: 88 + 4 = 92.
static_assert(sizeof(tagYKS_RetrieveDBWord) == 92);
static_assert(offsetof(tagYKS_RetrieveDBWord, charset) == 4);
static_assert(offsetof(tagYKS_RetrieveDBWord, user_name) == 8);
// Here the names lie inside the request, unlike in tagYKS_RetrieveDBRec: database runs from 12 to
// 44 and owner_name from 44 to 76, 32 bytes each. Lengthening either one shifts query and
// everything after it.
static_assert(offsetof(tagYKS_RetrieveDBWord, database) == 12);
static_assert(offsetof(tagYKS_RetrieveDBWord, owner_name) == 44);
static_assert(offsetof(tagYKS_RetrieveDBWord, query) == 76);
static_assert(offsetof(tagYKS_RetrieveDBWord, order) == 80);
static_assert(offsetof(tagYKS_RetrieveDBWord, result_limit) == 84);
static_assert(offsetof(tagYKS_RetrieveDBWord, limit) == 88);

// Hosts that walk the entries of a report advance by this size, so the second entry starts at byte
// 100. Growth at the end would break them even though no offset changes.
static_assert(sizeof(ReportDatabaseEntry) == 100);
static_assert(offsetof(ReportDatabaseEntry, owner_name) == 32);
// The 64 bytes before this match the split of RequestDatabaseEntry. After them come nine members
// of four bytes, 64 + 9 * 4 = 100, each with its own check and no gap between them.
static_assert(offsetof(ReportDatabaseEntry, view) == 64);
static_assert(offsetof(ReportDatabaseEntry, database) == 68);
static_assert(offsetof(ReportDatabaseEntry, charset) == 72);
static_assert(offsetof(ReportDatabaseEntry, flags) == 76);
static_assert(offsetof(ReportDatabaseEntry, hits) == 80);
static_assert(offsetof(ReportDatabaseEntry, positions) == 84);
static_assert(offsetof(ReportDatabaseEntry, values) == 88);
static_assert(offsetof(ReportDatabaseEntry, error) == 92);
static_assert(offsetof(ReportDatabaseEntry, prompt) == 96);

// The step between the classes of a report: the class with index 3 starts at byte 48.
static_assert(sizeof(ReportClass) == 16);

static_assert(sizeof(tagYKS_RETReport) == 56);
// At most two bytes may precede this member, and it may take at most two itself, since
// history_count follows at 4. Widening either to four bytes would move the rest.
static_assert(offsetof(tagYKS_RETReport, cache_state) == 2);
static_assert(offsetof(tagYKS_RETReport, history_count) == 4);
// Eight bytes, 4 to 12, lie between history_count and hits, so something besides a four-byte count
// has to keep its room there.
static_assert(offsetof(tagYKS_RETReport, hits) == 12);
static_assert(offsetof(tagYKS_RETReport, ordered) == 16);
static_assert(offsetof(tagYKS_RETReport, positions) == 20);
static_assert(offsetof(tagYKS_RETReport, values) == 24);
static_assert(offsetof(tagYKS_RETReport, value_count) == 28);
static_assert(offsetof(tagYKS_RETReport, entry_count) == 32);
static_assert(offsetof(tagYKS_RETReport, entries) == 36);
static_assert(offsetof(tagYKS_RETReport, tag) == 40);
// The tag has eight bytes of room, 40 to 48, twice that of the tag in tagYKS_RetrieveDBRec, which
// ends at 8.
static_assert(offsetof(tagYKS_RETReport, class_count) == 48);
static_assert(offsetof(tagYKS_RETReport, classes) == 52);

// Four slots of four bytes. A narrower result still leaves count at 8, because alignment fills the
// rest of its slot.
static_assert(sizeof(tagYKS_RETResultLock) == 16);
static_assert(offsetof(tagYKS_RETResultLock, result) == 4);
static_assert(offsetof(tagYKS_RETResultLock, count) == 8);
static_assert(offsetof(tagYKS_RETResultLock, keep_count) == 12);

// Thirteen slots of four bytes, 13 * 4 = 52. Every slot after the first is checked below, so a new
// member can go nowhere without failing a check.
static_assert(sizeof(tagYKS_SortDBRec) == 52);
static_assert(offsetof(tagYKS_SortDBRec, result) == 4);
static_assert(offsetof(tagYKS_SortDBRec, threads) == 8);
static_assert(offsetof(tagYKS_SortDBRec, sort_limit) == 12);
static_assert(offsetof(tagYKS_SortDBRec, top) == 16);
static_assert(offsetof(tagYKS_SortDBRec, vector) == 20);
static_assert(offsetof(tagYKS_SortDBRec, keep_positions) == 24);
static_assert(offsetof(tagYKS_SortDBRec, tolerate_missing) == 28);
static_assert(offsetof(tagYKS_SortDBRec, lower_case) == 32);
static_assert(offsetof(tagYKS_SortDBRec, sort) == 36);
static_assert(offsetof(tagYKS_SortDBRec, key_count) == 40);
static_assert(offsetof(tagYKS_SortDBRec, uses_relevance) == 44);
static_assert(offsetof(tagYKS_SortDBRec, collation) == 48);

// Ends directly after top: 100 + 4 = 104.
static_assert(sizeof(tagYKS_ClassDBRec) == 104);
static_assert(offsetof(tagYKS_ClassDBRec, charset) == 4);
static_assert(offsetof(tagYKS_ClassDBRec, threads) == 8);
static_assert(offsetof(tagYKS_ClassDBRec, result) == 12);
static_assert(offsetof(tagYKS_ClassDBRec, max_classes) == 16);
static_assert(offsetof(tagYKS_ClassDBRec, class_order) == 20);
static_assert(offsetof(tagYKS_ClassDBRec, class_limit) == 24);
static_assert(offsetof(tagYKS_ClassDBRec, column) == 28);
// The column before it is stored in place and takes 32 bytes, 28 to 60, so a longer column name
// would move the specification and all that follows.
static_assert(offsetof(tagYKS_ClassDBRec, specification) == 60);
static_assert(offsetof(tagYKS_ClassDBRec, sort) == 64);
static_assert(offsetof(tagYKS_ClassDBRec, vector) == 68);
static_assert(offsetof(tagYKS_ClassDBRec, tolerate_missing) == 72);
static_assert(offsetof(tagYKS_ClassDBRec, keep_positions) == 76);
static_assert(offsetof(tagYKS_ClassDBRec, ascending) == 80);
static_assert(offsetof(tagYKS_ClassDBRec, is_regex) == 84);
static_assert(offsetof(tagYKS_ClassDBRec, match_case) == 88);
static_assert(offsetof(tagYKS_ClassDBRec, by_count) == 92);
static_assert(offsetof(tagYKS_ClassDBRec, sort_limit) == 96);
static_assert(offsetof(tagYKS_ClassDBRec, top) == 100);

// The total at 28 is followed by 20 more bytes, and the size check keeps their amount.
static_assert(sizeof(tagYKS_RETSortPage) == 48);
static_assert(offsetof(tagYKS_RETSortPage, highest_relevance) == 20);
static_assert(offsetof(tagYKS_RETSortPage, total) == 28);

static_assert(sizeof(tagYKS_RETSortGet) == 28);
static_assert(offsetof(tagYKS_RETSortGet, result) == 4);
static_assert(offsetof(tagYKS_RETSortGet, first) == 8);
static_assert(offsetof(tagYKS_RETSortGet, count) == 12);
static_assert(offsetof(tagYKS_RETSortGet, backward) == 16);
// The callback and its argument take four bytes each, 20 to 24 and 24 to 28. In a 64-bit build
// both would double, one reason why these checks apply to 32-bit builds alone.
static_assert(offsetof(tagYKS_RETSortGet, callback) == 20);
static_assert(offsetof(tagYKS_RETSortGet, argument) == 24);

// YKF_RetraceRetrievalHit is given a pointer to these, so the size is the step of the host's own
// array: ten points need 80 bytes.
static_assert(sizeof(tagYKU_HitPoint) == 8);

// The step between sub-items, which a column refers to through the four bytes of sub_items.
static_assert(sizeof(ResultFetchSubItem) == 36);

static_assert(sizeof(ResultFetchColumn) == 72);
static_assert(offsetof(ResultFetchColumn, requested_id) == 4);
static_assert(offsetof(ResultFetchColumn, point_count) == 8);
static_assert(offsetof(ResultFetchColumn, points) == 12);
static_assert(offsetof(ResultFetchColumn, type) == 16);
// Sixteen bytes, 16 to 32, are set aside from type up to this member.
static_assert(offsetof(ResultFetchColumn, sub_items) == 32);
static_assert(offsetof(ResultFetchColumn, has_sub_items) == 36);
static_assert(offsetof(ResultFetchColumn, is_present) == 40);
static_assert(offsetof(ResultFetchColumn, format) == 44);
static_assert(offsetof(ResultFetchColumn, is_external) == 48);
static_assert(offsetof(ResultFetchColumn, is_document) == 52);
static_assert(offsetof(ResultFetchColumn, full_length) == 56);
// The full length has eight bytes, 56 to 64, while this one has four, 64 to 68. Giving both the
// same width would move text.
static_assert(offsetof(ResultFetchColumn, length) == 64);
static_assert(offsetof(ResultFetchColumn, text) == 68);

static_assert(sizeof(ResultFetchRecord) == 80);
static_assert(offsetof(ResultFetchRecord, database) == 4);
static_assert(offsetof(ResultFetchRecord, position) == 8);
static_assert(offsetof(ResultFetchRecord, id) == 12);
static_assert(offsetof(ResultFetchRecord, charset) == 16);
static_assert(offsetof(ResultFetchRecord, trace) == 20);
static_assert(offsetof(ResultFetchRecord, column_count) == 24);
static_assert(offsetof(ResultFetchRecord, columns) == 28);
static_assert(offsetof(ResultFetchRecord, is_missing) == 32);
static_assert(offsetof(ResultFetchRecord, state) == 36);
static_assert(offsetof(ResultFetchRecord, version) == 40);
static_assert(offsetof(ResultFetchRecord, size) == 44);
static_assert(offsetof(ResultFetchRecord, date) == 48);
// The weight has eight bytes, 60 to 68, but 60 is not a multiple of 8. A member with eight-byte
// alignment declared here would be pushed to 64 and take the four members behind it along.
static_assert(offsetof(ResultFetchRecord, weight) == 60);
static_assert(offsetof(ResultFetchRecord, evaluated) == 68);
static_assert(offsetof(ResultFetchRecord, estimated_hits) == 72);
static_assert(offsetof(ResultFetchRecord, is_exhausted) == 76);

// Like 284 above, 100 is not a multiple of 8, so eight-byte alignment of any member would enlarge
// the structure to 104.
static_assert(sizeof(tagYKS_RETResultGet) == 100);
static_assert(offsetof(tagYKS_RETResultGet, result) == 4);
// The result can take only two bytes, 4 to 6, and the marker follows without padding because it
// can start at any even or odd byte.
static_assert(offsetof(tagYKS_RETResultGet, line_marker) == 6);
// The first marker spans nine bytes, 6 to 15. Nine more lead exactly to charset at 24, so no
// padding is needed.
static_assert(offsetof(tagYKS_RETResultGet, value_marker) == 15);
static_assert(offsetof(tagYKS_RETResultGet, charset) == 24);
static_assert(offsetof(tagYKS_RETResultGet, length) == 28);
static_assert(offsetof(tagYKS_RETResultGet, trace) == 32);
static_assert(offsetof(tagYKS_RETResultGet, tolerate_missing) == 36);
static_assert(offsetof(tagYKS_RETResultGet, bypass_cache) == 40);
static_assert(offsetof(tagYKS_RETResultGet, trace_documents) == 44);
static_assert(offsetof(tagYKS_RETResultGet, raw_weights) == 48);
static_assert(offsetof(tagYKS_RETResultGet, filter_documents) == 52);
static_assert(offsetof(tagYKS_RETResultGet, join_lines) == 56);
static_assert(offsetof(tagYKS_RETResultGet, keep_lines) == 60);
static_assert(offsetof(tagYKS_RETResultGet, skip_document_head) == 64);
static_assert(offsetof(tagYKS_RETResultGet, lead) == 68);
static_assert(offsetof(tagYKS_RETResultGet, position_count) == 72);
static_assert(offsetof(tagYKS_RETResultGet, positions) == 76);
static_assert(offsetof(tagYKS_RETResultGet, column_id_count) == 80);
static_assert(offsetof(tagYKS_RETResultGet, column_ids) == 84);
static_assert(offsetof(tagYKS_RETResultGet, columns) == 88);
static_assert(offsetof(tagYKS_RETResultGet, callback) == 92);
static_assert(offsetof(tagYKS_RETResultGet, argument) == 96);

// Five slots of four bytes, 5 * 4 = 20, with all but the first checked.
static_assert(sizeof(tagYKS_RETRetrace) == 20);
static_assert(offsetof(tagYKS_RETRetrace, text) == 4);
static_assert(offsetof(tagYKS_RETRetrace, length) == 8);
static_assert(offsetof(tagYKS_RETRetrace, trace) == 12);
static_assert(offsetof(tagYKS_RETRetrace, point_count) == 16);

static_assert(sizeof(tagYKS_RETDirect) == 124);
static_assert(offsetof(tagYKS_RETDirect, database) == 4);
static_assert(offsetof(tagYKS_RETDirect, owner_name) == 36);
static_assert(offsetof(tagYKS_RETDirect, line_marker) == 68);
// The line marker spans nine bytes as in tagYKS_RETResultGet, but it starts at 68. A second marker
// of nine bytes ends at 86, and alignment then adds two bytes before charset at 88.
static_assert(offsetof(tagYKS_RETDirect, value_marker) == 77);
static_assert(offsetof(tagYKS_RETDirect, charset) == 88);
static_assert(offsetof(tagYKS_RETDirect, length) == 92);
static_assert(offsetof(tagYKS_RETDirect, id_count) == 96);
static_assert(offsetof(tagYKS_RETDirect, ids) == 100);
static_assert(offsetof(tagYKS_RETDirect, column_id_count) == 104);
static_assert(offsetof(tagYKS_RETDirect, column_ids) == 108);
static_assert(offsetof(tagYKS_RETDirect, columns) == 112);
static_assert(offsetof(tagYKS_RETDirect, callback) == 116);
static_assert(offsetof(tagYKS_RETDirect, argument) == 120);

// Ends directly after create_directory: 288 + 4 = 292.
static_assert(sizeof(tagYKS_RETCacheCFG) == 292);
static_assert(offsetof(tagYKS_RETCacheCFG, memory_files) == 4);
static_assert(offsetof(tagYKS_RETCacheCFG, megabytes) == 8);
static_assert(offsetof(tagYKS_RETCacheCFG, idle_purge) == 12);
static_assert(offsetof(tagYKS_RETCacheCFG, thresholds) == 16);
// The thresholds before it take 12 bytes, 16 to 28. The directory is stored in place with 260
// bytes, 28 to 288, so a host copies its path into the structure instead of pointing to it.
static_assert(offsetof(tagYKS_RETCacheCFG, directory) == 28);
static_assert(offsetof(tagYKS_RETCacheCFG, create_directory) == 288);

// The same split as RequestDatabaseEntry, 32 + 32, with the owner's name in the second half.
static_assert(sizeof(tagYKS_RETSource) == 64);
static_assert(offsetof(tagYKS_RETSource, owner_name) == 32);

#endif
