// The operations that sort a result and read its keys back.
#include <cstring>

#include "batch/operations.h"
#include "charsets.h"
#include "sources.h"

namespace host {
namespace {

// Copied straight out of the page with memcpy, so the order and width of the fields must stay as
// they are: 8 bytes, position first.
struct KeyRowHeader {
  uint32_t position;
  uint32_t words;  // of 4 bytes, with this header
};

// The length byte and the type byte that stand before each key.
constexpr size_t kKeyHeaderSize = 2;
constexpr size_t kLongestKey = 256;

struct KeyPages {
  std::string rows;
  uint32_t key_count = 0;
};

int Y_CALLBACK CollectPage(void* argument, const tagYKS_RETSortPage* page) {
  auto& pages = *static_cast<KeyPages*>(argument);
  return CallbackOutcome([&] {
    // Pages are joined end to end, so KeyRows need not know where one of them stopped.
    pages.rows.append(reinterpret_cast<const char*>(page->records), page->bytes);
    pages.key_count = page->key_count;
  });
}

// String keys do not say what character set they are in: that of the first source that had hits.
int32_t ResultCharset(uint32_t user, uint16_t result) {
  const Report report(YKF_GetRetrievalReport(user, result));
  if (report == nullptr) return Y_CHARSET_UTF8;
  for (const ReportDatabaseEntry& entry : Entries(*report)) {
    if (entry.hits == 0) continue;
    if (entry.view == 0) return entry.charset;
    tagYKS_ViewDict view;
    // A view answers with the character set of its first member. If either look-up fails, the loop
    // goes on to the next source with hits.
    tagYKS_DatabaseDict member;
    if (YKF_GetViewDict(entry.view, nullptr, nullptr, &view) &&
        YKF_GetDatabaseDict(view.members[0], nullptr, nullptr, &member)) {
      return member.charset;
    }
  }
  return Y_CHARSET_UTF8;
}

std::string KeyText(uint8_t type, std::string_view bytes, int32_t charset) {
  // One byte longer than the longest key and zeroed, so that even a key of 256 bytes is followed
  // by a NUL.
  char key[kLongestKey + 1] = {};
  bytes.copy(key, kLongestKey);
  char text[YKS_VALUE_TEXT_SIZE];
  if (type == YKS_KEY_STRING) {
    StringKeyDume(key, text);
  } else if (type == YKS_KEY_DATE) {
    DateKeyDume(key, text);
  } else {
    YKF_PrintNumber(text, key, type);
  }
  return ToUtf8(text, charset);
}

Json KeyTexts(std::string_view block, uint32_t key_count, int32_t charset) {
  Json keys = Json::array();
  // key_count ends the loop before the filling of a row is taken for a key. One key of 3 bytes
  // needs 2 + 3 = 5; in a row of 16 bytes, 8 of them header, 3 are left over.
  while (keys.size() < key_count && block.size() > kKeyHeaderSize) {
    // A byte cannot hold 256, so 0 stands for it. The cast keeps lengths above 127 from turning
    // negative.
    const size_t length = block[0] == 0 ? kLongestKey : static_cast<uint8_t>(block[0]);
    const std::string_view key = block.substr(kKeyHeaderSize, length);
    keys.push_back(KeyText(static_cast<uint8_t>(block[1]), key, charset));
    block.remove_prefix(kKeyHeaderSize + key.size());
  }
  return keys;
}

Json KeyRows(const KeyPages& pages, int32_t charset) {
  Json rows = Json::array();
  for (std::string_view rest = pages.rows; rest.size() >= sizeof(KeyRowHeader);) {
    KeyRowHeader header;
    std::memcpy(&header, rest.data(), sizeof header);
    // Taking at least the header moves the loop on even when words is 0. The count is widened
    // before it is multiplied, so it cannot overflow 32 bits.
    const std::string_view row = rest.substr(0, std::max(sizeof header, size_t{header.words} * 4));
    rows.push_back({{"position", header.position},
                    {"keys", KeyTexts(row.substr(sizeof header), pages.key_count, charset)}});
    rest.remove_prefix(row.size());
  }
  return rows;
}

}  // namespace

void SortOperation(Call& call) {
  tagYKS_SortDBRec request{.user = ReadUser(call).id,
                           .result = ReadMember<uint16_t>(call, "result")};
  ReadMembers(call, {KVO_MEMBER(threads), KVO_MEMBER(sort_limit), KVO_MEMBER(top),
                     KVO_MEMBER(vector), KVO_MEMBER(keep_positions), KVO_MEMBER(tolerate_missing),
                     KVO_MEMBER(lower_case), KVO_MEMBER(sort), KVO_MEMBER(collation)});
  const int32_t ordered = Timed(call, YKF_SortRetrievalResult, &request, call.server.group);
  // 0 is a valid count; only a negative one is refused.
  OrRefuse(ordered >= 0);
  call.reply["ordered"] = ordered;
}

void SortKeysOperation(Call& call) {
  KeyPages pages;
  tagYKS_RETSortGet request{.user = ReadUser(call).id, .callback = CollectPage, .argument = &pages};
  ReadMembers(call,
              {KVO_MEMBER(result), KVO_MEMBER(first), KVO_MEMBER(count), KVO_MEMBER(backward)});
  OrRefuse(Timed(call, YKF_GetRetrievalSort, &request));
  // Must follow the call, during which CollectPage fills pages.
  call.reply["rows"] = KeyRows(pages, ResultCharset(request.user, request.result));
}

}  // namespace host
