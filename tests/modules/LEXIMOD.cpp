// A language module for the tests. Its dictionary knows a few words:
//   "car"   gives "auto;vehicle,,car" (a blank entry, and the word itself again),
//   "water" gives "soup",
//   "boom"  fails with 18913,
// and every other word has no cognates (18912).
#include <cstdint>
#include <string>

#include "jxrkit.h"

namespace {

constexpr int32_t kNoCognates = 18912;
constexpr int32_t kModuleFault = 18913;

struct Dictionary {
  int32_t charset;
  std::string answer;
};

}  // namespace

extern "C" Y_EXPORT void* OpenDict(int32_t charset, int32_t* error) {
  *error = 0;
  return new Dictionary{charset, {}};
}

extern "C" Y_EXPORT const char* CognateWords(void* handle, const char* word, uint32_t, uint8_t,
                                             int32_t* error) {
  auto& dictionary = *static_cast<Dictionary*>(handle);
  const std::string asked = word;
  *error = 0;
  if (asked == "car") {
    dictionary.answer = "auto;vehicle,,car";
  } else if (asked == "water") {
    dictionary.answer = "soup";
  } else {
    *error = asked == "boom" ? kModuleFault : kNoCognates;
    return nullptr;
  }
  return dictionary.answer.c_str();
}

extern "C" Y_EXPORT void CloseDict(void* handle) { delete static_cast<Dictionary*>(handle); }
