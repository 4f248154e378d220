// The utility kit: errors, memory, files, trees, sorting, id sets, threads and text.
//
// A call that fails answers 0, a null pointer or a negative number, and leaves its reason in the
// calling thread's last error. No call throws. Paths and names are UTF-8.
#ifndef JXRKIT_H_
#define JXRKIT_H_

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef _WIN32
#define Y_CALLBACK __stdcall
#define Y_EXPORT __declspec(dllexport)
#else
#define Y_CALLBACK
#define Y_EXPORT __attribute__((visibility("default")))
#endif

#ifdef JXRKIT_BUILD
#define Y_API Y_EXPORT
#else
#define Y_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- Errors ----

enum {
  Y_ERROR_MEMORY = 17001,       // an allocation failed
  Y_ERROR_THREAD = 17050,       // no thread could take the job
  Y_ERROR_TIMEOUT = 17058,      // the wait ended while jobs were still running
  Y_ERROR_CHARSET = 17101,      // the text does not exist in the target character set
  Y_ERROR_NUMBER = 17102,       // the text is no number, or the number is out of range
  Y_ERROR_MODULE = 17201,       // an optional module failed
  Y_ERROR_ARGUMENT = 17400,     // a bad argument
  Y_ERROR_FILE_CREATE = 17401,  // the prompt of a file error is the path
  Y_ERROR_FILE_OPEN = 17402,
  Y_ERROR_FILE_READ = 17404,  // also a file of the wrong size
  Y_ERROR_FILE_WRITE = 17405,
  Y_ERROR_FILE_DELETE = 17406,
  Y_ERROR_FILE_SEEK = 17409,
  Y_ERROR_FILE_TOO_LARGE = 17410,  // an offset does not fit the caller's limit
  Y_ERROR_DIRECTORY = 17420
};

enum {
  Y_PROMPT_SIZE = 256,     // bytes of a prompt with its zero; a longer one is cut at a character
  Y_ERROR_CLASS_FATAL = 1  // errors after which going on is pointless: memory has run out
};

typedef void(Y_CALLBACK* Y_ErrorHook)(int32_t code, uint32_t extra);

// `prompt` may be null. `file` and `line` name the place that raises the error.
Y_API void Y_SetLastError(int32_t code, const char* prompt, const char* file, int32_t line);
// The prompt becomes "mark N", which tells apart the places that raise one code.
Y_API void Y_SetLastMarkError(int32_t code, int32_t mark, const char* file, int32_t line);
// As Y_SetLastError, and keeps the operating system's error for Y_GetSystemError.
Y_API void Y_CaptureError(int32_t code, const char* prompt, const char* file, int32_t line);
Y_API int32_t Y_GetLastError(void);
// Copies the prompt with its zero and answers its length.
Y_API size_t Y_GetLastErrorPrompt(char* prompt, size_t capacity);
// The operating system's error behind the last error; 2 means that there is no such file.
Y_API int32_t Y_GetSystemError(void);
Y_API int Y_ExistError(int32_t error_class);
Y_API void Y_ClearError(void);
// Between these two (they nest) the thread's last error does not change.
Y_API void Y_LockupError(void);
Y_API void Y_UnlockError(void);
// The hook sees every error that is recorded, on the thread that records it.
Y_API void Y_SetErrorHook(Y_ErrorHook hook);

enum { Y_FAIL_CRITICAL_ERRORS = 1 };
// Sets the process error mode and answers the previous one. Only Windows acts on it.
Y_API uint32_t Y_SetErrorMode(uint32_t mode);

// ---- Memory ----

typedef struct tagHYMPOOL tagHYMPOOL;

Y_API void* Y_MemAlloc(size_t size, int zero);
Y_API void* Y_MemRealloc(void* block, size_t size);
// Grows `block` to whole kilobytes of at least `size` bytes unless *capacity is enough, keeping
// its content. On failure the old block and *capacity stay as they are.
Y_API void* Y_MemKiloalloc(void* block, size_t size, size_t* capacity);
Y_API void Y_MemFree(void* block);

// A pool hands out memory, aligned for any type, from blocks of `block_size` bytes (a larger
// request gets a block of its own) and frees it all at once. With a `unit` above 1 every allotment
// has that size and may be given back for reuse. The pool keeps *total, if given, at the bytes it
// holds. It takes no block before the first allotment and has no lock.
Y_API tagHYMPOOL* Y_MemPoolBuild(size_t unit, size_t block_size, size_t* total);
Y_API void* Y_MemPoolAllot(tagHYMPOOL* pool, size_t size, int zero);
Y_API void Y_MemPoolReuse(tagHYMPOOL* pool, void* allotment);
Y_API void Y_MemPoolReset(tagHYMPOOL* pool);
Y_API void Y_MemPoolClose(tagHYMPOOL* pool);

