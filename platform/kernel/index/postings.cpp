// Walking the postings of a word or an attribute where they lie in the map.
#include <algorithm>
#include <charconv>
#include <new>

#include "failure.h"
#include "index/index.h"

using namespace kernel;

// The pointers lead into the content of `file`, and nothing here keeps that file open, so an
// object must not be used after its index's files are gone.
struct tagIDXOBJECT {
  const SealedFile* file = nullptr;
  StoredWord word = {};
  const uint32_t* headers = nullptr;
  const BlockStart* block_starts = nullptr;
  const uint32_t* entries = nullptr;
  const uint8_t* frequencies = nullptr;
  const uint8_t* weight_bytes = nullptr;
  const uint8_t* units = nullptr;
  uint32_t unit_size = 0;
  bool is_allocated = false;

  bool has_window = false;
  uint32_t window_begin = 0;  // the blocks of the last window
  uint32_t window_end = 0;

  uint32_t read_block = 0;  // where YKF_GetDBIndexRecords goes on
  uint32_t read_posting = 0;
};

namespace {

// Callers step through a window block by block, so a far seek is cheaper here than there.
constexpr uint32_t kWindowBlocks = 32;

// Sets the array pointers from the offsets that LayOutPostings computes. The extent is checked
// before any pointer is formed, so a damaged word cannot lead outside the file.
bool MapPostings(tagIDXOBJECT& object, bool has_weight_bytes) {
  const PostingLayout layout = LayOutPostings(object.word, has_weight_bytes, object.unit_size);
  if (!CheckExtent(*object.file, {object.word.postings, layout.size})) return false;
  // Headers, block starts and entries are read in place as 32-bit numbers, so their offset must be
  // aligned: 4096 passes, 4098 is reported as damage.
  if (object.word.postings % alignof(uint32_t) != 0) return FailDamaged(*object.file);
  const uint8_t* start = object.file->content.data() + object.word.postings;
  object.headers = reinterpret_cast<const uint32_t*>(start);
  object.block_starts = reinterpret_cast<const BlockStart*>(start + layout.block_starts);
  object.entries = reinterpret_cast<const uint32_t*>(start + layout.entries);
  object.frequencies = start + layout.frequencies;
  object.weight_bytes = has_weight_bytes ? start + layout.weight_bytes : nullptr;
  object.units = start + layout.units;
  return true;
}

// A null `word` has no postings.
tagIDXOBJECT* MakeObject(const Index& index, void* memory, const StoredWord* word,
                         bool has_weight_bytes, size_t unit_size) {
  // The object is built on the stack first, so a failed mapping has no memory to give back.
  tagIDXOBJECT object;
  object.file = index.open.files->data.get();
  object.unit_size = static_cast<uint32_t>(unit_size);
  // Without a word the block count stays 0, so seeks and record reads find nothing and never touch
  // the null arrays.
  if (word != nullptr) {
    object.word = *word;
    if (!MapPostings(object, has_weight_bytes)) return nullptr;
  }
  // Remembers whose memory it is, for YKF_FreeDBIndexObject. Memory from the caller must have at
  // least YKF_SizeDBIndexObject() bytes.
  object.is_allocated = memory == nullptr;
  if (object.is_allocated) memory = Y_MemAlloc(sizeof object, false);
  return memory != nullptr ? new (memory) tagIDXOBJECT(object) : nullptr;
}

// The number of postings before a block, which may be the one after the last.
uint32_t PostingsBefore(const tagIDXOBJECT& object, uint32_t block) {
  // The postings of block b run from PostingsBefore(b) to before PostingsBefore(b + 1), and the
  // total closes the last block.
  return block < object.word.block_count ? object.block_starts[block].posting
                                         : object.word.record_count;
}

// Joins the high bits of an id, from the block's header, with the low bits, from the entry. A
// posting past the end counts as entry 0 instead of being read, but `block` is not checked.
uint32_t RecordOf(const tagIDXOBJECT& object, uint32_t block, uint32_t posting) {
  const uint32_t entry = posting < object.word.record_count ? object.entries[posting] : 0;
  return (object.headers[block] & ~kBlockMask) | (entry & kBlockMask);
}

// The first block whose ids begin at or below the target.
uint32_t FindBlock(const tagIDXOBJECT& object, uint32_t target) {
  // The search relies on headers in descending order. Setting the target's low bits to ones keeps
  // its own block from being passed over, whatever the low bits of that header are. The result is
  // block_count when all headers are above the target.
  const uint32_t* found =
      std::partition_point(object.headers, object.headers + object.word.block_count,
                           [=](uint32_t header) { return header > (target | kBlockMask); });
  return static_cast<uint32_t>(found - object.headers);
}

// Places the window for a walk towards lower ids. Target 0 goes on after the last window, or at
// block 0 when there was none, since window_end starts at 0.
void MoveWindowDown(tagIDXOBJECT& object, uint32_t target) {
  const uint32_t blocks = object.word.block_count;
  uint32_t begin = object.window_end;
  if (target != 0) {
    begin = FindBlock(object, target);
    // The last posting of a block has its lowest id. If even that is above the target, the block
    // has nothing to offer: with ids 9, 7, 5 a target of 4 skips it, and a target of 6 keeps it.
    if (begin < blocks && RecordOf(object, begin, PostingsBefore(object, begin + 1) - 1) > target) {
      ++begin;
    }
  }
  object.window_begin = begin;
  object.window_end = begin + std::min(kWindowBlocks, blocks - begin);
}

// Places the window for a walk towards higher ids, which runs from the last block back to block 0.
// `has_window` is needed because a window_begin of 0 would otherwise mean both a finished walk and
// one not yet begun.
void MoveWindowUp(tagIDXOBJECT& object, uint32_t target) {
  const uint32_t blocks = object.word.block_count;
  uint32_t end = object.has_window ? object.window_begin : blocks;
  if (target != 0) {
    end = FindBlock(object, target);
    // The first posting of a block has its highest id. With ids 9, 7, 5 a target of 6 takes the
    // block in, by moving the exclusive end past it, and a target of 10 leaves it out.
    if (end < blocks && RecordOf(object, end, PostingsBefore(object, end)) >= target) ++end;
  }
  // The minimum keeps the subtraction from wrapping: an end of 40 gives blocks 8 to 39, an end of
  // 10 gives 0 to 9.
  object.window_begin = end - std::min(kWindowBlocks, end);
  object.window_end = end;
}

// Empty text is accepted and leaves `value` as the caller set it. Otherwise the whole text must be
// a decimal number no higher than `highest`, so "12a", "-1" and an overflow are refused.
bool ReadAttributeValue(std::string_view text, uint32_t highest, uint32_t& value) {
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, value);
  return text.empty() || (read.ec == std::errc() && read.ptr == end && value <= highest);
}

