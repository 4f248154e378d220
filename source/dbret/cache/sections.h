// Sections that the cache keeps, so that the same query on the same database is not run again.
#pragma once

#include <string>

#include "base/md5.h"
#include "compile/root_context.h"
#include "history/stored.h"
#include "store/file.h"

namespace kvo {

// The section of the expression with that signature, or without one of the whole request.
std::shared_ptr<MemFile> CacheSectionFind(const SearchContext& context, const Digest* signature);

// Neither of these raises an error.
// Gives the section that the cache has for the root's flattened query the name `path`.
bool CacheSectionShare(const RootQueryContext& root, const std::string& path);
// Remembers a finished plain list, for the same query and for queries that contain it.
bool CacheSectionStore(const RootQueryContext& root, const HistDatabaseRecord& record,
                       const File& file);

}  // namespace kvo