// Megabytes of memory that the process can count on.
Y_API uint32_t Y_MemDetect(void);
// Whether an allocation has failed since the mark was last cleared; `clear` clears it.
Y_API int Y_MemOverflow(int clear);
// Answers how many of the kit's blocks are in use, and prints that when JXR_MEM_TRACE is set.
Y_API size_t Y_MemTracePrint(void);

// ---- Files ----

typedef struct tagHYFILE tagHYFILE;

enum { Y_FILE_READ = 1, Y_FILE_UPDATE = 5 };
enum { Y_PATH_SIZE = 1024 };  // bytes of a path buffer

typedef struct tagHYFSTATUS {
  int32_t is_directory;
  uint64_t size;
  uint64_t stamp;  // changes whenever the file is written or replaced
} tagHYFSTATUS;

// Files are buffered; a handle belongs to one thread at a time. An open file may be deleted or
// replaced under its name. Creating empties a file that exists.
Y_API tagHYFILE* Y_CreateFile(const char* path, int32_t mode);
Y_API tagHYFILE* Y_OpenFile(const char* path, int32_t mode);
// Opens an existing file for update, positioned at its end.
Y_API tagHYFILE* Y_AppendFile(const char* path, int32_t mode);
// Flushes and frees the handle; 0 when that, or any earlier write, failed.
Y_API int Y_CloseFile(tagHYFILE* file);
// Answers the bytes read. With `exact`, fewer than `count` is Y_ERROR_FILE_READ and answers 0.
Y_API size_t Y_ReadFile(tagHYFILE* file, void* buffer, size_t count, int exact);
// Answers the bytes written. A gap left by seeking past the end reads as zeros.
Y_API size_t Y_WriteFile(tagHYFILE* file, const void* buffer, size_t count);
Y_API int Y_WriteFileLine(tagHYFILE* file, const char* text);
Y_API int Y_SeekFile(tagHYFILE* file, uint64_t offset);
Y_API int Y_SeekFileFore(tagHYFILE* file, uint64_t distance);
Y_API int Y_SeekFileBack(tagHYFILE* file, uint64_t distance);
Y_API int Y_SeekFileEnd(tagHYFILE* file);
Y_API int Y_GetFileOffset(tagHYFILE* file, uint64_t* offset);
// Fails with Y_ERROR_FILE_TOO_LARGE when the position is above `limit`.
Y_API int Y_GetFileOffsetEx(tagHYFILE* file, uint32_t* offset, uint32_t limit);
Y_API int Y_GetFileSizeEx(tagHYFILE* file, uint64_t* size);
// Sets the length, and brings a position beyond it back to it.
Y_API int Y_TruncateFile(tagHYFILE* file, uint64_t size);
// Hands buffered bytes to the operating system, so that they outlive the process.
Y_API int Y_FlushFile(tagHYFILE* file);
Y_API int Y_EndOfFile(tagHYFILE* file);
// Whether a read, write or flush of this handle has failed.
Y_API int Y_FileError(tagHYFILE* file);
// Puts the handle in error with Y_ERROR_FILE_TOO_LARGE: its user has run out of offsets.
Y_API void Y_OverflowFile(tagHYFILE* file);
Y_API const char* Y_GetFileName(tagHYFILE* file);
// With `enable`, closing the handle deletes the file.
Y_API void Y_AutoDeleteFile(tagHYFILE* file, int enable);

