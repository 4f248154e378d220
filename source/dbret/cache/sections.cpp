/*
 * Keeps finished result sections in the cache and gives them out again under a file name. The key
 * comes from the search context and the signature of one expression, or no signature for the whole
 * request, so a lookup must pass the same pair as the store did. Sharing and storing do nothing
 * for a root without signatures.
 */
#include "cache/sections.h"

#include "cache/digest.h"
#include "cache/entry.h"
#include "compile/signature.h"
#include "store/retcachefs.h"

namespace kvo {
namespace {

bool StoreUnder(const SearchContext& context, const Digest* signature,
                const std::shared_ptr<MemFile>& file) {
  const std::optional<Digest> key = QuerySignatureAddTree(context, signature);
  return key && CacheResultStore(context.database, *key, file);
}

// A section may hold the best records only. And an expression without records may be one that an
// operator would have gone on without.
bool MayServeAsOperand(const HistDatabaseRecord& record) {
  // With 50 hits of which 20 are kept, the section is refused as an operand.
  return record.hit_count != 0 && record.triple_count == record.hit_count;
}

}  // namespace

std::shared_ptr<MemFile> CacheSectionFind(const SearchContext& context, const Digest* signature) {
  const std::optional<Digest> key = QuerySignatureAddTree(context, signature);
  return key ? CacheResultFind(context.database, *key) : nullptr;
}

bool CacheSectionShare(const RootQueryContext& root, const std::string& path) {
  return root.signatures && Quietly([&] {
           std::shared_ptr<MemFile> file = CacheSectionFind(root.search, nullptr);
           return file && MemFileRegister(path, std::move(file));
         });
}

bool CacheSectionStore(const RootQueryContext& root, const HistDatabaseRecord& record,
                       const File& file) {
  return root.signatures && Quietly([&] {
           // The lock is empty when no memory file stands behind `file`; then nothing is stored.
           const std::shared_ptr<MemFile> section = OpsOf(file).memory_file(file.get()).lock();
           if (!section || !StoreUnder(root.search, nullptr, section)) return false;
           const std::optional<Digest>& top = root.signatures->top;
           // The result of this second store is ignored, because the section is already kept for
           // the whole request.
           if (top && MayServeAsOperand(record)) StoreUnder(root.search, &*top, section);
           return true;
         });
}

}  // namespace kvo
