// Sort keys and classification texts over a stored result: sorting, reading the sort's keys back,
// and classifying by values or by a regular expression.
#include <cstring>

#include "fuzz/fuzz_home.h"

namespace {

constexpr const char* kColumns[] = {"title", "body", "day", "price", "tags", "nosuch", ""};
constexpr int32_t kPageRecords = 4;

// Reads the page through to its stated size, so that a size larger than the buffer shows under a
// memory checker.
int Y_CALLBACK TouchPage(void* argument, const tagYKS_RETSortPage* page) {
  auto& sum = *static_cast<uint32_t*>(argument);
  for (uint32_t at = 0; at < page->bytes; ++at) sum += page->records[at];
  return 1;
}

// Sorts the stored result by keys from the input, then reads the sort's keys back if a vector was
// asked for.
void Sort(fuzz::InputReader& input, uint16_t result, const std::string& keys) {
  const uint8_t options = input.Byte();
  tagYKS_SortDBRec request{};
  request.user = fuzz::Server().user_id();
  request.result = result;
  // The top bit sends no keys at all, which is a different case from an empty text.
  request.sort = (options & 0x80) ? nullptr : keys.c_str();
  request.vector = options & 1;
  request.tolerate_missing = (options >> 1) & 1;
  request.lower_case = (options >> 2) & 1;
  request.collation = (options >> 3) & 3;
  // A byte is read only if its bit is set, so these options also shift what the later reads get.
  // The limits are 0 to 9, around the eight records of the database.
  request.top = (options & 0x20) ? input.Byte() % 10 : 0;
  request.sort_limit = (options & 0x40) ? input.Byte() % 10 : 0;
  // Only a sort that succeeded with a vector has keys to read back.
  if (YKF_SortRetrievalResult(&request, nullptr) < 0 || !request.vector) return;
  uint32_t sum = 0;
  // Members in braces are evaluated from left to right, so the byte for the start is taken before
  // the one for the flag. The start is 1 to 10, which can lie past the last record.
  tagYKS_RETSortGet get{
      request.user, result, 1 + input.Byte() % 10u, kPageRecords, uint32_t(input.Byte() & 1),
      TouchPage,    &sum};
  YKF_GetRetrievalSort(&get);
}

void Classify(fuzz::InputReader& input, uint16_t result, const std::string& text) {
  const uint8_t options = input.Byte();
  tagYKS_ClassDBRec request{};
  request.user = fuzz::Server().user_id();
  request.result = result;
  std::strcpy(request.column, kColumns[input.Byte() % std::size(kColumns)]);
  // Read even when bit 2 is clear, so the bytes after it keep their meaning whatever the options
  // say.
  const std::string keys = input.Text();
  request.specification = (options & 1) ? text.c_str() : nullptr;
  request.is_regex = (options >> 1) & 1;
  request.sort = (options & 4) ? keys.c_str() : nullptr;
  // Without its bit the number of classes is as good as unlimited for eight records; with it, 0 to
  // 255.
  request.max_classes = (options & 8) ? input.Byte() : 65535;
  request.by_count = (options >> 4) & 1;
  request.ascending = (options >> 5) & 1;
  request.match_case = (options >> 6) & 1;
  request.class_order = (options & 0x80) ? input.Byte() % 5 : 0;
  request.vector = input.Byte() & 1;
  host::Report report(YKF_ClassRetrievalResult(&request, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader input{{data, size}};
  const bool classify = (input.Byte() & 1) != 0;
  const std::string text = input.Text();
  // A new search for each input, so that no sort of an earlier input is left on the result.
  const uint16_t result = fuzz::Search("apple OR car OR pear OR taxi OR 苹果 OR empty OR last");
  // The query is fixed and must succeed, so a failure here is not the input's doing, and going on
  // would test nothing.
  if (result == 0) __builtin_trap();
  if (classify) {
    Classify(input, result, text);
  } else {
    Sort(input, result, text);
  }
  return 0;
}