Y_API int Y_DeleteFile(const char* path);
// Deletes the files of `directory` whose names match `pattern`, in which '*' is any text.
Y_API int Y_DeleteFiles(const char* directory, const char* pattern);
// Hands `visit` the name of each file of `directory`, its own directories left out. A missing
// directory has none.
typedef void (*Y_FileNameVisitor)(const char* name, void* context);
Y_API int Y_ListFiles(const char* directory, Y_FileNameVisitor visit, void* context);
Y_API int Y_CopyFile(const char* from, const char* to);
// Replaces `to` in one step: a reader sees the old file or the new one.
Y_API int Y_RenameFile(const char* from, const char* to);
Y_API int Y_CreateDir(const char* path);
// Removes a directory with all that it holds. A missing one is no failure.
Y_API int Y_RemoveDir(const char* path);
// Whether a file, or a directory, exists. Neither sets an error.
Y_API int Y_IsValidFileName(const char* path);
Y_API int Y_IsValidFilePath(const char* path);
// Fails with `error_code` and the path.
Y_API int Y_GetFileStatus(const char* path, tagHYFSTATUS* status, int32_t error_code);
// Makes an empty private file of a new name in `directory` (null: the system's temporary one).
Y_API int Y_MakeTempFileName(const char* directory, char path[Y_PATH_SIZE]);
// Whether a file name is of the kind that Y_MakeTempFileName gives, and was given by another
// process. A process that died leaves such files behind.
Y_API int Y_IsOtherProcessTempName(const char* name);
// Reads at most `capacity` bytes from the start of a file; answers their number or -1.
Y_API int64_t Y_UploadFromFile(const char* path, void* buffer, size_t capacity);
// Add the directory separator at the end unless it is there, and take it off.
Y_API int Y_AppendSubdirSymbol(char path[Y_PATH_SIZE]);
Y_API void Y_DeappendSubdirSymbol(char* path);
Y_API uint32_t Y_GetFileOpenLimit(void);

// A whole file in memory, read-only, for any number of threads.
typedef struct tagHYMAP {
  const uint8_t* bytes;
  size_t size;
} tagHYMAP;
Y_API const tagHYMAP* Y_MapFile(const char* path);
Y_API void Y_UnmapFile(const tagHYMAP* map);

// An exclusive lock between processes, on a file that is created when missing. Waits for it.
typedef struct tagHYFLOCK tagHYFLOCK;
Y_API tagHYFLOCK* Y_LockFile(const char* path);
Y_API void Y_UnlockFile(tagHYFLOCK* lock);

// ---- Time ----

enum { Y_CTIME_SIZE = 32 };
// Seconds since 1970.
Y_API int64_t y_time(void);
Y_API int y_localtime(int64_t seconds, struct tm* local);
Y_API const char* y_ctime(int64_t seconds, char text[Y_CTIME_SIZE]);

// ---- Seams: how a test makes the n-th call fail, or time pass. Null restores the default. ----

typedef enum Y_FileCall {
  Y_FILE_CALL_CREATE,
  Y_FILE_CALL_OPEN,
  Y_FILE_CALL_READ,
  Y_FILE_CALL_WRITE,
  Y_FILE_CALL_TRUNCATE,
  Y_FILE_CALL_CLOSE,
  Y_FILE_CALL_RENAME,
  Y_FILE_CALL_DELETE,
  Y_FILE_CALL_DIRECTORY
} Y_FileCall;

// A hook is asked before each allocation, or each call to the operating system's file layer, and
// makes it fail by answering 0.
Y_API void Y_SetMemoryHook(int (*hook)(size_t size));
Y_API void Y_SetFileHook(int (*hook)(Y_FileCall call, const char* path));
Y_API void Y_SetClock(int64_t (*clock)(void));

// ---- Trees and sorting ----

// The links of a balanced tree, placed first in the caller's item. A null root is the empty tree.
typedef struct tagS_AVLNode {
  struct tagS_AVLNode* left;
  struct tagS_AVLNode* right;
  int32_t height;
} tagS_AVLNode;

// Negative when `key` sorts before `node`, 0 when it is the node's key.
typedef int (*Y_AVLCompare)(const void* key, const tagS_AVLNode* node, void* context);

Y_API tagS_AVLNode* Y_AVLSearchTree(tagS_AVLNode* root, const void* key, Y_AVLCompare compare,
                                    void* context);
// Links `node` in under `key` and answers it, or answers the node that has the key already.
Y_API tagS_AVLNode* Y_AVLInsertTree(tagS_AVLNode** root, const void* key, tagS_AVLNode* node,
                                    Y_AVLCompare compare, void* context);
// Unlinks and answers the node with `key`; null when there is none.
Y_API tagS_AVLNode* Y_AVLDeleteNode(tagS_AVLNode** root, const void* key, Y_AVLCompare compare,
                                    void* context);
// Hands every node to `release` and empties the tree.
Y_API void Y_AVLDeleteTree(tagS_AVLNode** root, void (*release)(tagS_AVLNode*, void* context),
                           void* context);
// Visits the nodes in ascending order until `visit` answers 0.
Y_API void Y_AVLTravelTree(tagS_AVLNode* root, int (*visit)(tagS_AVLNode*, void* context),
                           void* context);

