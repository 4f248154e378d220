/*
 * Turns the members of a JSON request into the C fields that an export takes. ReadMembers finds
 * each member by name, and ReadField lets the pointer type held in the Field choose the
 * FieldReader overload, which converts and checks the value. Texts are stored in the Call, so the
 * pointers put into a request structure hold for as long as the Call does.
 */
#include "batch/call.h"

#include <cmath>
#include <limits>

#include "charsets.h"

namespace host {
namespace {

template <typename Integer>
Integer IntegerOf(const char* name, const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (!value.is_number()) RefuseMember(name);
  const auto number = value.get<double>();
  // The range is checked on the double because a direct get would wrap silently: 300 read as
  // uint8_t would give 44. So 3.0 is accepted as 3, while 2.5 and an unsigned -1 are refused.
  if (number != std::floor(number) || number < std::numeric_limits<Integer>::min() ||
      number > std::numeric_limits<Integer>::max()) {
    RefuseMember(name);
  }
  return static_cast<Integer>(number);
}

std::string TextOf(const char* name, const Json& value) {
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (value.is_array()) {
    for (const Json& item : value) {
      if (!item.is_string()) RefuseMember(name);
      text += (text.empty() ? "" : ",") + item.get<std::string>();
    }
  } else {
    RefuseMember(name);
  }
  // The fields are C strings, which an embedded null would cut short.
  if (text.find('\0') != text.npos) RefuseMember(name);
  return text;
}

struct FieldReader {
  Call& call;
  const char* name;
  const Json& value;

  template <typename Integer>
  void operator()(Integer* field) const {
    *field = IntegerOf<Integer>(name, value);
  }
  void operator()(const char** field) const { *field = KeepText(call, TextOf(name, value)); }
  void operator()(char* field) const {
    const std::string text = TextOf(name, value);
    if (text.size() > 1) RefuseMember(name);
    *field = text[0];
  }
  void operator()(std::span<char> field) const {
    const std::string text = TextOf(name, value);
    // One byte stays free for the terminator, so an array of 8 takes at most 7 bytes; copy returns
    // the length, which is where the terminator goes.
    if (text.size() >= field.size()) RefuseMember(name);
    field[text.copy(field.data(), text.size())] = '\0';
  }
};

}  // namespace

void RefuseMember(std::string_view name) { throw Refusal{Y_ERROR_ARGUMENT, std::string(name)}; }

const Json* FindMember(const Call& call, const char* name) {
  const auto member = call.request.find(name);
  return member == call.request.end() || member->is_null() ? nullptr : &*member;
}

void ReadField(Call& call, const char* name, const Json& value, Field field) {
  std::visit(FieldReader{call, name, value}, field);
}

void ReadMembers(Call& call, std::initializer_list<Member> members) {
  for (const Member& member : members) {
    if (const Json* value = FindMember(call, member.name)) {
      ReadField(call, member.name, *value, member.field);
    }
  }
}

std::vector<const Json*> ListItems(const Call& call, const char* name) {
  const Json* list = FindMember(call, name);
  if (list == nullptr) return {};
  if (!list->is_array()) return {list};
  std::vector<const Json*> items;
  for (const Json& item : *list) items.push_back(&item);
  return items;
}

std::vector<uint32_t> ReadNumbers(Call& call, const char* name) {
  std::vector<uint32_t> numbers;
  for (const Json* item : ListItems(call, name))
    numbers.push_back(IntegerOf<uint32_t>(name, *item));
  return numbers;
}

int32_t ReadCount(Call& call, const char* name, size_t items) {
  // The list's own size is the default: with 3 items, a count of 2 passes and 5 is refused. A
  // negative count passes through to the caller.
  const int32_t count = ReadMember(call, name, static_cast<int32_t>(items));
  if (count > static_cast<int32_t>(items)) RefuseMember(name);
  return count;
}

const char* KeepText(Call& call, std::string text) {
  // A list never moves its elements, so pointers returned earlier stay valid as texts are added.
  return call.texts.emplace_back(std::move(text)).c_str();
}

const char* KeepTextIn(Call& call, const char* text, int32_t charset) {
  return text == nullptr ? nullptr : KeepText(call, FromUtf8(text, charset));
}

User ReadUser(Call& call) {
  const Json* given = FindMember(call, "user");
  if (given == nullptr) RefuseMember("user");
  tagYKS_UserDict user;
  if (given->is_number()) {
    const auto id = IntegerOf<uint32_t>("user", *given);
    // An unknown number is not refused here: the id is returned with a null name, whereas an
    // unknown name is refused below.
    if (id == 0 || !YKF_GetUserDict(id, nullptr, &user)) return {id, nullptr};
  } else {
    OrRefuse(YKF_GetUserDict(0, TextOf("user", *given).c_str(), &user));
  }
  return {user.id, KeepText(call, user.name)};
}

}  // namespace host
