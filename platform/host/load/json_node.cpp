/*
 * Builds a tree of JsonNode from the events of the nlohmann SAX parser and reads typed values out
 * of it. A counting iterator tells TreeBuilder how far the parser has read, which gives each node
 * its offset. The readers further down check a node's kind only when it is used, and a mismatch is
 * thrown as a JsonFault with that offset. Scalars are kept as text, so numbers are converted and
 * range-checked by whoever asks for them.
 */
#include "load/json_node.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

namespace host {
namespace {

using Kind = JsonNode::Kind;

// The 33rd open list or object is rejected. This also bounds the recursion when a tree is
// destroyed, since nodes own their items.
constexpr size_t kMaxDepth = 32;

// Lets the builder see how far the parser has read.
struct CountingIterator {
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  const char* place;
  // Shared by all copies of the iterator, because the parser takes its iterators by value.
  // Comparison includes this pointer, so the begin and the end must be given the same counter or
  // they would never be equal.
  size_t* count;

  reference operator*() const { return *place; }
  bool operator==(const CountingIterator&) const = default;
  CountingIterator& operator++() {
    ++place;
    ++*count;
    return *this;
  }
};

// The parser's events, under the names by which it calls them.
struct TreeBuilder {
  JsonNode root;
  // The path from the root to the innermost open value. The pointers stay good because only the
  // innermost node gains items, so no vector that holds an open node grows.
  std::vector<JsonNode*> open;
  std::string member;
  size_t bytes_read = 0;

  // The position of the last byte read. The parser knows that a number has ended only after
  // reading the byte behind it; if that is a newline, it is not counted as lying before the
  // offset, and the fault stays on the number's own line.
  size_t Offset() const { return std::max<size_t>(bytes_read, 1) - 1; }

  JsonNode& Add(Kind kind, std::string text = {}) {
    JsonNode& node = open.empty() ? root : open.back()->items.emplace_back();
    // Items of a list take the list's name, so that a fault in one of them can still say where it
    // belongs.
    if (!open.empty()) node.name = open.back()->kind == Kind::kList ? open.back()->name : member;
    node.kind = kind;
    node.text = std::move(text);
    node.offset = Offset();
    return node;
  }
  bool AddScalar(Kind kind, std::string text) {
    Add(kind, std::move(text));
    return true;
  }
  bool Open(Kind kind) {
    open.push_back(&Add(kind));
    if (open.size() > kMaxDepth) Reject(*open.back(), "values are nested too deeply");
    return true;
  }
  bool Close() {
    open.pop_back();
    return true;
  }