// Compares two items of an array, given by address.
typedef int (*Y_ItemCompare)(const void* a, const void* b, void* context);

// Ascending, in n log n time at worst.
Y_API void Y_QuickSort(void* items, size_t count, size_t size, Y_ItemCompare compare,
                       void* context);
// Restores a heap whose top sorts last, after an item was `appended` or else the top replaced.
Y_API void Y_HSortRenew(void* items, size_t count, size_t size, int appended, Y_ItemCompare compare,
                        void* context);
// Turns such a heap into an ascending array.
Y_API void Y_HSortEject(void* items, size_t count, size_t size, Y_ItemCompare compare,
                        void* context);

// ---- Record-id sets ----
//
// A set is a sequence of words in which a single value is one id and the three values v, 0, w are
// the ids v to w. Every call but the first two wants it sorted.

// Reads ids separated by byte 1 and ranges joined by byte 2. Free the answer with Y_MemFree.
Y_API uint32_t* Y_MakeRangeSet(const char* text, size_t* length);
// Sorts and merges in place, keeps the ids from `low` to `high`, and answers the new length.
Y_API size_t Y_SortRangeSet(uint32_t* set, size_t length, uint32_t low, uint32_t high);
// Whether the set holds `id`, in logarithmic time.
Y_API int Y_LocateRangeNo(const uint32_t* set, size_t length, uint32_t id);

// Where a walk over a set stands. Zero it to start from either end.
typedef struct tagHYRANGEWALK {
  size_t passed;  // words left behind
  uint32_t id;    // the id last answered
} tagHYRANGEWALK;

// The id with `index` ids before it, from which `walk` then goes on upwards; 0 beyond the end.
Y_API uint32_t Y_SeekRangeNo(const uint32_t* set, size_t length, uint32_t index,
                             tagHYRANGEWALK* walk);
// The next higher id, 0 at the end.
Y_API uint32_t Y_GetNextRangeNo(const uint32_t* set, size_t length, tagHYRANGEWALK* walk);
// The highest id at or below `ceiling`, 0 when there is none. The ceilings of a walk never rise.
Y_API uint32_t Y_GetBackRangeNo(const uint32_t* set, size_t length, uint32_t ceiling,
                                tagHYRANGEWALK* walk);

enum { Y_COMPRESSED_INT32_SIZE = 5 };  // at most
// Both answer the number of bytes that the compressed value takes; 0 when `size` is too few.
Y_API size_t Y_CompressINT32(uint32_t value, uint8_t* bytes);
Y_API size_t Y_UncompressINT32(const uint8_t* bytes, size_t size, uint32_t* value);

// ---- Threads ----

// Threads that a host lends to one request at a time.
typedef struct tagHYTGROUP tagHYTGROUP;
// Answers nonzero on success, and may leave a result in *out.
typedef int(Y_CALLBACK* Y_ThreadProc)(void* job, void** out);

Y_API tagHYTGROUP* Y_CreateThreadGroup(uint32_t threads);
// Waits for running jobs.
Y_API void Y_CloseThreadGroup(tagHYTGROUP* group);
// Answers the idle threads and stores the number of all threads. A thread is busy from
// Y_AllotThreadGroup until Y_WaitThreadGroup has handed back its job.
Y_API uint32_t Y_AvailThreadGroup(tagHYTGROUP* group, uint32_t* threads);
// Starts a job on an idle thread, with a clear last error.
Y_API int Y_AllotThreadGroup(tagHYTGROUP* group, Y_ThreadProc procedure, void* job, int32_t index);
// Answers 1 with the index and result of a finished job, or with index -1 when none is
// outstanding. The error of a job that failed becomes the caller's, and its result is null. After
// `milliseconds` without either: 0 and Y_ERROR_TIMEOUT.
Y_API int Y_WaitThreadGroup(tagHYTGROUP* group, uint32_t milliseconds, void** out, int32_t* index);
// While `cancel` is set, Y_AllotThreadGroup and jobs that have not begun fail with `code`.
Y_API void Y_ErrorThreadGroup(tagHYTGROUP* group, int cancel, int32_t code);
// Whether the process has a thread group.
Y_API int Y_MultithreadEnable(void);

