// The "/" items after a term or an operator, and the operator that they make of a plain one.
#include <map>

#include "base/relation.h"
#include "syntax/lexer.h"

namespace kvo {
namespace {

// In bytes, and applied twice by SetEntryName: to the name as written and to its converted form.
constexpr size_t kMaxEntryName = 32;

// Lives for one run of "/" items, so `entry_relations` finds conflicts within that run alone,
// while `restrictions` belongs to the token and keeps what earlier items of a weighted list have
// set.
struct ModifierScan {
  ParseState& state;
  ModifierContext context;
  Restrictions& restrictions = state.token.restrictions;
  // For each column entry's name, a bit for every relation that it was given with.
  std::map<std::string, uint32_t> entry_relations{};

  // A LIKE is modified as a term is: its number is a weight rather than a distance, and it may
  // take FREC.
  bool OnOperand() const { return context.family == OperatorFamily::kTerm || context.is_like; }
  bool OnOrOperator() const { return context.family == OperatorFamily::kOr && !context.is_like; }
  bool HasFullSyntax() const { return state.syntax == QuerySyntax::kFull; }
  bool Refuse(ErrorCode code = ErrorCode::kBadModifier) const { return LexError(state, code); }
};

// ---- Items with a keyword ----

bool ScanCondition(ModifierScan& scan, Restriction& restriction, bool may_be_bare = false) {
  const std::optional<Relation> relation = LexScanRelation(scan.state);
  // A lone '!' leaves `relation` empty, which is not equal to kNone, so it cannot pass as a bare
  // keyword and is refused below.
  if (relation == Relation::kNone && may_be_bare) {
    // The relation is left alone, so a bare "/SEN" can be told from a comparison such as
    // "/SEN<=3", which is stored as {true, kLessEqual, 3}.
    restriction.is_set = true;
    return true;
  }
  if (!relation || relation == Relation::kNone) return scan.Refuse();
  const std::optional<uint32_t> value = LexScanNumber(scan.state);
  if (!value) return scan.Refuse();
  restriction = {true, *relation, *value};
  return true;
}

// "The same sentence" or "the same segment" means something only where two things must meet.
bool ScanUnit(ModifierScan& scan, Restriction& unit) {
  // "AND /SEN" is therefore complete, whereas a term or a plain OR has to compare, as in "/SEN=1".
  // An OR with is_like may go bare only if its threshold is more than one word.
  const OperatorFamily family = scan.context.family;
  const bool joins_several = family == OperatorFamily::kOr ? scan.context.needs_several_words
                                                           : family != OperatorFamily::kTerm;
  return ScanCondition(scan, unit, joins_several);
}

bool ScanPos(ModifierScan& scan) {
  if (scan.restrictions.position.is_set) return scan.Refuse(ErrorCode::kPositionTwice);
  // Together with the check in ScanNumberItem this keeps distances away from a plain OR, on which
  // the table in FormOf relies.
  if (scan.OnOrOperator()) return scan.Refuse();
  scan.restrictions.skips_title = false;
  return ScanCondition(scan, scan.restrictions.position);
}

bool ScanSen(ModifierScan& scan) {
  if (scan.restrictions.sentence.is_set) return scan.Refuse(ErrorCode::kSentenceTwice);
  scan.restrictions.skips_title = false;
  return ScanUnit(scan, scan.restrictions.sentence);
}

bool ScanSeg(ModifierScan& scan) {
  if (scan.restrictions.segment.is_set) return scan.Refuse(ErrorCode::kSegmentTwice);
  return ScanUnit(scan, scan.restrictions.segment);
}

// The title is segment 0, so TIT is stored as "SEG=0" and TXT as "SEG>0". All three share one
// slot, and "/SEG=2/TIT" fails with kSegmentTwice.
bool CompareWithTitle(ModifierScan& scan, Relation relation) {
  if (scan.restrictions.segment.is_set) return scan.Refuse(ErrorCode::kSegmentTwice);
  scan.restrictions.segment = {true, relation, 0};
  return true;
}

bool ScanTit(ModifierScan& scan) { return CompareWithTitle(scan, Relation::kEqual); }

bool ScanTxt(ModifierScan& scan) {
  Restrictions& restrictions = scan.restrictions;
  // For a plain operator a sentence or a distance outweighs the text in either order: if it came
  // first the flag stays off here, and if it comes later ScanSen, ScanPos or SetDistance clears
  // the flag.
  restrictions.skips_title =
      scan.OnOperand() || !(restrictions.sentence.is_set || restrictions.position.is_set);
  return CompareWithTitle(scan, Relation::kGreater);
}

bool ScanCol(ModifierScan& scan) {
  // Tests the family and not OnOrOperator, so a LIKE written with '[' is refused as well.
  if (scan.context.family == OperatorFamily::kOr) return scan.Refuse(ErrorCode::kColumnWithOr);
  if (scan.restrictions.same_column) return scan.Refuse(ErrorCode::kColumnTwice);
  scan.restrictions.same_column = true;
  return true;
}

bool ScanSpan(ModifierScan& scan) {
  if (!scan.context.is_like) return scan.Refuse(ErrorCode::kMisplacedSpan);
  if (scan.restrictions.span.is_set) return scan.Refuse(ErrorCode::kPositionTwice);
  scan.restrictions.skips_title = false;
  return ScanCondition(scan, scan.restrictions.span);
}

bool ScanCount(ModifierScan& scan, Restriction& count) {
  // Zero is refused under every relation, and only after ScanCondition, which has to fill in the
  // value first.
  return ScanCondition(scan, count) && (count.value != 0 || scan.Refuse());
}

bool ScanFrec(ModifierScan& scan) {
  if (scan.restrictions.frequency.is_set) return scan.Refuse(ErrorCode::kFrequencyTwice);
  if (!scan.OnOperand()) return scan.Refuse(ErrorCode::kBadOperator);
  return ScanCount(scan, scan.restrictions.frequency);
}

bool ScanWordCount(ModifierScan& scan, Restriction& count, ErrorCode given_twice) {
  if (count.is_set) return scan.Refuse(given_twice);
  if (scan.context.family != OperatorFamily::kTerm) return scan.Refuse(ErrorCode::kBadOperator);
  // REC and FRE run against the other keywords: they are for terms in a query without full syntax,
  // and full syntax refuses them.
  return scan.HasFullSyntax() ? scan.Refuse() : ScanCount(scan, count);
}

bool ScanRec(ModifierScan& scan) {
  return ScanWordCount(scan, scan.restrictions.record_count, ErrorCode::kRecordCountTwice);
}

bool ScanFre(ModifierScan& scan) {
  return ScanWordCount(scan, scan.restrictions.total_count, ErrorCode::kTotalCountTwice);
}

struct ModifierKeyword {
  std::string_view name;
  bool (*scan)(ModifierScan&);
  // False merely lifts the check in ScanItem. It does not make a keyword valid in both syntaxes,
  // as ScanWordCount shows.
  bool needs_full_syntax = true;
};

// Names are compared as whole words, so FRE cannot catch FREC and the order of the rows is free.
constexpr ModifierKeyword kModifierKeywords[] = {
    {"POS", ScanPos},        {"SEN", ScanSen},        {"SEG", ScanSeg},   {"TIT", ScanTit},
    {"TXT", ScanTxt},        {"COL", ScanCol},        {"SPAN", ScanSpan}, {"FREC", ScanFrec},
    {"REC", ScanRec, false}, {"FRE", ScanFre, false},
};

// ---- A number ----

bool SetWeight(ModifierScan& scan, uint32_t weight) {
  // Zero stands for "no weight yet", which is why a written "/0" has to be refused.
  // ScanPiecesAndModifiers relies on this when it tests and resets the weight between list items.
  if (scan.state.token.parsed.weight != 0) return scan.Refuse(ErrorCode::kWeightTwice);
  if (weight == 0) return scan.Refuse(ErrorCode::kZeroWeight);
  scan.state.token.parsed.weight = weight;
  return true;
}

// At most so many positions between the operands; exactly with '#', at least with 'L'.
bool SetDistance(ModifierScan& scan, uint32_t distance) {
  // POS fills the same slot, so an operator takes only one of the two: "AND /3 /POS=1" ends in
  // kPositionTwice.
  if (scan.restrictions.position.is_set) return scan.Refuse(ErrorCode::kPositionTwice);
  Relation relation = Relation::kLessEqual;
  if (scan.state.Accept('#')) {
    relation = Relation::kEqual;
  } else if (scan.state.Accept('L') || scan.state.Accept('l')) {
    relation = Relation::kGreaterEqual;
  }
  scan.restrictions.position = {true, relation, distance};
  scan.restrictions.skips_title = false;
  return true;
}

bool ScanNumberItem(ModifierScan& scan) {
  const std::optional<uint32_t> number = LexScanNumber(scan.state);
  // A number is a weight on an operand and a distance on an operator that joins its operands. A
  // plain OR has use for neither.
  if (!number || !scan.HasFullSyntax() || scan.OnOrOperator()) return scan.Refuse();
  return scan.OnOperand() ? SetWeight(scan, *number) : SetDistance(scan, *number);
}

// ---- Column entries ----

bool SetEntryName(ModifierScan& scan, std::string_view written, std::string& name) {
  const ParseState& state = scan.state;
  // The test for an empty name also catches "$b" and "a$", as well as a '/' with no word behind
  // it, which ScanItem passes on as an entry.
  if (written.empty() || written.size() > kMaxEntryName ||
      !Y_IsNormalStr(written.data(), KitLength(written), state.scan_charset)) {
    return scan.Refuse();
  }
  // Kept as the catalog writes names, where one that grows past the limit can name nothing.
  std::optional<std::string> converted =
      ConvertText(written, state.source_charset, InternalCharset());
  if (!converted || converted->size() > kMaxEntryName) return scan.Refuse();
  name = std::move(*converted);
  return true;
}

bool CheckEntryRelation(ModifierScan& scan, const LexColumnEntry& entry) {
  // The '$' is added even when there is no second name, so "AB" becomes "AB$" and stays apart from
  // "A$B". Upper case makes the names match however they are written. A name not seen before
  // starts with no bits set.
  uint32_t& given =
      scan.entry_relations[ToUpper(entry.name + '$' + entry.second_name, InternalCharset())];
  // Bit n stands for the relation numbered n. With bits 1 and 3 set, the loop tests those two
  // against the new relation and stops at 4, where nothing is left after the shift. The new bit is
  // added only afterwards, so an entry is not held against itself.
  for (uint32_t earlier = 0; given >> earlier != 0; ++earlier) {
    if ((given >> earlier & 1) != 0 &&
        !RelationsComplement(static_cast<Relation>(earlier), entry.relation)) {
      return scan.Refuse(ErrorCode::kConflictingEntries);
    }
  }
  given |= 1u << static_cast<uint32_t>(entry.relation);
  return true;
}

bool ScanColumnEntry(ModifierScan& scan, std::string_view names, bool is_negated) {
  if (!scan.HasFullSyntax()) return scan.Refuse();
  LexColumnEntry entry{.is_negated = is_negated};
  const size_t joint = names.find('$');  // which is no trail byte in any character set
  // "a$b" gives the name a and the second name b. Without a '$', `joint` is npos and substr takes
  // the whole text.
  if (!SetEntryName(scan, names.substr(0, joint), entry.name)) return false;
  if (joint != std::string_view::npos &&
      !SetEntryName(scan, names.substr(joint + 1), entry.second_name)) {
    return false;
  }
  const std::optional<Relation> relation = LexScanRelation(scan.state);
  if (!relation) return scan.Refuse();
  entry.relation = *relation;
  // A name alone is a complete entry with the relation kNone, but a relation has to be followed by
  // a value.
  if (entry.relation != Relation::kNone) {
    const std::optional<Piece> value = LexScanTerm(scan.state);
    if (!value) return false;
    if (value->text.empty()) return scan.Refuse();
    entry.value.pristine = value->text;
  }
  if (!CheckEntryRelation(scan, entry)) return false;
  scan.restrictions.entries.push_back(std::move(entry));
  return true;
}

// ---- The list ----

bool ScanItem(ModifierScan& scan) {
  ParseState& state = scan.state;
  if (IsAsciiDigit(state.Peek())) return ScanNumberItem(scan);
  const bool is_negated = state.Peek() == '~';
  if (is_negated) ++state.at;
  const std::optional<Piece> word = LexScanTerm(state);
  if (!word) return false;
  state.SkipSpace();
  for (const ModifierKeyword& keyword : kModifierKeywords) {
    // Keywords win over column entries: an item whose word equals one is not tried as an entry,
    // even if the keyword is then refused.
    if (!EqualsIgnoringCase(word->text, keyword.name)) continue;
    if (is_negated) return scan.Refuse(ErrorCode::kNegatedKeyword);
    if (keyword.needs_full_syntax && !scan.HasFullSyntax()) return scan.Refuse();
    return keyword.scan(scan);
  }
  return ScanColumnEntry(scan, word->text, is_negated);
}

// Asked only once a '/' has been seen, so a function for which this is false can still stand
// without modifiers.
bool TakesModifiers(FunctionCode function, QuerySyntax syntax) {
  switch (function) {
    case FunctionCode::kNone:
    case FunctionCode::kNear:
      return true;
    case FunctionCode::kBetween:
    case FunctionCode::kBeyond:
      return syntax == QuerySyntax::kWords;
    case FunctionCode::kRange:
      return false;
    default:
      return syntax == QuerySyntax::kFull;
  }
}

// TIT and TXT count too, since they set the segment. COL does not, or LexScanModifiers would clear
// same_column for a plain "AND /COL".
bool NamesAUnit(const Restrictions& restrictions) {
  return restrictions.segment.is_set || restrictions.sentence.is_set ||
         restrictions.position.is_set || !restrictions.entries.empty();
}

// ---- Operators ----

// Where an operator's operands must meet, in the order of the codes within a family.
enum class MeetingPlace : uint8_t { kRecord, kDistance, kSentence, kSegment, kText, kEntries };

// The first match wins, so "AND /3 /SEN" meets by distance. The test of skips_title has to precede
// that of the segment, because TXT sets both and would otherwise come out as kSegment.
MeetingPlace MeetingPlaceOf(const Restrictions& restrictions) {
  if (restrictions.position.is_set) return MeetingPlace::kDistance;
  if (restrictions.sentence.is_set) return MeetingPlace::kSentence;
  if (restrictions.skips_title) return MeetingPlace::kText;
  if (restrictions.segment.is_set) return MeetingPlace::kSegment;
  return restrictions.entries.empty() ? MeetingPlace::kRecord : MeetingPlace::kEntries;
}

struct OperatorForm {
  OperatorCode code;
  ParseStateToken precedence;
};

// Rows follow OperatorFamily from kPre on and columns follow MeetingPlace, both reached by a cast,
// so a change to either enum needs the same change in the table. kTerm has no row and must not be
// passed.
OperatorForm FormOf(OperatorFamily family, MeetingPlace place) {
  using Op = OperatorCode;
  using enum ParseStateToken;
  // The lexer lets no distance through for an OR.
  // clang-format off
  static constexpr OperatorForm kForms[][6] = {
      {{Op::kAnd, kAnd}, {Op::kPrePos, kAndInSentence}, {Op::kPreSen, kAndInSentence},
       {Op::kPreSeg, kAndInSegment}, {Op::kPreTxt, kAndInSegment}, {Op::kPreEntries, kAndInEntries}},
      {{Op::kAnd, kAnd}, {Op::kAndPos, kAndInSentence}, {Op::kAndSen, kAndInSentence},
       {Op::kAndSeg, kAndInSegment}, {Op::kAndTxt, kAndInSegment}, {Op::kAndEntries, kAndInEntries}},
      {{Op::kXor, kXor}, {Op::kXorPos, kXorInSentence}, {Op::kXorSen, kXorInSentence},
       {Op::kXorSeg, kXorInSegment}, {Op::kXorTxt, kXorInSegment}, {Op::kXorEntries, kXorInEntries}},
      {{Op::kNot, kNot}, {Op::kNotPos, kNotInSentence}, {Op::kNotSen, kNotInSentence},
       {Op::kNotSeg, kNotInSegment}, {Op::kNotTxt, kNotInSegment}, {Op::kNotEntries, kNotInEntries}},
      {{Op::kOr, kOr}, {Op::kOr, kOr}, {Op::kOrSen, kOrInSentence},
       {Op::kOrSeg, kOrInSegment}, {Op::kOrTxt, kOrInSegment}, {Op::kOrEntries, kOrInEntries}},
  };
  // clang-format on
  const size_t row = static_cast<size_t>(family) - static_cast<size_t>(OperatorFamily::kPre);
  // "AND /SEN" takes row 1 and column 2, which gives kAndSen with the precedence kAndInSentence.
  return kForms[row][static_cast<size_t>(place)];
}

}  // namespace

// A weight does not count, which is what lets CheckTermRole accept weighted columns before an
// operator such as "+=".
bool HasModifierClass(const Restrictions& restrictions) {
  return NamesAUnit(restrictions) || restrictions.frequency.is_set || restrictions.span.is_set;
}

bool LexScanModifiers(ParseState& state, ModifierContext context) {
  // Having no modifiers is a success that changes nothing, so callers need not look for the '/'
  // themselves.
  if (state.Peek() != '/') return true;
  ModifierScan scan{state, context};
  const bool on_term = context.family == OperatorFamily::kTerm;
  if (on_term && !TakesModifiers(state.token.parsed.function, state.syntax)) return scan.Refuse();
  while (state.Accept('/')) {
    if (!ScanItem(scan)) return false;
    state.SkipSpace();
  }
  Restrictions& restrictions = scan.restrictions;
  if (scan.OnOperand() && restrictions.position.is_set) {
    // True for a term and for an OR with is_like. For an AND with is_like it holds only while no
    // sentence comparison is given: "/POS=1/SEN=2" leaves it false, since the sentence then has a
    // relation.
    restrictions.position_on_operand =
        context.family != OperatorFamily::kAnd || restrictions.sentence.relation == Relation::kNone;
  }
  // What meets in any smaller unit meets in one column.
  if (!on_term && NamesAUnit(restrictions)) restrictions.same_column = false;
  return true;
}

bool LexOperatorClassify(ParseState& state, OperatorFamily family) {
  // AcceptKeyword stops right behind the keyword, so the space in "AND /SEN" is still ahead and
  // would hide the '/'.
  state.SkipSpace();
  // A bare AND, XOR, NOT or OR is complete, but PRE has to be followed by at least one modifier.
  if (family == OperatorFamily::kPre && state.Peek() != '/') {
    return LexError(state, ErrorCode::kBadOperator);
  }
  if (!LexScanModifiers(state, {.family = family})) return false;
  Token& token = state.token;
  const OperatorForm form = FormOf(family, MeetingPlaceOf(token.restrictions));
  token.parsed.op = form.code;
  // "AND /COL" keeps the code kAnd and differs only in its kind, kAndInColumn. With "AND /COL/SEN"
  // the flag has been cleared by LexScanModifiers, so the kind comes from the table as
  // kAndInSentence.
  const bool is_and_in_column = family == OperatorFamily::kAnd && token.restrictions.same_column;
  token.kind = is_and_in_column ? ParseStateToken::kAndInColumn : form.precedence;
  return true;
}

}  // namespace kvo
