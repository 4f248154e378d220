// A lexicon is a database of one column, and is walked through that column's index.
#include <memory>
#include <string>

#include "failure.h"
#include "kvokernel.h"
#include "text_rules.h"

using namespace kernel;

// Deleting a lexicon closes its index, because the pointer's deleter is YKF_CloseDBIndex.
struct tagYKS_LEXICON {
  std::unique_ptr<tagYKS_INDEXDesc, decltype(&YKF_CloseDBIndex)> index{nullptr, YKF_CloseDBIndex};
  bool completes_words = false;
};

tagYKS_LEXICON* YKF_OpenLexicon(const char* name, const char* owner_name) {
  return Guarded<tagYKS_LEXICON*>(nullptr, [&]() -> tagYKS_LEXICON* {
    tagYKS_DatabaseDict database;
    if (!YKF_GetDatabaseDict(0, name, owner_name, &database)) return nullptr;
    // The kind is tested as a bit mask, so a database that exists but is of another sort is
    // reported as though there were none.
    if ((database.kind & YKS_KIND_LEXICONS) == 0) {
      Fail(YKE_NO_DATABASE, name);
      return nullptr;
    }
    auto lexicon = std::make_unique<tagYKS_LEXICON>();
    lexicon->completes_words = database.kind == YKS_KIND_SUGGESTIONS;
    lexicon->index.reset(YKF_OpenDBIndex(database.id, database.default_column));
    // When the index didn't open, the unique_ptr frees the lexicon on return.
    return lexicon->index != nullptr ? lexicon.release() : nullptr;
  });
}

const char* YKF_FindLexiconFirst(tagYKS_LEXICON* lexicon, const char* pattern) {
  return Guarded<const char*>(nullptr, [&] {
    std::string whole(TextOrEmpty(pattern));
    // A null or empty pattern becomes a lone "%" here, while other lexicons pass on an empty
    // string.
    if (lexicon->completes_words) whole += '%';
    return YKF_FindDBIndexFirst(lexicon->index.get(), whole.c_str(), YKS_FIND_PATTERN, nullptr);
  });
}

const char* YKF_FindLexiconNext(tagYKS_LEXICON* lexicon) {
  // The position is kept in the index, so a lexicon has one walk at a time.
  return YKF_FindDBIndexNext(lexicon->index.get(), nullptr);
}

void YKF_CloseLexicon(tagYKS_LEXICON* lexicon) { delete lexicon; }