// A recursive mutex.
typedef struct tagCRITMUTEX tagCRITMUTEX;
Y_API tagCRITMUTEX* Y_CreateCritMutex(void);
Y_API void Y_HoldCritMutex(tagCRITMUTEX* mutex);
Y_API void Y_ReleaseCritMutex(tagCRITMUTEX* mutex);
Y_API void Y_CloseCritMutex(tagCRITMUTEX* mutex);

// ---- Text ----
//
// A `length` is in bytes; -1 means up to the terminating zero. Every call steps over whole
// characters, so a trail byte is never taken for a separator, a wildcard or a letter.

enum { Y_CHARSET_GB18030 = 1, Y_CHARSET_BIG5 = 2, Y_CHARSET_UTF8 = 3 };
enum { Y_LOCALE_PROCESS = 0, Y_LOCALE_INTERNAL = 1 };
enum { Y_CHAR_SIZE = 8 };  // room for one character and a zero

// The character set of texts that name none, and that of names and prompts. Both are UTF-8 here.
Y_API int32_t Y_LocaleCharset(int32_t which);

// Bytes of the character at `text`, of which `size` (at least 1) are readable. A byte that starts
// no well-formed character is one by itself; a UTF-8 surrogate pair is one character of six.
static inline size_t Y_CharLength(const char* text, size_t size, int32_t charset) {
  const uint8_t* c = (const uint8_t*)text;
  if (c[0] < 0x81 || c[0] == 0xFF || size < 2) return 1;
  if (charset == Y_CHARSET_GB18030 || charset == Y_CHARSET_BIG5) {
    if (c[1] >= 0x40 && c[1] != 0x7F && c[1] != 0xFF) {
      return charset == Y_CHARSET_BIG5 && c[1] == 0x80 ? 1 : 2;
    }
    const int four = charset == Y_CHARSET_GB18030 && size >= 4 && c[1] >= '0' && c[1] <= '9' &&
                     c[2] >= 0x81 && c[2] != 0xFF && c[3] >= '0' && c[3] <= '9';
    return four ? 4 : 1;
  }
  if (charset != Y_CHARSET_UTF8 || c[0] < 0xC2 || c[0] > 0xF4 || (c[1] & 0xC0) != 0x80) return 1;
  if (c[0] < 0xE0) return 2;
  if (size < 3 || (c[2] & 0xC0) != 0x80 || (c[0] == 0xE0 && c[1] < 0xA0)) return 1;
  if (c[0] < 0xF0) {
    const int pair = c[0] == 0xED && (c[1] & 0xF0) == 0xA0 && size >= 6 && c[3] == 0xED &&
                     (c[4] & 0xF0) == 0xB0 && (c[5] & 0xC0) == 0x80;
    return pair ? 6 : 3;
  }
  if (size < 4 || (c[3] & 0xC0) != 0x80) return 1;
  return (c[0] == 0xF0 && c[1] < 0x90) || (c[0] == 0xF4 && c[1] > 0x8F) ? 1 : 4;
}

// The code point of the character at `text`; U+FFFD when it is none.
Y_API uint32_t Y_CharToUnicode(const char* text, ptrdiff_t length, int32_t charset);
Y_API uint32_t Y_UTF8ToUnicode(const char* text, ptrdiff_t length);
// Rewrites six-byte surrogate pairs as four-byte characters and answers the new length.
Y_API size_t Y_DesurrogateUTF8(char* text);

enum {
  Y_CONVERT_TO_SIMPLIFIED = 0x12000,
  Y_CONVERT_TO_TRADITIONAL = 0x4000,
  Y_CONVERT_LOSSY = 1  // what cannot be converted becomes '?' instead of failing
};
// Converts into `out`, adds a zero and answers the length, or -1. Four times the length, plus
// one, is always room enough.
Y_API ptrdiff_t Y_ConvertStream(const char* text, ptrdiff_t length, int32_t from, char* out,
                                size_t capacity, int32_t to, uint32_t flags);
// Converts in place within `capacity` bytes; on failure the text is unchanged.
Y_API int Y_ChangeCharset(char* text, size_t capacity, int32_t from, int32_t to);
// Converts for display: lossy, and cut at a character to fit. Answers the length.
Y_API size_t Y_TranslateText(const char* text, int32_t from, char* out, size_t capacity,
                             int32_t to);

