// How the engine fails: it answers false or null and leaves the reason in the kit's last error.
// Running out of memory is the one failure that unwinds, up to the nearest `Guarded`.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "kvokernel.h"

namespace kvo {

enum class ErrorCode : int32_t {
  kNone = 0,
  kOutOfMemory = Y_ERROR_MEMORY,
  kQueryMemoryLimit = 17010,
  kStillRunning = Y_ERROR_TIMEOUT,
  kBadArgument = Y_ERROR_ARGUMENT,
  kBadFileSize = Y_ERROR_FILE_READ,
  kSeekFailed = Y_ERROR_FILE_SEEK,
  kFileTooLarge = Y_ERROR_FILE_TOO_LARGE,
  kDirectoryTooLong = 17419,
  kBadDirectory = Y_ERROR_DIRECTORY,
  kUnexpected = 17496,

  kNoValue = YKE_NO_VALUE,
  kNoAttributes = 18019,
  kNoDatabase = YKE_NO_DATABASE,
  kNoColumn = YKE_NO_COLUMN,
  kNoPositionUnit = 18028,
  kBinaryNeedsData = 18047,
  kLexicalParseFailed = 18049,
  kInterrupted = YKE_INTERRUPTED,

  kInternal = 18500,
  kStatisticsSyntax = 18501,
  kStatisticsNestedList = 18502,
  kSyntax = 18503,
  kBadOperator = 18504,
  kBadModifier = 18505,
  kWeightTwice = 18506,
  kPositionTwice = 18507,
  kSentenceTwice = 18508,
  kSegmentTwice = 18509,
  kConflictingEntries = 18510,
  kNegatedKeyword = 18511,
  kBadEntryRelation = 18513,
  kBadFunctionCall = 18514,
  kNestedComparison = 18515,
  kOpenQuote = 18516,
  kTrailingBackslash = 18517,
  kNoSuchResult = 18518,
  kOperatorExpected = 18519,
  kOperandExpected = 18520,
  kUnbalancedParenthesis = 18521,
  kNestedTooDeep = 18522,
  kRestrictionNeedsColumn = 18523,
  kAccessDenied = 18524,
  kDatabaseUnusable = 18525,
  kRangeOnText = 18526,
  kComparisonOnText = 18527,
  kBadRecordId = 18528,
  kWrongIndexKind = 18530,
  kBadFunctionArgument = 18531,
  kNoHistory = 18532,
  kBeyondResult = 18533,
  kBadSortKey = 18534,
  kSortKeyTwice = 18535,
  kUnsortableColumn = 18536,
  kNotADictionary = 18538,
  kWrongDictionaryKind = 18539,
  kBadWordQuery = 18540,
  kBadWordFunction = 18541,
  kBadColumnOperator = 18542,
  kNoTextColumn = 18543,
  kTimeLimit = 18544,
  kNoColumnToSearch = 18545,
  kWordLimit = 18546,
  kUnlistableColumn = 18547,
  kRecordCountTwice = 18548,
  kTotalCountTwice = 18549,
  kFrequencyTwice = 18550,
  kTooManyEntries = 18551,
  kBadSortEntry = 18553,
  kBadSortVector = 18554,
  kDataOnText = 18555,
  kControlCharacter = 18556,
  kFrequencyNeedsText = 18557,
  kUnclassifiableColumn = 18558,
  kClassCharsetsDiffer = 18559,
  kClassKindsDiffer = 18560,
  kClassNumberTypesDiffer = 18561,
  kDamagedResult = 18562,
  kStatisticsUnbalanced = 18563,
  kZeroWeight = 18564,
  kMisplacedFunction = 18565,
  kSeveralExpressions = 18566,
  kBadRegex = 18567,
  kQueryTooDeep = 18568,
  kEmptyOperand = 18569,
  kOperatorInWordQuery = 18570,
  kMisplacedDelimiter = 18571,
  kExcludedPhrase = 18572,
  kBadRelevanceWord = 18573,
  kColumnTwice = 18577,
  kStatisticsOperatorExpected = 18578,
  kStatisticsOperandExpected = 18579,
  kDictionaryCharset = 18580,
  kReservedFunction = 18581,
  kMisplacedSpan = 18582,
  kColumnWithOr = 18583,
  kNoDictionary = 18584,
  kThreadStillBusy = 18897,
  kDebugCommand = 18899,
  kNoCognates = 18912,
};

// Record an error and answer false, so that a failure reads `return Fail(...)`. A mark tells apart
// the places that raise one code.
bool Fail(ErrorCode code, std::string_view prompt = {}, const char* file = __builtin_FILE(),
          int line = __builtin_LINE());
bool FailAtMark(ErrorCode code, int32_t mark, const char* file = __builtin_FILE(),
                int line = __builtin_LINE());

inline ErrorCode LastError() { return static_cast<ErrorCode>(Y_GetLastError()); }

// An error kept for later, or for another thread.
struct SavedError {
  ErrorCode code = ErrorCode::kNone;
  char prompt[Y_PROMPT_SIZE] = {};

  explicit operator bool() const { return code != ErrorCode::kNone; }
};

SavedError SaveLastError();
bool Fail(const SavedError& error);

// While it lives the last error stays as it is: for cleaning up after a failure, and for asking
// questions whose "no" is not one.
struct ErrorLock {
  ErrorLock() { Y_LockupError(); }
  ~ErrorLock() { Y_UnlockError(); }
  ErrorLock(const ErrorLock&) = delete;
  ErrorLock& operator=(const ErrorLock&) = delete;
};

// Thrown when memory from the kit or from a query's pools is refused; the reason is recorded.
struct MemoryRefused {};

template <typename T>
T* OrUnwind(T* allocation) {
  if (allocation == nullptr) throw MemoryRefused{};
  return allocation;
}

// Runs `work`, and turns running out of memory into `failure` and a last error. Whatever else
// the standard library may throw (a lock that the system refuses) fails the same way as an
// internal error, since an exception must never reach the host.
template <typename Result, typename Work>
Result Guarded(Result failure, Work&& work) noexcept {
  try {
    return work();
  } catch (const MemoryRefused&) {
  } catch (const std::bad_alloc&) {
    Fail(ErrorCode::kOutOfMemory);
  } catch (const std::length_error&) {
    Fail(ErrorCode::kOutOfMemory);
  } catch (const std::exception&) {
    Fail(ErrorCode::kUnexpected);
  }
  return failure;
}

// Runs work that the caller can do without. When it fails, in whatever way, it leaves no error,
// and answers false or null if it answers at all.
template <typename Work>
auto Quietly(Work&& work) noexcept {
  const ErrorLock lock;
  if constexpr (std::is_void_v<decltype(work())>) {
    Guarded(false, [&] { return work(), true; });
  } else {
    return Guarded(decltype(work()){}, work);
  }
}

}  // namespace kvo
