// JSON as a load needs it: each value knows where it stands, and a number keeps all its digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct JsonNode {
  enum class Kind { kNull, kBoolean, kNumber, kString, kList, kObject };

  Kind kind = Kind::kNull;
  std::string name;  // of a member; the items of a list have the list's
  std::string text;  // of a scalar
  std::vector<JsonNode> items;
  size_t offset = 0;  // in the parsed text
};

// What everything here throws.
struct JsonFault {
  size_t offset = 0;
  std::string reason;
};

[[noreturn]] void Reject(const JsonNode& node, const std::string& reason);

JsonNode ParseJson(std::string_view text);

std::string Quoted(std::string_view text);

// Rejects anything but an object, and one with a member that is not `known`.
void ExpectObject(const JsonNode& node, std::initializer_list<std::string_view> known);

// A member that is left out is null.
const JsonNode& Member(const JsonNode& object, std::string_view name);
const JsonNode& RequiredMember(const JsonNode& object, std::string_view name);

inline bool IsNull(const JsonNode& node) { return node.kind == JsonNode::Kind::kNull; }

// These reject a value of another type, and take null for `otherwise` or for an empty list.
const char* AsText(const JsonNode& node, const char* otherwise = "");
bool AsFlag(const JsonNode& node, bool otherwise = false);
int64_t AsInteger(const JsonNode& node, int64_t low, int64_t high, int64_t otherwise);
std::span<const JsonNode> AsList(const JsonNode& node);
std::vector<const char*> AsTexts(const JsonNode& node);

template <typename Integer>
Integer AsNumber(const JsonNode& node, Integer otherwise = 0) {
  using Limits = std::numeric_limits<Integer>;
  return static_cast<Integer>(AsInteger(node, Limits::min(), Limits::max(), otherwise));
}

struct Choice {
  std::string_view name;
  int32_t value;
};

// Null is the first choice.
int32_t AsChoice(const JsonNode& node, std::span<const Choice> choices);

}  // namespace host
