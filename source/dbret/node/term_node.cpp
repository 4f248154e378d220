// Opening term and limit nodes, and reading what their postings say of one record.
#include "node/term_node.h"

#include <array>
#include <utility>

#include "compile/prepare.h"
#include "node/node_types.h"
#include "node/restrictions.h"

namespace kvo {
namespace {

// The bytes of one unit, or 0 without positions. Segments, sentences and narrow positions make 2 +
// 2 + 2 = 6. It must agree with what DecodeUnits reads, since unit counts come from dividing by
// it.
constexpr uint8_t UnitSize(uint8_t kind) {
  if (!KindHasPositions(kind)) return 0;
  return static_cast<uint8_t>(2 * KindHasSegments(kind) + 2 * KindHasSentences(kind) +
                              (KindHasWidePositions(kind) ? 4 : 2) + 4 * KindHasAttributes(kind));
}

// Reads the low byte first and moves the pointer on, so 34 12 in hex gives 0x1234. Going byte by
// byte, it needs no alignment.
uint16_t Take16(const uint8_t*& bytes) {
  bytes += 2;
  return static_cast<uint16_t>(bytes[-2] | bytes[-1] << 8);
}

uint32_t Take32(const uint8_t*& bytes) {
  // Read in a statement of its own, because the operands of | have no fixed order of evaluation
  // and both calls move the pointer.
  const uint32_t low = Take16(bytes);
  return low | uint32_t{Take16(bytes)} << 16;
}

// Makes `count` hits that are like `hit` but for what their units say.
template <size_t kKind>
void DecodeUnits(const uint8_t* units, uint32_t count, NodeHit hit, std::vector<NodeHit>& hits) {
  hits.resize(count);
  for (NodeHit& decoded : hits) {
    // The reads must follow the layout of a unit: segment, sentence, position, attribute. Fields
    // that the kind lacks are set to 0, as the vector may still hold hits of an earlier record.
    decoded.segment = KindHasSegments(kKind) ? Take16(units) : 0;
    decoded.sentence = KindHasSentences(kKind) ? Take16(units) : 0;
    decoded.position =
        static_cast<int32_t>(KindHasWidePositions(kKind) ? Take32(units) : Take16(units));
    decoded.attribute = KindHasAttributes(kKind) ? Take32(units) : 0;
    decoded.length = hit.length;
    decoded.row = hit.row;
  }
}

constexpr size_t kUnitKindCount = 13;
// One decoder for each unit kind from 0 to 12, picked by number at run time. What a unit holds is
// settled at compile time and not tested again for each hit.
constexpr auto kDecoders = []<size_t... kKinds>(std::index_sequence<kKinds...>) {
  return std::array{DecodeUnits<kKinds>...};
}
(std::make_index_sequence<kUnitKindCount>());

// Points the window at the units of the current posting.
bool ReadUnits(QueryNode& node) {
  PostingCursor& cursor = node.state.As<PostingCursor>();
  if (YKF_GetDBIndexAttribs(cursor.object.get(), &cursor.window, cursor.block, cursor.entry) > 0) {
    return true;
  }
  NodeRecordError(node);
  return false;
}

// Decodes the units of the current posting into the row and drops the hits that the node's own
// restrictions refuse. It divides by the unit size, so it needs a cursor opened with positions.
bool BuildHits(QueryNode& node) {
  if (!ReadUnits(node)) return false;
  const PostingCursor& cursor = node.state.As<PostingCursor>();
  NodeHitList& list = *node.eval.hits;
  kDecoders[node.eval.unit_kind](cursor.window.units, cursor.window.unit_bytes / cursor.unit_size,
                                 {.length = cursor.length, .row = node.eval.row}, list.hits);
  if (node.eval.is_positional) {
    std::erase_if(list.hits, [&](const NodeHit& hit) {
      return !Admits(node.restrictions.position, hit.position) || !NodeAdmitsHit(node, hit);
    });
    // The frequency is judged on the hits that are left. If it must be above 2 and one of three
    // hits was refused, the record fails, which TermNodeCheck sees from the empty list.
    if (!Admits(node.restrictions.frequency, std::ssize(list.hits))) list.hits.clear();
  }
  list.absorbed = 0;
  // Set only once the list is complete. TermDescribePosting clears it when the row moves to
  // another posting.
  list.is_valid = true;
  return true;
}

bool IsTooFrequent(const QueryNode& node, const tagYKS_INDEXInfo& info,
                   const tagYKS_INDEXDesc& index) {
  const uint64_t percent = node.eval.root->search.plan.request.frequent_percent;
  // A percentage of 0 turns the test off. Multiplying both sides avoids rounding: at 20 percent of
  // 1000 records, a word with 200 is kept and one with 201 is too frequent.
  return percent != 0 && node.eval.index_mode == IndexMode::kPositional &&
         !node.eval.is_essential &&
         index.record_count * percent < info.record_count * uint64_t{100};
}

// Answers true, since a word without records is a valid outcome and not an error.
bool LeaveEmpty(QueryNode& node) {
  node.eval.is_empty = true;
  node.eval.current = kNoRecord;
  return true;
}

bool OpenCursor(QueryNode& node, const tagYKS_INDEXInfo& info, tagYKS_INDEXDesc& index) {
  const bool has_positions = node.eval.index_mode == IndexMode::kPositional;
  if (has_positions && !KindHasPositions(index.unit_kind)) {
    return Fail(ErrorCode::kInternal, "Wrong Attribute Mode#S_term_GetPosUnit");
  }
  RootQueryContext& root = *node.eval.root;
  PostingCursor& cursor = node.state.Emplace<PostingCursor>();
  cursor.root = &root;
  // A size of 0 keeps PostingCountsUnits from asking for units, so nothing is divided by it.
  cursor.unit_size = has_positions ? UnitSize(index.unit_kind) : 0;
  cursor.length = info.length;
  cursor.object_memory = QueryPoolAllot(root, QueryPool::kIndexObjects, YKF_SizeDBIndexObject());
  cursor.object.reset(YKF_MakeDBIndexObject(&index, cursor.object_memory, &info));
  return cursor.object != nullptr;
}

}  // namespace

bool TermNodeInit(QueryNode& node) {
  node.eval.type = QueryNodeType::kTerm;
  NodeIndexModeSet(node);
  const std::string word = NodeSearchText(node);
  if (node.eval.variants_tried != kNoMoreVariants && !TermTextPrepare(node, true, word, true)) {
    return false;
  }
  // Preparing the text may have given the node several operands. It then becomes an OR over them
  // and opens no postings of its own.
  if (node.children.size() > 1) return YKF_or_Init(node);

  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  tagYKS_INDEXInfo info{};
  if (index == nullptr ||
      YKF_FindDBIndexFirst(index, word.c_str(), YKS_FIND_EXACT, &info) == nullptr) {
    return false;
  }
  node.eval.word = word;
  return TermNodeOpen(node, info, *index, true);
}

// Opens the node on a word whose index entry is already known. The node may have served another
// word before, so flags, position and state are reset first. True does not promise a cursor: the
// caller must also look at `is_empty` and `is_dropped`.
bool TermNodeOpen(QueryNode& node, const tagYKS_INDEXInfo& info, tagYKS_INDEXDesc& index,
                  bool wants_row) {
  EvaluationPart& eval = node.eval;
  eval.type = QueryNodeType::kTerm;
  eval.is_empty = eval.is_dropped = false;
  eval.current = kBeforeFirstRecord;
  node.state.Reset();
  // Whether the restrictions are in order must not depend on the word.
  if (!OperatorNodeInit(node)) return false;
  if (info.record_count == 0 || eval.is_empty) return LeaveEmpty(node);
  if (IsTooFrequent(node, info, index)) {
    eval.is_dropped = true;
    return true;
  }

  eval.estimate = info.record_count;
  eval.bounds = {.high = info.highest_record, .low = std::max<RecordId>(info.lowest_record, 1)};
  if (!OpenCursor(node, info, index)) return false;
  if (wants_row) NodeTableRegister(node);
  // Filling the row at each step pays only where more than ids is harvested. Otherwise
  // TermNodeCheck fills it when the row still describes another record.
  node.state.As<PostingCursor>().fills_row =
      wants_row && eval.hits != nullptr && eval.root->search.plan.harvest != Harvest::kIds;
  return true;
}

bool TermCountUnits(QueryNode& node, uint32_t& frequency) {
  if (!ReadUnits(node)) return false;
  const PostingCursor& cursor = node.state.As<PostingCursor>();
  // Divides by the unit size, so callers first ask PostingCountsUnits, which is false for a size
  // of 0.
  frequency = cursor.window.unit_bytes / cursor.unit_size;
  return true;
}

// Answers whether the current record still holds once positions are considered. Without positions
// or a row for hits there is nothing to refuse.
bool TermNodeCheck(QueryNode& node, bool want_hits, bool in_position) {
  if (!node.state || node.eval.index_mode != IndexMode::kPositional || node.eval.hits == nullptr) {
    return true;
  }
  // Neither the caller nor the node's own restrictions need the hits, so decoding them is spared.
  if (!want_hits && !in_position && !node.eval.is_positional) return true;
  NodeHitList& list = *node.eval.hits;
  if (list.record != node.eval.current && !TermDescribePosting(node)) return false;
  // Hits are built at most once for a record, as later checks find them valid.
  return (list.is_valid || BuildHits(node)) && !list.hits.empty();
}

// A limit node uses only the object and the window of its cursor. Its unit size stays 0, since its
// units are pairs that TermAttribsFetch reads itself.
bool LimitNodeInit(QueryNode& node, uint16_t first, uint16_t second) {
  node.eval.type = QueryNodeType::kLimit;
  tagYKS_INDEXDesc* index = NodeIndexOpen(node);
  if (index == nullptr) return false;
  tagYKS_INDEXInfo info{};
  PostingCursor& cursor = node.state.Emplace<PostingCursor>();
  cursor.object.reset(YKF_ObjectDBIndexLimit(index, nullptr, first, second, &info));
  node.eval.estimate = info.record_count;
  return cursor.object != nullptr;
}

bool TermAttribsFetch(QueryNode& node, uint32_t attribute, Relation relation, uint32_t value) {
  constexpr uint32_t kPairSize = 8;
  if (!ReadUnits(node)) return false;
  // Where the index masks its keys, the low byte is ignored: 0x1234 counts as 0x1200. Only the
  // stored key is masked, so `attribute` must come with a low byte of 0 there.
  const uint32_t key_mask =
      node.eval.column->index->masks_limit_keys ? ~PostingCursor::kLowByte : ~0u;
  const tagYKS_INDEXInvert& window = node.state.As<PostingCursor>().window;
  const uint8_t* units = window.units;
  for (uint32_t pairs = window.unit_bytes / kPairSize; pairs > 0; --pairs) {
    const uint32_t key = Take32(units);
    // Read even if the key does not match, so that the pointer stays in step with the pairs.
    const uint32_t carried = Take32(units);
    if ((key & key_mask) == attribute && Holds(carried, relation, value)) return true;
  }
  // False also stands for a failed read, which ReadUnits has recorded.
  return false;
}

}  // namespace kvo
