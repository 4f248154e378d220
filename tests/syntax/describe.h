// Short written forms of parsed trees, for comparing them with what a test expects.
#pragma once

#include <pthread.h>

#include <functional>
#include <string>

#include "base/error.h"
#include "syntax/parser.h"
#include "syntax/query_node.h"
#include "syntax/statistics_expr.h"

namespace kvo::testing {

// The enumerator's value is the index, so the signs must stand in the order of Relation: 3 gives
// "<" and 5 gives ">".
inline std::string RelationSign(Relation relation) {
  static constexpr const char* kSigns[] = {"", "=", "!=", "<", "<=", ">", ">="};
  return kSigns[static_cast<size_t>(relation)];
}

// The code is the index here too, so a new function code needs its name at the matching place.
inline std::string FunctionName(FunctionCode code) {
  static constexpr const char* kNames[] = {
      "",     "BT",    "NT",    "PT",    "UF",    "AB",      "ABF",       "RT",
      "LE",   "ALLBT", "ALLNT", "ST",    "AT",    "BETWEEN", "BEYOND",    "INCLUDE",
      "AMB",  "EXACT", "ALL",   "RANGE", "LOWER", "UPPER",   "TOCHINESE", "TOASCII",
      "CASE", "LIKE",  "DATA",  "NEAR",  "SPELL"};
  return kNames[static_cast<size_t>(code)];
}

// Writes the restrictions in one fixed order, whatever order the query had: "/POS<3/SEN=1" comes
// out as "/SEN=1/POS<3". Expected texts must follow this order.
inline std::string DescribeRestrictions(const Restrictions& r) {
  std::string out;
  const auto triple = [&](const char* name, const Restriction& restriction) {
    if (!restriction.is_set) return;
    out += std::string("/") + name + RelationSign(restriction.relation);
    // A restriction can be set without a relation. It then shows its name alone, as in "/SEN", and
    // the value is left out.
    if (restriction.relation != Relation::kNone) out += std::to_string(restriction.value);
  };
  if (r.same_column) out += "/COL";
  if (r.skips_title) out += "/TXT";
  triple("SEG", r.segment);
  triple("SEN", r.sentence);
  triple("POS", r.position);
  // Tells apart positions that would otherwise print alike: "INCLUDE[a b, 2)/POS<3/SEN=1" ends in
  // "!", and the same call with a round opening bracket does not.
  if (r.position_on_operand) out += "!";
  triple("SPAN", r.span);
  triple("FREC", r.frequency);
  triple("REC", r.record_count);
  triple("FRE", r.total_count);
  for (const LexColumnEntry& entry : r.entries) {
    out += "/" + std::string(entry.is_negated ? "~" : "") + entry.name;
    if (!entry.second_name.empty()) out += "$" + entry.second_name;
    out += RelationSign(entry.relation) + entry.value.text;
  }
  return out;
}

// A term as written, a function as NAME{operand}{argument} with its bounds as lN uN, an operator as
// (code operands...). A weight other than 1 follows as #n, a list is marked L:.
inline std::string Describe(const QueryNode& node) {
  const ParsedPart& p = node.parsed;
  std::string out;
  if (p.op == OperatorCode::kTerm) {
    if (p.is_list) out += "L:";
    if (p.result_reference != kNoResult) {
      out += "@" + std::to_string(p.result_reference);
    } else if (p.function != FunctionCode::kNone) {
      out += FunctionName(p.function) + "{" + p.operand.text + "}";
      if (!p.argument.text.empty()) out += "{" + p.argument.text + "}";
      // Bounds are printed as numbers of Relation: "l5 u3" stands for > and <, "l6 u4" for >= and
      // <=. An absent bound is left out, so "RANGE(price < 5)" shows l3 alone.
      if (p.lower != Relation::kNone) out += " l" + std::to_string(static_cast<int>(p.lower));
      if (p.upper != Relation::kNone) out += " u" + std::to_string(static_cast<int>(p.upper));
    } else {
      out += p.term.text;
    }
    if (p.weight != 1) out += "#" + std::to_string(p.weight);
    return out + DescribeRestrictions(node.restrictions);
  }
  out = "(" + std::to_string(static_cast<int>(p.op)) + DescribeRestrictions(node.restrictions);
  // Operands follow depth first, left before right and both before any further children, so the
  // brackets show the nesting: "a + b + c" gives "(35 (35 a b) c)".
  if (node.left != nullptr) out += " " + Describe(*node.left);
  if (node.right != nullptr) out += " " + Describe(*node.right);
  for (const QueryNode* child : node.children) out += " " + Describe(*child);
  return out + ")";
}

// Writes an operator before its operands, as in "(+ SUM(n) 2)", with a minus in front of a negated
// node. A node that is not an operand must have both a left and a right one, as both are
// dereferenced.
inline std::string Describe(const AggregateNode& node) {
  static constexpr const char* kFunctions[] = {"", "AVG", "MAX", "MIN", "SUM", "COUNT"};
  static constexpr const char* kOperators[] = {"", "*", "/", "%", "+", "-", ","};
  std::string out = node.is_negated ? "-" : "";
  if (node.op != AggregateOperator::kOperand) {
    return out + "(" + kOperators[static_cast<size_t>(node.op)] + " " + Describe(*node.left) + " " +
           Describe(*node.right) + ")";
  }
  if (node.function == AggregateFunction::kNumber) {
    std::string number = std::to_string(node.value);
    // to_string gives six decimals. 2.500000 becomes 2.5, and 10.000000 becomes "10." and then 10,
    // as the point keeps the zeros before it from being erased.
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return out + number;
  }
  return out + kFunctions[static_cast<size_t>(node.function)] + "(" + node.column + ")";
}

inline std::string LastPrompt() {
  char prompt[Y_PROMPT_SIZE];
  return {prompt, Y_GetLastErrorPrompt(prompt, sizeof prompt)};
}

// The tree that the text compiles to, or "E<code> <prompt>".
inline std::string QueryOutcome(std::string_view text, Charset charset = kNoCharset,
                                QuerySyntax syntax = QuerySyntax::kFull, bool flatten = false) {
  // Drops an error that an earlier call may have left.
  Y_ClearError();
  std::optional<QueryTree> tree = QueryExprCompile(text, charset, 0, syntax);
  if (!tree) return "E" + std::to_string(static_cast<int>(LastError())) + " " + LastPrompt();
  if (flatten) QueryTreeFlatten(*tree);
  return Describe(*tree->top);
}

// Runs `work` on a thread of its own whose stack is `stack_size` bytes.
inline void RunOnStack(size_t stack_size, const std::function<void()>& work) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread;
  // The thread gets a pointer to this local copy, which stays alive because pthread_join waits
  // before the function returns.
  std::function<void()> copy = work;
  // Without captures the lambda converts to the plain function pointer that pthread_create takes,
  // so the work has to travel through the argument.
  const auto run = [](void* argument) -> void* {
    (*static_cast<std::function<void()>*>(argument))();
    return nullptr;
  };
  pthread_create(&thread, &attributes, run, &copy);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

inline constexpr size_t kSmallStack = 1024 * 1024;

}  // namespace kvo::testing
