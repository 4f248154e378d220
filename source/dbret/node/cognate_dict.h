// Where related words come from: a dictionary database, or the language module LEXIMOD.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/guards.h"
#include "base/watch.h"
#include "syntax/query_node.h"

namespace kvo {

// Stands beside the YKS_KIND_ kinds of dictionary databases.
inline constexpr uint32_t kLanguageModuleKind = 0xFFFFFFFF;

// The module's "OpenDict", "CognateWords" and "CloseDict". OpenDict gives the module's dictionary
// for a charset, or null with its error. CognateWords answers the cognates of a word as one text
// parted by ';' or ',', or null: with the error 18912 the word has none, any other error stands.
// tests/modules/LEXIMOD.cpp is a small such module.
struct LanguageModule {
  void* (*open_dict)(int32_t charset, int32_t* error) = nullptr;
  const char* (*cognate_words)(void* dictionary, const char* word, uint32_t reserved, uint8_t flags,
                               int32_t* error) = nullptr;
  std::unique_ptr<void, void (*)(void*)> dictionary{nullptr, nullptr};  // null without the module
};

struct CognateDict {
  uint32_t kind = 0;  // these two as they were asked for
  std::string name;
  Charset charset = kNoCharset;  // of its words

  tagYKS_DatabaseDict database{};
  DataHandle data;
  IndexHandle index;  // of the relation that was asked for last
  std::string_view column_name;
  uint32_t column = 0;

  LanguageModule module;
};

struct CognateWord {
  std::string text;
  uint16_t level = 0;
};

struct CognateQuestion {
  FunctionCode relation = FunctionCode::kNone;  // a dictionary function; none for the module
  std::string_view word;                        // normalised, and so a pattern
  // For ALLBT and ALLNT: answer the hierarchy depth first, from the word itself at level 0, and
  // list a word each time that it is met.
  bool wants_levels = false;
  uint8_t module_flags = 0;
};

// The kind of dictionary that knows a relation.
uint32_t DictionaryKindOf(FunctionCode relation);

// `name` is "name" or "owner.name"; without one the server's dictionary of that kind is opened. It
// must be in `charset`, unless that is none.
std::shared_ptr<CognateDict> CognateDictOpen(std::string_view name, uint32_t kind, Charset charset);

std::optional<std::vector<CognateWord>> CognateDictGetWords(CognateDict& dict,
                                                            const CognateQuestion& question,
                                                            Watch& watch);

}  // namespace kvo