bool FindLimit(const Column& column, const std::string& name, std::string_view value_text,
               tagYKS_INDEXLimit& limit) {
  const size_t place = FindAttribute(column, name);
  if (place == column.attributes.size()) return Fail(YKE_NO_LIMIT, name);
  const bool has_value = column.attributes[place].has_value;
  const bool is_in_word = column.limit_kind == YKS_LIMIT_VALUE;
  uint32_t value = 0;
  // A value given for an attribute that takes none is ignored, not refused.
  if (has_value &&
      !ReadAttributeValue(value_text, is_in_word ? kMaxAttributeValue : UINT32_MAX, value)) {
    return Fail(YKE_NO_LIMIT, name);
  }
  limit = {};
  // Attributes count from 1 here, which leaves 0 free to mean none; YKF_ObjectDBIndexLimit refuses
  // 0.
  limit.first = static_cast<uint16_t>(place + 1);
  limit.has_value = has_value;
  limit.is_flag = !has_value;
  if (is_in_word) {
    // The attribute's number lies above the bits of its value, and the mask covers the number
    // alone. The third attribute with value 5 becomes 3 << kAttributeValueBits | 5.
    limit.mask = ~kMaxAttributeValue;
    limit.value = uint32_t{limit.first} << kAttributeValueBits | value;
  } else {
    // With bits, the attribute in place 3 gives 8. DefineAttributes allows 32 attributes for this
    // kind, so the shift stays within the 32 bits.
    limit.bits = column.limit_kind == YKS_LIMIT_BITS ? 1u << place : value;
  }
  return true;
}

}  // namespace

int YKF_FindDBIndexLimit(tagYKS_INDEXDesc* index, const char* name, const char* second_name,
                         const char* value, tagYKS_INDEXLimit* limit) {
  return Guarded(false, [&] {
    std::string full_name(TextOrEmpty(name));
    // "A" and "B" are looked up as "A$B", the form in which DefineAttributes stores a name of two
    // parts.
    if (!TextOrEmpty(second_name).empty()) full_name.append("$").append(second_name);
    return FindLimit(*IndexOf(index).column, full_name, TextOrEmpty(value), *limit);
  });
}

size_t YKF_SizeDBIndexObject() { return sizeof(tagIDXOBJECT); }

tagIDXOBJECT* YKF_MakeDBIndexObject(tagYKS_INDEXDesc* head, void* memory,
                                    const tagYKS_INDEXInfo* info) {
  const Index& index = IndexOf(head);
  // Word numbers count from 1, so one equal to the size is the last word. Number 0 is valid and
  // gives an object without postings.
  if (info->word_number > index.words.size()) {
    Fail(Y_ERROR_ARGUMENT, "word_number");
    return nullptr;
  }
  const StoredWord* word = info->word_number != 0 ? &index.words[info->word_number - 1] : nullptr;
  return MakeObject(index, memory, word, index.column->has_weight_bytes,
                    LayOutUnit(index.column->dict.unit_kind).size);
}

