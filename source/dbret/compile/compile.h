// From a parsed tree to one that can be evaluated on a database.
#pragma once

#include <string_view>

#include "compile/root_context.h"

namespace kvo {

enum class CompileStage {
  kFlattened,  // set up, flattened and, while the cache runs, signed
  kPrepared,   // every node has its type and stands before its first record
};

// Brings `root.tree` to a stage; what is done is not done again.
bool QueryCompile(RootQueryContext& root, CompileStage stage);

// Makes `root.tree` one prepared term on an index word of a column, which the user must be able to
// read.
bool QueryCompileWord(RootQueryContext& root, uint32_t column, std::string_view word,
                      uint32_t weight);

// Whether the parsed query asks for every record: nothing but wildcards, alone or after "column =".
bool QueryIsAllWildcard(const QueryNode& top);

}  // namespace kvo
