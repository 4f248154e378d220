/*
 * Answers which file functions to use: a constant table that points straight at the kit's disk
 * functions, and an atomic pointer to the table in force for result files, which starts at the
 * disk one.
 */
#include "store/file_ops.h"

#include <atomic>

namespace kvo {
namespace {

constexpr CacheFileOps kDiskFileOps = {
    .overflow = Y_OverflowFile,
    .error = Y_FileError,
    .delete_file = Y_DeleteFile,
    .write = Y_WriteFile,
    .append = Y_AppendFile,
    .offset_within = Y_GetFileOffsetEx,
    .remove_dir = Y_RemoveDir,
    .offset = Y_GetFileOffset,
    .at_end = Y_EndOfFile,
    .close = Y_CloseFile,
    .memory_file = [](tagHYFILE*) { return MemFileRef{}; },
    .create = Y_CreateFile,
    .open = Y_OpenFile,
    .flush = Y_FlushFile,
    .seek = Y_SeekFile,
    .seek_back = Y_SeekFileBack,
    .delete_files = Y_DeleteFiles,
    .list_files = Y_ListFiles,
    .truncate = Y_TruncateFile,
    .seek_fore = Y_SeekFileFore,
    .seek_end = Y_SeekFileEnd,
    .name = Y_GetFileName,
    .read = Y_ReadFile,
};

constinit std::atomic<const CacheFileOps*> result_file_ops = &kDiskFileOps;

}  // namespace

const CacheFileOps& DiskFileOps() { return kDiskFileOps; }

const CacheFileOps& ResultFileOps() { return *result_file_ops; }

// Keeps just the address, so `ops` must outlive its use here. A File opened earlier still closes
// through the table in its deleter.
void ResultFileOpsSet(const CacheFileOps& ops) { result_file_ops = &ops; }

}  // namespace kvo
