// Finds the bytes of a hit in its text.
#include <cstring>

#include "text/word_cutter.h"

namespace kernel {
namespace {

// A word of the text, with all that is needed to go on from it.
struct Cursor {
  WordPlace place;
  uint32_t offset;
  uint32_t length;  // 0: before the first word
  uint32_t sentence_offset;
};

// What one trace leaves for the next. All zeros is true of every text.
struct TraceWork {
  Cursor cursor;  // the first word of the last hit
  uint32_t segment;
  uint32_t segment_first_sentence;
  uint32_t sentence;  // counted through the text
  uint32_t sentence_first_position;
};
static_assert(sizeof(TraceWork) <= sizeof(tagYKS_LEXTRACE::work));

// Moves on to the first word whose `count` reaches `target`. When there is none it stops at the
// last word and answers false.
bool Advance(const tagYKS_LEXTRACE& trace, Cursor& cursor, uint32_t WordPlace::*count,
             uint64_t target) {
  if (cursor.length != 0 && cursor.place.*count >= target) return true;
  WordCutter cutter{.text = {trace.text, trace.text_length},
                    .charset = trace.charset,
                    .offset = cursor.offset,
                    .next = cursor.place};
  for (Word word; NextWord(cutter, word);) {
    cursor.offset = static_cast<uint32_t>(word.bytes.data() - trace.text);
    cursor.length = static_cast<uint32_t>(word.bytes.size());
    cursor.place = word.place;
    if (word.place.position == 0) cursor.sentence_offset = cursor.offset;
    if (word.place.*count >= target) return true;
  }
  return false;
}

bool Seek(const tagYKS_LEXTRACE& trace, Cursor& cursor, uint32_t WordPlace::*count,
          uint64_t target) {
  if (cursor.place.*count > target) cursor = {};
  return Advance(trace, cursor, count, target);
}

bool BindsSegments(const tagYKS_LEXTRACE& trace) {
  return trace.scope == YKS_SCOPE_SEGMENTS || trace.scope == YKS_SCOPE_BOTH;
}

bool BindsSentences(const tagYKS_LEXTRACE& trace) {
  return trace.scope == YKS_SCOPE_SENTENCES || trace.scope == YKS_SCOPE_BOTH;
}

// Whether the word that the seek came to stands in the segment and the sentence that the hit
// names, as far as its scope knows them for units.
bool IsInItsUnits(const tagYKS_LEXTRACE& trace, const TraceWork& work) {
  const WordPlace& place = work.cursor.place;
  if (BindsSegments(trace) && place.segment != trace.segment) return false;
  return !BindsSentences(trace) || place.sentence_in_text == work.sentence;
}

bool SeekHit(const tagYKS_LEXTRACE& trace, TraceWork& work) {
  const WordPlace& place = work.cursor.place;
  if (trace.segment != work.segment) {
    if (!Seek(trace, work.cursor, &WordPlace::segment, trace.segment)) return false;
    work.segment = trace.segment;
    work.segment_first_sentence = place.sentence_in_text - place.sentence;
  }
  const uint64_t sentence = uint64_t{work.segment_first_sentence} + trace.sentence;
  if (sentence != work.sentence) {
    if (!Seek(trace, work.cursor, &WordPlace::sentence_in_text, sentence)) return false;
    work.sentence = place.sentence_in_text;
    work.sentence_first_position = place.position_in_text - place.position;
  }
  return Seek(trace, work.cursor, &WordPlace::position_in_text,
              uint64_t{work.sentence_first_position} + trace.position) &&
         IsInItsUnits(trace, work);
}

// A hit that runs past the end of the text, as it may when that was cut, ends with its last word.
void Answer(tagYKS_LEXTRACE& trace, const Cursor& first) {
  Cursor last = first;
  Advance(trace, last, &WordPlace::position_in_text,
          uint64_t{first.place.position_in_text} + trace.length - 1);
  trace.byte_offset = first.offset;
  trace.byte_length = last.offset + last.length - first.offset;
  trace.sentence_offset = first.sentence_offset;
}

}  // namespace
}  // namespace kernel

int YKF_LexicalPointTrace(tagYKS_LEXTRACE* trace) {
  if (trace->text == nullptr || trace->length == 0) return 0;
  kernel::TraceWork work;
  std::memcpy(static_cast<void*>(&work), trace->work, sizeof work);
  const bool found = kernel::SeekHit(*trace, work);
  if (found) kernel::Answer(*trace, work.cursor);
  std::memcpy(trace->work, &work, sizeof work);
  return found;
}
