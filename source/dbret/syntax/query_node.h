// One node of a query, from parsing to evaluation.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/ids.h"
#include "base/relation.h"
#include "base/text.h"

namespace kvo {

struct ColumnSlot;
struct NodeHitList;
struct QueryNode;
struct RootQueryContext;

// Within a family the codes tell where the operands must meet: anywhere, at a distance, in a
// sentence, in a segment, outside the title, or where column entries hold.
// clang-format off
enum class OperatorCode : uint8_t {
  kTerm = 0,
  kEqual = 1, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual,  // numbered as Relation is
  kColumnsAnd = 7, kColumnsXor, kColumnsNot, kColumnsOr,
  kPrePos = 12, kPreSen, kPreSeg, kPreTxt, kPreEntries,
  kAnd = 17, kAndPos, kAndSen, kAndSeg, kAndTxt, kAndEntries,
  kXor = 23, kXorPos, kXorSen, kXorSeg, kXorTxt, kXorEntries,
  kNot = 29, kNotPos, kNotSen, kNotSeg, kNotTxt, kNotEntries,
  kOr = 35, kOrSen, kOrSeg, kOrTxt, kOrEntries,
};

enum class FunctionCode : uint8_t {
  kNone = 0,
  kBt = 1, kNt, kPt, kUf, kAb, kAbf, kRt, kLe, kAllBt, kAllNt, kSt, kAt,  // dictionary functions
  kBetween = 13, kBeyond, kInclude, kAmb, kExact, kAll, kRange,
  kLower = 20, kUpper, kToChinese, kToAscii, kCase,
  kLike = 25, kData, kNear, kSpell,
};

enum class QueryNodeType : uint8_t {
  kNone = 0, kInclude, kLike, kPosAnd, kPhrase, kAnd, kXor, kNot, kOr, kComp,
  kDocRange = 10, kHistRef, kFilter, kCachedResult, kLeaf, kLimit, kRangeBitmap, kRecordList, kTerm,
};
// clang-format on

enum class OperatorFamily : uint8_t { kTerm, kComparison, kColumns, kPre, kAnd, kXor, kNot, kOr };

constexpr OperatorFamily FamilyOf(OperatorCode code) {
  if (code >= OperatorCode::kOr) return OperatorFamily::kOr;
  if (code >= OperatorCode::kNot) return OperatorFamily::kNot;
  if (code >= OperatorCode::kXor) return OperatorFamily::kXor;
  if (code >= OperatorCode::kAnd) return OperatorFamily::kAnd;
  if (code >= OperatorCode::kPrePos) return OperatorFamily::kPre;
  if (code >= OperatorCode::kColumnsAnd) return OperatorFamily::kColumns;
  return code == OperatorCode::kTerm ? OperatorFamily::kTerm : OperatorFamily::kComparison;
}

constexpr bool IsDictionaryFunction(FunctionCode code) {
  return code >= FunctionCode::kBt && code <= FunctionCode::kAt;
}

// Keywords that no query may use.
constexpr bool IsReservedFunction(FunctionCode code) {
  return code == FunctionCode::kAmb || code == FunctionCode::kAll ||
         (code >= FunctionCode::kLower && code <= FunctionCode::kCase);
}

// A text of the query. A change of character set always starts again from what was written.
struct NodeText {
  std::string text;
  std::string pristine;

  bool operator==(const NodeText&) const = default;
};

// What the query says of a node, apart from its restrictions.
struct ParsedPart {
  OperatorCode op = OperatorCode::kTerm;
  FunctionCode function = FunctionCode::kNone;
  Relation lower = Relation::kNone;  // a function's brackets, as relations to its bounds
  Relation upper = Relation::kNone;
  Charset source_charset = kNoCharset;
  Charset charset = kNoCharset;               // that the texts are in now
  NodeText term;                              // of a term without a function
  NodeText operand;                           // a function's first argument
  NodeText argument;                          // its second
  ResultNumber result_reference = kNoResult;  // the n of "@n"
  bool is_list = false;                       // the text has items joined by ',' or " TO "
  bool has_carriage_return = false;
  bool has_comparison = false;   // it is a comparison, or one stands below it
  bool is_normalised = false;    // the texts have been brought into the form of index keys
  uint32_t reference_count = 0;  // of "@n" in the subtree
  uint32_t depth = 0;
  uint32_t weight = 0;  // the "/n" of a term, handed down the tree; 0: none
};

// A modifier such as SEN<=2. Set without a relation, it asks for one and the same unit.
struct Restriction {
  bool is_set = false;
  Relation relation = Relation::kNone;
  uint32_t value = 0;