  bool null() { return AddScalar(Kind::kNull, {}); }
  bool boolean(bool value) { return AddScalar(Kind::kBoolean, value ? "true" : "false"); }
  bool number_integer(int64_t value) { return AddScalar(Kind::kNumber, std::to_string(value)); }
  bool number_unsigned(uint64_t value) { return AddScalar(Kind::kNumber, std::to_string(value)); }
  // Keeps the digits as written, so 1.50 stays 1.50. Integers too large for 64 bits also arrive
  // here.
  bool number_float(double, const std::string& text) { return AddScalar(Kind::kNumber, text); }
  bool string(const std::string& text) { return AddScalar(Kind::kString, text); }
  bool binary(const nlohmann::json::binary_t&) { return false; }
  bool start_object(size_t) { return Open(Kind::kObject); }
  bool start_array(size_t) { return Open(Kind::kList); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(const std::string& name) {
    for (const JsonNode& earlier : open.back()->items) {
      // Thrown directly, since the second member has no node yet.
      if (earlier.name == name) throw JsonFault{Offset(), Quoted(name) + " is given twice"};
    }
    member = name;
    return true;
  }
  bool parse_error(size_t, const std::string&, const std::exception& error) {
    // Leaves out the library's own place of the fault, and the input, which may be anything.
    std::string_view reason = error.what();
    const size_t dash = reason.find(" - ");
    // Keeps what follows the dash: "... while parsing value - unexpected end of input" becomes
    // "unexpected end of input". Without a dash only the first word, the library's tag, goes.
    reason.remove_prefix(dash != reason.npos ? dash + 3 : reason.find(' ') + 1);
    reason = reason.substr(0, reason.find("; last read"));
    throw JsonFault{Offset(), "broken JSON: " + std::string(reason)};
  }
};

[[noreturn]] void RejectType(const JsonNode& node, const std::string& wanted) {
  Reject(node, (node.name.empty() ? "the value" : Quoted(node.name)) + " must be " + wanted);
}

}  // namespace

void Reject(const JsonNode& node, const std::string& reason) {
  throw JsonFault{node.offset, reason};
}

JsonNode ParseJson(std::string_view text) {
  // The parser would take it for the end of the text.
  if (const size_t zero = text.find('\0'); zero != text.npos) {
    throw JsonFault{zero, "broken JSON: a zero byte"};
  }
  TreeBuilder builder;
  // The result can be ignored: parse_error throws instead of returning false. Text after the first
  // value is an error too.
  nlohmann::json::sax_parse(CountingIterator{text.data(), &builder.bytes_read},
                            CountingIterator{text.data() + text.size(), &builder.bytes_read},
                            &builder);
  return std::move(builder.root);
}

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

void ExpectObject(const JsonNode& node, std::initializer_list<std::string_view> known) {
  if (node.kind != Kind::kObject) RejectType(node, "an object");
  for (const JsonNode& member : node.items) {
    if (std::find(known.begin(), known.end(), member.name) == known.end()) {
      Reject(member, "unknown member " + Quoted(member.name));
    }
  }
}

const JsonNode& Member(const JsonNode& object, std::string_view name) {
  // Static, so the reference returned for a missing member stays valid. Scalars have no items and
  // get it as well.
  static const JsonNode left_out;
  for (const JsonNode& member : object.items) {
    if (member.name == name) return member;
  }
  return left_out;
}

const JsonNode& RequiredMember(const JsonNode& object, std::string_view name) {
  const JsonNode& member = Member(object, name);
  // An explicit null counts as missing.
  if (IsNull(member)) Reject(object, Quoted(name) + " is missing");
  return member;
}

const char* AsText(const JsonNode& node, const char* otherwise) {
  if (IsNull(node)) return otherwise;
  if (node.kind != Kind::kString) RejectType(node, "a string");
  // The result is used as a C string, which an escaped zero byte would cut short.
  if (node.text.find('\0') != node.text.npos) RejectType(node, "free of zero bytes");
  return node.text.c_str();
}

bool AsFlag(const JsonNode& node, bool otherwise) {
  if (IsNull(node)) return otherwise;
  if (node.kind != Kind::kBoolean) RejectType(node, "true or false");
  return node.text == "true";
}

int64_t AsInteger(const JsonNode& node, int64_t low, int64_t high, int64_t otherwise) {
  if (IsNull(node)) return otherwise;
  int64_t value = 0;
  const char* end = node.text.data() + node.text.size();
  const auto read = std::from_chars(node.text.data(), end, value);
  // The whole text must be consumed: 1.5 stops at the point and 1e3 at the letter, so both are
  // rejected, as is the string "12" for its kind.
  if (node.kind != Kind::kNumber || read.ec != std::errc() || read.ptr != end || value < low ||
      value > high) {
    RejectType(node, "a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

std::span<const JsonNode> AsList(const JsonNode& node) {
  if (!IsNull(node) && node.kind != Kind::kList) RejectType(node, "a list");
  return node.items;
}

std::vector<const char*> AsTexts(const JsonNode& node) {
  std::vector<const char*> texts;
  for (const JsonNode& item : AsList(node)) texts.push_back(AsText(item));
  return texts;
}

int32_t AsChoice(const JsonNode& node, std::span<const Choice> choices) {
  // The list of choices must not be empty, or there would be no first one.
  if (IsNull(node)) return choices.front().value;
  std::string names;
  for (const Choice& choice : choices) {
    // Names must match exactly, including case. AsText rejects a value that is not a string on the
    // first round.
    if (choice.name == AsText(node)) return choice.value;
    names.append(names.empty() ? "" : ", ").append(choice.name);
  }
  RejectType(node, "one of " + names + ", not " + Quoted(node.text));
}

}  // namespace host
