// One request of a batch: how its members are read, and how its export is called.
#pragma once

#include <chrono>
#include <initializer_list>
#include <list>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "server.h"

namespace host {

using Json = nlohmann::json;

// Whatever reads a request throws a Refusal for a member of the wrong kind or size. One that is
// left out, or null, leaves its field as it is.
struct Call {
  const Server& server;
  const Json& request;
  Json reply = Json::object();
  std::chrono::microseconds time_inside{0};
  std::list<std::string> texts = {};  // what the fields of the export's request point to
};

[[noreturn]] void RefuseMember(std::string_view name);

// Null when the request lacks the member.
const Json* FindMember(const Call& call, const char* name);

// A number may be written as true or false, and a text as a list of its comma-separated items.
using Field =
    std::variant<uint8_t*, uint16_t*, uint32_t*, int32_t*, char*, const char**, std::span<char>>;

template <typename T>
Field FieldOf(T& field) {
  return &field;
}
template <size_t kSize>
Field FieldOf(char (&field)[kSize]) {
  return std::span<char>(field);
}

struct Member {
  const char* name;
  Field field;
};

// The member of a structure named `request`, under its name in the header.
#define KVO_MEMBER(name) \
  ::host::Member { #name, ::host::FieldOf(request.name) }

void ReadField(Call& call, const char* name, const Json& value, Field field);
void ReadMembers(Call& call, std::initializer_list<Member> members);

template <typename T>
T ReadMember(Call& call, const char* name, T value = {}) {
  ReadMembers(call, {{name, FieldOf(value)}});
  return value;
}

// The items of a member that is a list; a single value is a list of one.
std::vector<const Json*> ListItems(const Call& call, const char* name);
std::vector<uint32_t> ReadNumbers(Call& call, const char* name);
// A list's count is a member too, but cannot be made larger than the list.
int32_t ReadCount(Call& call, const char* name, size_t items);

// Keeps a text until the call ends.
const char* KeepText(Call& call, std::string text);
// The same for a request's text in the character set that the request names. Null stays null.
const char* KeepTextIn(Call& call, const char* text, int32_t charset);

// A user is given by name, or by number; the name of a number that is nobody's is null.
struct User {
  uint32_t id = 0;
  const char* name = nullptr;
};
User ReadUser(Call& call);

// Calls an export with a clear last error, and notes how long it took.
template <typename Export, typename... Arguments>
auto Timed(Call& call, Export* function, Arguments... arguments) {
  struct Stopwatch {
    Call& call;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Stopwatch() {
      call.time_inside += std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
    }
  };
  Y_ClearError();
  const Stopwatch stopwatch{call};
  return function(arguments...);
}

}  // namespace host