  bool operator==(const Restriction&) const = default;
};

// A modifier that names an attribute of the text, such as ~author$role=editor.
struct LexColumnEntry {
  std::string name;
  std::string second_name;
  NodeText value;
  Relation relation = Relation::kNone;
  bool is_negated = false;

  bool operator==(const LexColumnEntry&) const = default;
};

struct Restrictions {
  bool same_column = false;          // COL
  bool skips_title = false;          // TXT
  bool position_on_operand = false;  // POS is about a term's own place, not a distance
  Restriction segment;               // SEG, TIT, TXT
  Restriction sentence;              // SEN
  Restriction position;              // POS
  Restriction span;                  // SPAN
  Restriction frequency;             // FREC
  Restriction record_count;          // REC, in word retrieval
  Restriction total_count;           // FRE, in word retrieval
  std::vector<LexColumnEntry> entries;

  bool operator==(const Restrictions&) const = default;
};

// What a column's index can answer.
enum class IndexMode : int8_t {
  kBinary = -3,  // nothing: only DATA can search it
  kDate = -2,    // whole values, and periods as prefixes
  kPlain = -1,   // whole values
  kNoColumn = 0,
  kPositional = 1,
};

// The record ids within which a node's matches lie.
struct RecordBounds {
  RecordId high = kBeforeFirstRecord;
  RecordId low = kNoRecord;
};

struct AttrRestriction;

// What compiling makes of a node for one database. The members that every step reads come first.
struct EvaluationPart {
  QueryNodeType type = QueryNodeType::kNone;
  IndexMode index_mode = IndexMode::kNoColumn;
  uint8_t unit_kind = 0;       // which of segment, sentence and attribute its positions have
  bool is_positional = false;  // its own restrictions are tested on positions
  bool needs_check = false;    // standing on a record is not enough, for it or an operand
  bool is_empty = false;
  bool is_all_records = false;
  bool is_dropped = false;  // too frequent, or without words: its parent goes on without it
  RecordId current = kBeforeFirstRecord;
  NodeHitList* hits = nullptr;
  RootQueryContext* root = nullptr;
  ColumnSlot* column = nullptr;
  uint32_t row = 0;       // in the node table; 0: none
  uint32_t estimate = 0;  // of its records
  RecordBounds bounds;
  std::shared_ptr<AttrRestriction> attributes;  // what its column entries came to, if anything

  std::string word;             // what it looks up, once that differs from the parsed text
  uint32_t variants_tried = 0;  // YKS_VARIANT_ bits, or kNoMoreVariants
  bool is_prepared = false;     // its init has run
  bool is_cut = false;          // a sibling has emptied the AND above it
  bool is_excluded = false;     // it stands in an operand that a NOT takes away
  bool has_no_words = false;    // its text holds nothing that an index could
  bool is_essential = false;    // a word of a phrase: never dropped for being frequent

  // As a word of a phrase or of a LIKE text, in positions.
  uint32_t unit_offset = 0;
  uint32_t unit_length = 0;
};

inline constexpr uint32_t kNoMoreVariants = 0xFFFFFFFF;

// Owns the state that only a node's type knows the shape of.
class NodeState {
 public:
  template <typename State>
  State& Emplace() {
    state_ = {new State(), [](void* state) { delete static_cast<State*>(state); }};
    return As<State>();
  }
  template <typename State>
  State& As() const {
    return *static_cast<State*>(state_.get());
  }
  void Reset() { state_.reset(); }
  explicit operator bool() const { return state_ != nullptr; }

 private:
  std::unique_ptr<void, void (*)(void*)> state_{nullptr, nullptr};
};

// Nodes point to each other but own none: a tree or a root context owns them all.
struct QueryNode {
  EvaluationPart eval;
  NodeState state;
  // An operator's operands once the tree is flattened, or whatever a term was expanded into.
  std::vector<QueryNode*> children;
  // The two sides of a comparison or column operator. Other operators have them only until the
  // tree is flattened, and until then a chain of them may be too deep to recurse on.
  QueryNode* left = nullptr;
  QueryNode* right = nullptr;
  ParsedPart parsed;
  Restrictions restrictions;
};

// A parsed expression. Moving it leaves its nodes where they are.
struct QueryTree {
  std::deque<QueryNode> nodes;
  QueryNode* top = nullptr;  // null: there is no expression
};

}  // namespace kvo