// What the character at `text` is. A letter is of any script, but no ideograph; a digit is an
// ASCII or a full-width one.
Y_API int Y_IsIdeograph(const char* text, ptrdiff_t length, int32_t charset);
Y_API int Y_IsAlphabet(const char* text, ptrdiff_t length, int32_t charset);
Y_API int Y_IsDigital(const char* text, ptrdiff_t length, int32_t charset);
Y_API int Y_IsBlank(const char* text, ptrdiff_t length, int32_t charset);
// 0 for no punctuation; else the ASCII mark that it is or stands for, or -1 when there is none.
Y_API int Y_IsPunct(const char* text, ptrdiff_t length, int32_t charset);

// Whether the text is a name: letters, ideographs, digits and '_'.
Y_API int Y_IsNormalStr(const char* text, ptrdiff_t length, int32_t charset);
// Whether all of the text is one number as Y_GetGeneralValue reads them.
Y_API int Y_IsNumberStr(const char* text, ptrdiff_t length, int32_t charset);
// The number of characters.
Y_API size_t Y_NumerateStr(const char* text, ptrdiff_t length, int32_t charset);
// In place; a letter whose other case has another length in bytes stays as it is.
Y_API void Y_ToLowerStr(char* text, ptrdiff_t length, int32_t charset);
Y_API void Y_ToUpperStr(char* text, ptrdiff_t length, int32_t charset);

// The ASCII character whose full-width form is at `text`, or 0.
Y_API char Y_ChineseToAscii(const char* text, ptrdiff_t length, int32_t charset);
// Write the full-width form and answer its length, 0 when there is none or it does not fit.
Y_API size_t Y_AsciiToChinese(char ascii, char out[Y_CHAR_SIZE], int32_t charset);
Y_API size_t Y_AsciiToChineseStr(const char* text, char* out, size_t capacity, int32_t charset);

// Bytes compare as unsigned; the forms ending in I ignore the case of ASCII letters.
Y_API int YSTRCMP(const char* a, const char* b);
Y_API int YSTRCMPI(const char* a, const char* b);
Y_API int YSTRNCMP(const char* a, const char* b, size_t length);
Y_API int YSTRNCMPI(const char* a, const char* b, size_t length);
// Compares without regard to the case of any letter.
Y_API int Y_CompareCaseStr(const char* a, const char* b, int32_t charset);
// Whether `text` matches `pattern`, in which '%' is any run of characters and '?' is one. With
// `escapes` a backslash makes the next character literal. Never takes exponential time.
Y_API int Y_CompareWildcardStr(const char* text, const char* pattern, int escapes, int32_t charset);

// Cuts `text` in place into its non-empty pieces, trimmed of blanks, each followed by a zero, and
// answers their number. Y_UnSegmentMultiStr joins them again.
Y_API size_t Y_SegmentMultiStr(char* text, const char* separators, int32_t charset);
Y_API void Y_UnSegmentMultiStr(char* text, size_t count, char separator);
// The offset of the first such character, or -1.
Y_API ptrdiff_t Y_GetFirstCharOffset(const char* text, ptrdiff_t length, char wanted,
                                     int32_t charset);
Y_API ptrdiff_t Y_GetFirstAnyCharOffset(const char* text, ptrdiff_t length, const char* wanted,
                                        int32_t charset);
// The offset of the first character that is not white space, or -1.
Y_API ptrdiff_t Y_GetValidStrOffset(const char* text, ptrdiff_t length);

// Reads leading ASCII digits into *value and answers their number; 0 when there are none or the
// value is not from `low` to `high`. Sets no error.
Y_API size_t Y_GetDigitalValue(const char* text, ptrdiff_t length, uint32_t low, uint32_t high,
                               uint32_t* value);
// Reads a leading unsigned number in ASCII digits, full-width digits or Chinese numerals, with an
// optional fraction, into its whole part and its value. Answers the bytes used. Sets no error.
Y_API size_t Y_GetGeneralValue(const char* text, ptrdiff_t length, int32_t charset, uint64_t* whole,
                               double* value);

// ---- Optional modules ----
//
// A module NAME is a shared library (libNAME.so, NAME.dll) in the folder that the environment
// variable JXR_MODULE_DIR names, else beside the program. Its absence is no error.

typedef void (*Y_ModuleFunc)(void);
Y_API Y_ModuleFunc Y_OEMImportFunc(const char* module, const char* function);
// The module DOCFILTER turns documents into text with its FilterExist and FilterDoc, which have
// these two signatures.
Y_API int Y_OEMFilterExist(const char* format);
Y_API int Y_OEMFilterDoc(const char* format, const void* document, size_t size, int32_t charset,
                         const char* text_path);

#ifdef __cplusplus
}
#endif

#endif  // JXRKIT_H_