tagIDXOBJECT* YKF_ObjectDBIndexLimit(tagYKS_INDEXDesc* head, void* memory, uint16_t first,
                                     uint16_t second, tagYKS_INDEXInfo* info) {
  const Index& index = IndexOf(head);
  if (first == 0 || first > index.limit_words.size() || second != 0) {
    Fail(YKE_NO_LIMIT);
    return nullptr;
  }
  const StoredWord& word = index.limit_words[first - 1u];
  DescribeWord(&word, first - 1u, info);
  // The postings of a limit have no weight bytes, and their units are LimitUnits whatever the
  // column's position kind is.
  return MakeObject(index, memory, &word, false, sizeof(LimitUnit));
}

void YKF_FreeDBIndexObject(tagIDXOBJECT* object) {
  if (object != nullptr && object->is_allocated) Y_MemFree(object);
}

// Moves the window and points it at the arrays in the map, copying nothing. Returns the number of
// postings in it, 0 at the end of the walk, when the window's pointers are left as they were, or
// -1 for a damaged file.
int32_t YKF_SeekDBIndexInvert(tagIDXOBJECT* object, uint32_t target, tagYKS_INDEXInvert* window) {
  if (window->ascending) {
    MoveWindowUp(*object, target);
  } else {
    MoveWindowDown(*object, target);
  }
  // Set in both directions, so a walk can turn round: ascending with target 0 after a descending
  // seek goes on just before the last window.
  object->has_window = true;
  window->block_count = object->window_end - object->window_begin;
  if (window->block_count == 0) return 0;

  const uint32_t first = PostingsBefore(*object, object->window_begin);
  const uint32_t end = PostingsBefore(*object, object->window_end);
  // These bounds come from the file, so they are checked before they are added to any pointer.
  if (first >= end || end > object->word.record_count) {
    FailDamaged(*object->file);
    return -1;
  }
  window->headers = object->headers + object->window_begin;
  window->entries = object->entries + first;
  window->frequencies = object->frequencies + first;
  window->weight_bytes = object->weight_bytes != nullptr ? object->weight_bytes + first : nullptr;
  return static_cast<int32_t>(end - first);
}

int YKF_GetDBIndexAttribs(tagIDXOBJECT* object, tagYKS_INDEXInvert* window, uint32_t block,
                          uint32_t entry) {
  // `block` and `entry` both count from the start of the window, which must have been filled by a
  // seek on this same object. The differences turn them into places in the whole arrays. The
  // caller has to pass the block that holds the entry.
  const size_t block_number = static_cast<size_t>(window->headers - object->headers) + block;
  const size_t posting = static_cast<size_t>(window->entries - object->entries) + entry;
  if (block_number >= object->word.block_count || posting >= object->word.record_count) {
    return Fail(Y_ERROR_ARGUMENT, "entry");
  }
  const BlockStart start = object->block_starts[block_number];
  // The high bits of an entry say where its units end within the block, and they begin where the
  // previous entry's end. With ends 3, 5, 5 the second posting has units 3 and 4, and the third
  // has none.
  const uint32_t begin = posting > start.posting ? object->entries[posting - 1] >> kBlockBits : 0;
  const uint32_t end = object->entries[posting] >> kBlockBits;
  // Added in 64 bits, so that a damaged start cannot wrap round and pass.
  if (begin > end || uint64_t{start.unit} + end > object->word.occurrences) {
    return FailDamaged(*object->file);
  }
  window->units = object->units + (size_t{start.unit} + begin) * object->unit_size;
  window->unit_bytes = (end - begin) * object->unit_size;
  return true;
}

// Copies out ids from where the previous call stopped, independently of the window. Fewer than
// `capacity` means that the end was reached, and further calls return 0.
int32_t YKF_GetDBIndexRecords(tagIDXOBJECT* object, uint32_t* records, size_t capacity) {
  // Keeps the count within what the return type can hold.
  capacity = std::min<size_t>(capacity, INT32_MAX);
  size_t count = 0;
  while (count < capacity && object->read_block < object->word.block_count) {
    const uint32_t end = PostingsBefore(*object, object->read_block + 1);
    while (count < capacity && object->read_posting < end) {
      records[count++] = RecordOf(*object, object->read_block, object->read_posting++);
    }
    // A block cut short by a full buffer stays current, since the next call still needs its
    // header.
    if (object->read_posting >= end) ++object->read_block;
  }
  return static_cast<int32_t>(count);
}
