/*
 * Turns a request, with or without a classification, into the image of its file and back. The
 * image holds the size of the classification block, the members of the request and of the block,
 * the databases, and then the texts; RequestImage and TakeRequest must keep to the same order.
 * Members and Texts list what is stored, and both directions run over these lists, so they cannot
 * drift apart. The request read back points into the StoredRequest that owns its databases and
 * texts.
 */
#include "history/request_file.h"

#include <array>
#include <tuple>
#include <type_traits>

#include "base/text.h"
#include "history/file_image.h"

namespace kvo {
namespace {

// The members in stored order. An array is stored as it is and any other member as one word.
constexpr auto Members(tagYKS_RetrieveDBRec& r) {
  // This order is the file format, so moving, adding or removing a member makes existing files
  // unreadable or misread. A pointer is listed for the word that tells whether it was null; what
  // it points to is stored further on.
  return std::tie(
      r.user, r.tag, r.charset, r.threads, r.user_name, r.database_count, r.databases, r.query,
      r.statistics, r.sort, r.columns, r.column_operator, r.column_mode, r.relevance_word,
      r.variants, r.thesaurus, r.synonyms, r.antonyms, r.frequent_percent, r.sort_limit, r.top,
      r.depth_limit, r.variant_limit, r.time_limit, r.limit_records, r.record_limit, r.id_window,
      r.collect_floor, r.window_count, r.term_rarity, r.ranking_mode, r.position_power, r.collation,
      r.incremental, r.keep_positions, r.extended_limit, r.tolerate_missing, r.lower_case, r.vector,
      r.coverage, r.variant_weight, r.cut_backward, r.lexical_option, r.lexical_dictionary,
      r.wanted_count, r.index_word_limit, r.no_limits, r.databases_only, r.switches, r.compile_mode,
      r.rank_sign, r.history_mode, r.progress, r.deliver_ids, r.deliver_argument, r.query_digest,
      r.request_digest);
}

constexpr auto Members(tagYKS_ClassDBRec& c) {
  return std::tie(c.user, c.charset, c.threads, c.result, c.max_classes, c.class_order,
                  c.class_limit, c.column, c.specification, c.sort, c.vector, c.tolerate_missing,
                  c.keep_positions, c.ascending, c.is_regex, c.match_case, c.by_count, c.sort_limit,
                  c.top);
}

// The texts that follow, as far as they are not null.
auto Texts(tagYKS_RetrieveDBRec& r) {
  // The relevance word is a text too, but it is stored after those of the classification, so
  // RequestImage and TakeRequest handle it by itself.
  return std::array{&r.user_name, &r.query,    &r.sort,    &r.columns,
                    &r.thesaurus, &r.synonyms, &r.antonyms};
}
auto Texts(tagYKS_ClassDBRec& c) { return std::array{&c.specification, &c.sort}; }

template <typename Structure>
constexpr uint32_t StoredSize() {
  Structure structure{};
  return std::apply(
      []<typename... Member>(Member&...) {
        // A pointer counts as 4 bytes whatever its width in memory, so the size is the same on
        // 32-bit and 64-bit platforms.
        return static_cast<uint32_t>(
            (sizeof(std::conditional_t<std::is_array_v<Member>, Member, uint32_t>) + ...));
      },
      Members(structure));
}

constexpr uint32_t kClassBlockSize = StoredSize<tagYKS_ClassDBRec>();
static_assert(StoredSize<tagYKS_RetrieveDBRec>() == 284 && kClassBlockSize == 104);

template <typename Member>
void AppendMember(std::string& image, const Member& member) {
  if constexpr (std::is_array_v<Member>) {
    ImageAppend(image, member);
  } else if constexpr (std::is_pointer_v<Member>) {
    ImageAppend(image, uint32_t{member != nullptr});
  } else {
    // A negative member is widened with zeros: a 16-bit -1 is stored as 0x0000FFFF, and the cast
    // in TakeMember makes it -1 again. The braces reject a member wider than 32 bits at compile
    // time.
    ImageAppend(image, uint32_t{static_cast<std::make_unsigned_t<Member>>(member)});
  }
}

// A text that was there comes back empty, until it is read. Any other pointer is left null.
template <typename Member>
bool TakeMember(std::string_view& rest, Member& member) {
  if constexpr (std::is_array_v<Member>) {
    return ImageTake(rest, member);
  } else {
    uint32_t word = 0;
    if (!ImageTake(rest, word)) return false;
    // The pointer that is not null serves as a mark: TakeTexts reads a text for it and skips those
    // left null.
    if constexpr (std::is_same_v<Member, const char*>) member = word != 0 ? "" : nullptr;
    if constexpr (std::is_integral_v<Member>) member = static_cast<Member>(word);
    return true;
  }
}

void AppendMembers(std::string& image, auto& structure) {
  // The comma fold runs from left to right, which keeps the stored order.
  std::apply([&](auto&... member) { (AppendMember(image, member), ...); }, Members(structure));
}

bool TakeMembers(std::string_view& rest, auto& structure) {
  // Stops at the first member for which the image is too short.
  return std::apply([&](auto&... member) { return (TakeMember(rest, member) && ...); },
                    Members(structure));
}

void AppendTexts(std::string& image, std::span<const char** const> texts) {
  for (const char** text : texts) {
    if (*text != nullptr) ImageAppendText(image, *text);
  }
}

bool TakeTexts(std::string_view& rest, std::span<const char** const> texts, StoredRequest& stored) {
  for (const char** text : texts) {
    if (*text == nullptr) continue;
    const std::optional<std::string_view> taken = ImageTakeText(rest);
    if (!taken) return false;
    *text = stored.texts.emplace_back(*taken).c_str();
  }
  return true;
}

bool TakeDatabases(std::string_view& rest, StoredRequest& stored) {
  const auto count = static_cast<uint32_t>(stored.request.database_count);
  // The count comes from the file, so it is held to the bytes that are left before the vector
  // grows. TakeRequest has already refused counts below 1.
  if (count > rest.size() / sizeof(RequestDatabaseEntry)) return false;
  stored.databases.resize(count);
  ImageTakeArray(rest, std::span(stored.databases));
  for (RequestDatabaseEntry& entry : stored.databases) {
    // The names are stored as whole arrays, and a damaged file may hold one without its zero.
    entry.name[YKS_NAME_SIZE - 1] = entry.owner_name[YKS_NAME_SIZE - 1] = '\0';
  }
  // Points into the vector, which must not grow after this.
  stored.request.databases = stored.databases.data();
  return true;
}

bool TakeRequest(std::string_view rest, StoredRequest& stored) {
  tagYKS_RetrieveDBRec& request = stored.request;
  std::optional<tagYKS_ClassDBRec>& block = stored.classification;
  uint32_t block_size = 0;
  // The size is either 0 for no classification or that of the whole block, so a block of another
  // layout is refused. The block is created after the members of the request have been read, as it
  // follows them in the image.
  if (!ImageTake(rest, block_size) || (block_size != 0 && block_size != kClassBlockSize) ||
      !TakeMembers(rest, request) || (block_size != 0 && !TakeMembers(rest, block.emplace()))) {
    return false;
  }
  // Only a request with a query and a database is ever stored; anything else is damage.
  if (request.query == nullptr || request.database_count < 1) return false;
  request.threads = 0;
  request.statistics = nullptr;
  if (block) block->column[YKS_NAME_SIZE - 1] = '\0';
  // The last condition refuses an image with bytes left over.
  return TakeDatabases(rest, stored) && TakeTexts(rest, Texts(request), stored) &&
         (!block || TakeTexts(rest, Texts(*block), stored)) &&
         TakeTexts(rest, std::array{&request.relevance_word}, stored) && rest.empty();
}

// Takes copies because Members needs structures it may refer to as not const. The copies are
// shallow, so texts and databases are still read from the caller's memory.
std::string RequestImage(tagYKS_RetrieveDBRec request, std::optional<tagYKS_ClassDBRec> block) {
  std::string image;
  // Both branches have the type uint32_t, so the 0 also takes 4 bytes.
  ImageAppend(image, block ? kClassBlockSize : 0);
  AppendMembers(image, request);
  if (block) AppendMembers(image, *block);
  const auto database_count = static_cast<size_t>(request.database_count);
  ImageAppendArray(image, std::span(request.databases, database_count));
  AppendTexts(image, Texts(request));
  if (block) AppendTexts(image, Texts(*block));
  AppendTexts(image, std::array{&request.relevance_word});
  return image;
}

}  // namespace

std::optional<uint32_t> HistDescWrite(const std::string& path, const tagYKS_RetrieveDBRec& request,
                                      const tagYKS_ClassDBRec* classification) {
  const std::string image =
      RequestImage(request, classification ? std::optional(*classification) : std::nullopt);
  const auto write = Y_IsValidFileName(path.c_str()) ? ImageReplace : ImageCreate;
  if (!write(path, image)) return std::nullopt;
  return static_cast<uint32_t>(image.size());
}

std::unique_ptr<StoredRequest> HistDescRead(const std::string& path) {
  const std::optional<std::string> image = ImageLoad(path);
  // A file that cannot be loaded is left with the error ImageLoad gave; kBadFileSize is for one
  // that loads but does not parse.
  if (!image) return nullptr;
  auto stored = std::make_unique<StoredRequest>();
  if (TakeRequest(*image, *stored)) return stored;
  Fail(ErrorCode::kBadFileSize, path);
  return nullptr;
}

}  // namespace kvo
