// The database kernel: the catalog, records, inverted indexes and lexical analysis.
//
// Failures are reported as in the kit. Any thread may call anything; a handle belongs to one thread
// at a time and keeps seeing its database as it was when the handle was opened. Names are UTF-8 and
// compared without regard to ASCII case; words and values are in their database's character set.
#ifndef KVOKERNEL_H_
#define KVOKERNEL_H_

#include "jxrkit.h"

#ifdef KVOKERNEL_BUILD
#define YKF_KERNEL_API Y_EXPORT
#else
#define YKF_KERNEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  YKE_NO_VALUE = 18005,       // no such record, or the record has no value in the column
  YKE_RECORD_LOCKED = 18010,  // the record states: it exists but cannot be read now
  YKE_RECORD_WITHHELD = 18011,
  YKE_RECORD_PENDING = 18012,
  YKE_NO_LIMIT = 18018,        // the index has no such attribute
  YKE_DAMAGED = 18020,         // a database or catalog file is cut or damaged
  YKE_NO_HOME = 18021,         // no home is open, or the folder holds no catalog
  YKE_BAD_DEFINITION = 18022,  // a load was given something that cannot be built
  YKE_NO_USER = 18024,
  YKE_NO_DATABASE = 18025,
  YKE_NO_VIEW = 18026,
  YKE_NO_COLUMN = 18027,
  YKE_NO_INDEX = 18029,  // the column has no index
  YKE_BAD_NUMBER = 18030,
  YKE_BAD_DATE = 18031,
  YKE_NO_FORMAT = 18032,
  YKE_BAD_REGEX = 18040,
  YKE_INTERRUPTED = 18060,       // the host asked to stop
  YKE_FILTER_TRUNCATED = 18082,  // a document ended inside markup; its text so far was written
  YKE_FILTER_EMPTY = 18083       // a document held no text
};

enum {
  YKS_NAME_SIZE = 32,   // bytes of a name with its zero
  YKS_WORD_SIZE = 260,  // bytes of an index word with its marks and its zero
  YKS_VIEW_MEMBERS = 512,
  YKS_FILTER_SIZE = 1024,
  YKS_TYPE_SIZE = 16,
  YKS_MARKER_SIZE = 9,
  YKS_MAX_COLUMN_ID = 1023  // column ids run from 1, without gaps
};

// ---- Server ----

typedef struct tagYKS_ConfigInfo {
  uint32_t memory_megabytes;
  uint32_t time_limit;            // seconds; 0: none
  uint32_t result_limit;          // most hits that are sorted; 0: no limit
  int32_t extended_result_limit;  // for requests that ask for it; negative: no limit
  uint32_t thread_divisor;        // how many requests share the open files; 0: two
  uint32_t catalog_stamp;         // changes with every change of users, rights or definitions
  char directory[Y_PATH_SIZE];    // the home
} tagYKS_ConfigInfo;

// Makes `directory` the home of this process. Changes that other processes make to it are picked
// up by the next YKF_GetConfigInfo or lookup of a database, view or user.
YKF_KERNEL_API int YKF_OpenHome(const char* directory);
YKF_KERNEL_API void YKF_CloseHome(void);
YKF_KERNEL_API int YKF_GetConfigInfo(tagYKS_ConfigInfo* config);
YKF_KERNEL_API int YKF_GetConfigMemsize(uint32_t* megabytes);
// The host's hook is asked on the thread that runs a request; nonzero stops that request.
YKF_KERNEL_API void YKF_SetInterruptHook(int (*hook)(void));
// Nonzero, with YKE_INTERRUPTED, when the calling thread's request must stop.
YKF_KERNEL_API int YKF_CheckInterrupt(void);

// ---- Dictionaries ----

// 56 bytes in every build: histories store it as it is.
typedef struct tagYKS_UserDict {
  uint32_t id;
  uint32_t group;  // 0: none
  uint32_t is_administrator;
  uint32_t shares_group;  // may read what the members of the group own
  uint32_t reserved;
  uint16_t history;          // results kept
  uint16_t virtual_history;  // results that can be run again after they were evicted
  char name[YKS_NAME_SIZE];
} tagYKS_UserDict;

// How a database cuts text into words. 64 bytes in every build: results store it as it is.
typedef struct tagYKS_WordParseEnv {
  int32_t charset;
  uint32_t version;       // from 4 on, a word of letters or digits takes one position
  uint32_t dictionary;    // nonzero: runs of ideographs in free text are grouped into words
  uint32_t trace_format;  // the four words that YKF_LexicalPointTrace wants back
  uint32_t trace_flag_a;
  uint32_t trace_flag_b;
  int32_t trace_sign;
  uint32_t case_sensitive;
  uint32_t reserved[7];
  uint32_t build_stamp;  // differs between two loads of one database; deletions leave it alone
} tagYKS_WordParseEnv;

enum {
  YKS_KIND_RECORDS = 1,
  YKS_KIND_LEXICONS = 2 | 4 | 8 | 16 | 32 | 512,  // each bit is one kind of word list
  YKS_KIND_THESAURUS = 64,
  YKS_KIND_SYNONYMS = 128,
  YKS_KIND_ANTONYMS = 256,
  YKS_KIND_SUGGESTIONS = 512
};

// The update word of a database whose changes show in its maintenance date alone.
#define YKS_UPDATE_BY_DATE 0xFFFFFFFFu

typedef struct tagYKS_DatabaseDict {
  uint32_t id;  // stays when the database is loaded again
  uint32_t owner;
  int32_t charset;
  uint32_t kind;
  uint32_t column_count;
  uint32_t default_column;  // 0: none
  uint32_t record_count;    // without deleted records
  uint32_t update_word;     // changes with every load or deletion
  uint32_t is_public;
  uint32_t is_unusable;
  tagYKS_WordParseEnv parse;
  char name[YKS_NAME_SIZE];
  char owner_name[YKS_NAME_SIZE];  // the second name, which may qualify the first
} tagYKS_DatabaseDict;

typedef struct tagYKS_ViewDict {
  uint32_t id;
  uint32_t owner;
  uint32_t column_count;
  uint32_t default_column;  // a view column's id; 0: none
  uint32_t is_public;
  uint32_t members[YKS_VIEW_MEMBERS];  // database ids, ended by 0 unless full
  char filter[YKS_FILTER_SIZE];        // a query that restricts the members' records, or empty
  char name[YKS_NAME_SIZE];
  char owner_name[YKS_NAME_SIZE];
} tagYKS_ViewDict;

enum {
  YKS_NUMBER_FLOAT = 6,  // 0 to 6: a float with so many decimals
  YKS_NUMBER_INT32 = 9,
  YKS_NUMBER_LARGE = 18,
  YKS_NUMBER_BCD32 = 32,
  YKS_NUMBER_DOUBLE_FIRST = 100,  // a double with 0 to 14 decimals
  YKS_NUMBER_DOUBLE_LAST = 114
};

enum { YKS_GROUP_NONE = 0, YKS_GROUP_EACH = 1, YKS_GROUP_TOGETHER = 2 };

typedef struct tagYKS_ColumnDict {
  uint32_t id;  // 0: a view column that the member database lacks
  // The first two letters tell the kind, in either case: "PHRASE" is text with positions, "CHAR" a
  // string, "NUMBER", "BIT" binary, "DATE" (second letter A), "DOCUMENT" (second letter O).
  char type[YKS_TYPE_SIZE];
  uint8_t number_type;
  uint8_t group;         // a group stands for the columns that YKF_GetColumnAttrib lists
  uint8_t unit_kind;     // the position unit kind of its index; 0: no positions
  uint8_t marked_forms;  // 1 to 4: how words that end in byte 1 or 2 are searched; 0: it has none
  uint8_t marks_keys;    // a whole string value is also indexed between two bytes 1
  uint8_t keeps_ideographs_apart;  // a wildcard beside an ideograph never joins it into a pattern
  uint8_t ideograph_variants;      // single ideographs have marked forms too
  uint8_t is_public;               // readable without a right
  uint8_t is_hidden;               // left out of "*"
  uint8_t is_indexed;
  uint8_t is_stored;        // its value is kept in full
  uint32_t weight;          // nonzero: its words count towards relevance
  uint32_t view_column_id;  // when it was reached through a view
  char name[YKS_NAME_SIZE];
  char view_column_name[YKS_NAME_SIZE];
} tagYKS_ColumnDict;

enum { YKS_FORMAT_TEXT = 0, YKS_FORMAT_HTML = 1, YKS_FORMAT_XML = 2 };

typedef struct tagYKS_FormatDict {
  uint16_t id;
  char name[YKS_NAME_SIZE];
} tagYKS_FormatDict;

// Lookups go by `id` unless it is 0, else by name. `owner_name` may be null or empty.
YKF_KERNEL_API int YKF_GetUserDict(uint32_t id, const char* name, tagYKS_UserDict* user);
YKF_KERNEL_API int YKF_GetDatabaseDict(uint32_t id, const char* name, const char* owner_name,
                                       tagYKS_DatabaseDict* database);
YKF_KERNEL_API int YKF_GetViewDict(uint32_t id, const char* name, const char* owner_name,
                                   tagYKS_ViewDict* view);
// The server's dictionary of a kind, in `charset` unless that is 0: the configured one, else the
// first that there is.
YKF_KERNEL_API int YKF_GetConfigDictionary(uint32_t kind, int32_t charset,
                                           tagYKS_DatabaseDict* database);
// The name "$DUMMY" is a group of all the text columns, whose id is above the column count.
YKF_KERNEL_API int YKF_GetColumnDict(uint32_t database, uint32_t id, const char* name,
                                     tagYKS_ColumnDict* column);
// A view's own column.
YKF_KERNEL_API int YKF_GetViewColumnDict(uint32_t view, uint32_t id, const char* name,
                                         tagYKS_ColumnDict* column);
// The column of a member database that stands behind a view's column.
YKF_KERNEL_API int YKF_GetOnticColumnDict(uint32_t view, uint32_t id, const char* name,
                                          uint32_t database, tagYKS_ColumnDict* column);
// These three step from *column (zeroed: before the first) to the next one and answer 1, or 0 at
// the end, or -1.
YKF_KERNEL_API int YKF_GetColumnNext(uint32_t database, tagYKS_ColumnDict* column);
YKF_KERNEL_API int YKF_GetViewColumnNext(uint32_t view, tagYKS_ColumnDict* column);
YKF_KERNEL_API int YKF_GetOnticColumnNext(uint32_t view, uint32_t database,
                                          tagYKS_ColumnDict* column);
// A group's column list, such as "title/3;body;+". Free it with Y_MemFree.
YKF_KERNEL_API char* YKF_GetColumnAttrib(uint32_t database, uint32_t column);
YKF_KERNEL_API int YKF_GetFormatDict(uint16_t id, tagYKS_FormatDict* format);
YKF_KERNEL_API int YKF_GetDBMaintDate(uint32_t database, uint32_t* date);
// Whether the user may read a column (0: every column) of the view, or of the database when `view`
// is 0. A view's column goes by the view's own id for it. Owners, administrators and the users of
// public sources may. Sets no error.
YKF_KERNEL_API int YKF_CheckAccessToken(uint32_t user, uint32_t group, uint32_t view,
                                        uint32_t database, uint32_t column);

// ---- Numbers, dates and typed keys ----
//
// A record holds a number or a date as its key. Float and Double are IEEE values; Int32 and Large
// are the value plus the largest positive one; BCD32 is a decimal of 16 bytes; Date is 7 bytes that
// order as bytes, with the top bit of the first free. All bytes 0xFF means no value; for a String,
// the text "\xFF" does. Keys need no alignment.

enum {
  YKS_KEY_FLOAT = 0,
  YKS_KEY_DOUBLE = 1,
  YKS_KEY_INT32 = 2,
  YKS_KEY_LARGE = 3,
  YKS_KEY_BCD32 = 4,
  YKS_KEY_DATE = 254,
  YKS_KEY_STRING = 255
};
enum { YKS_BCD32_SIZE = 16, YKS_DATE_SIZE = 7, YKS_VALUE_TEXT_SIZE = 400 };

typedef int (*YKF_KeyCompare)(const void* a, const void* b);

// For each type: the ascending and the descending order, in both of which "no value" comes last,
// and its printer, which answers the key for "no value" when `key` is null and else prints into
// `text` and answers that.
#define YKF_DECLARE_KEY_TYPE(Type)                                          \
  YKF_KERNEL_API int Type##KeyCompare(const void* a, const void* b);        \
  YKF_KERNEL_API int Type##KeyCompareDescent(const void* a, const void* b); \
  YKF_KERNEL_API const void* Type##KeyDume(const void* key, char text[YKS_VALUE_TEXT_SIZE])
YKF_DECLARE_KEY_TYPE(Float);
YKF_DECLARE_KEY_TYPE(Double);
YKF_DECLARE_KEY_TYPE(Int32);
YKF_DECLARE_KEY_TYPE(Large);
YKF_DECLARE_KEY_TYPE(BCD32);
YKF_DECLARE_KEY_TYPE(Date);
YKF_DECLARE_KEY_TYPE(String);
#undef YKF_DECLARE_KEY_TYPE

// Parts that a text leaves out are 0.
typedef struct tagYKS_Date {
  uint16_t year;
  uint8_t month, day, hour, minute, second;
} tagYKS_Date;

// Reads "2020.01.31 13:45:00" or a leading part of it, and "$DATE" or "$TIME" with an optional
// offset in brackets. Answers the number of parts given, 1 to 6.
YKF_KERNEL_API int YKF_ParseDate(const char* text, int32_t charset, tagYKS_Date* date);
// Leaves out a time of midnight. Answers the length.
YKF_KERNEL_API size_t YKF_PrintDate(char text[YKS_VALUE_TEXT_SIZE], const tagYKS_Date* date);
YKF_KERNEL_API void YKF_ComposeDate(uint8_t key[YKS_DATE_SIZE], const tagYKS_Date* date);
YKF_KERNEL_API void YKF_DecomposeDate(tagYKS_Date* date, const uint8_t key[YKS_DATE_SIZE]);
// Whether the text is a number that a column can be compared with.
YKF_KERNEL_API int YKF_ValidateNumber(const char* text, int32_t charset);
// Writes the key of a number and answers its size.
YKF_KERNEL_API size_t YKF_InputNumber(void* key, const char* text, uint8_t key_type,
                                      int32_t charset);
// Writes the shortest text without an exponent that reads back as the key; answers the length.
YKF_KERNEL_API size_t YKF_PrintNumber(char text[YKS_VALUE_TEXT_SIZE], const void* key,
                                      uint8_t key_type);

// ---- Records ----

typedef struct tagYKS_DATADesc tagYKS_DATADesc;

// How values are handed out.
typedef struct tagYKS_DATACtrl {
  uint32_t user;
  uint32_t group;
  char line_marker[YKS_MARKER_SIZE];   // stands for a line feed of a string value; empty: itself
  char value_marker[YKS_MARKER_SIZE];  // joins the several values of a string column
  // A text may be cut, but not within its first so many bytes plus 16; 0: never. Negative: as the
  // positive value, but documents stay whole, since they are yet to be filtered.
  int32_t length_limit;
  uint32_t as_text;  // numbers and dates are printed, and the markers apply
} tagYKS_DATACtrl;

// Without `as_text` a number or a date is its key, the several values of a string column are joined
// by carriage returns, and each word in a dictionary's relation column ends with a zero.
typedef struct tagYKS_DATAColumn {
  uint32_t id;
  char type[YKS_TYPE_SIZE];
  uint32_t is_present;   // the record has a value, and `value` holds it
  uint16_t format;       // a document's format; YKS_FORMAT_TEXT is the database's own
  uint32_t is_external;  // the value only names a place outside the database
  uint32_t is_document;  // the value is a file kept beside the record, until it is uploaded
  uint32_t full_length;  // before any cut
  uint32_t length;       // without the zero that follows the value
  char* value;           // never null; the caller may change these `length` + 1 bytes
} tagYKS_DATAColumn;

// Owned by the data handle and valid until its next record.
typedef struct tagYKS_DATARecord {
  uint32_t id;
  uint32_t column_count;
  tagYKS_DATAColumn* columns;  // one for each column selected, in that order
  uint32_t version;            // the load that wrote the record
  uint32_t size;               // bytes of all its values
  char date[12];               // the day of that load
} tagYKS_DATARecord;

// A value as it is stored, read-only and valid while the handle is open.
typedef struct tagYKS_DATAValue {
  const char* bytes;  // null: no value, or no readable record. Equal addresses mean equal values
  uint32_t length;
} tagYKS_DATAValue;

// What a column's score is divided by, so that long texts are not favoured.
typedef struct tagYKS_DATAWeight {
  uint32_t column;  // 0 ends a list, with the weight of the record's texts together
  float weight;
} tagYKS_DATAWeight;

enum {
  YKS_FILTER_LESS_EQUAL = -2,
  YKS_FILTER_LESS = -1,
  YKS_FILTER_EQUAL = 0,
  YKS_FILTER_GREATER = 1,
  YKS_FILTER_GREATER_EQUAL = 2,
  YKS_FILTER_NOT_EQUAL = 3
};

// A test of records by their stored value, without an index.
typedef struct tagYKS_DATAFlt {
  int(Y_CALLBACK* interrupt)(void* argument);  // polled during a scan; nonzero ends it
  void* argument;
  uint32_t column;
  const char* value;    // empty: no value. Items are separated by byte 1, bounds joined by byte 2
  uint32_t by_value;    // compare as numbers or dates, not as the texts they print as
  uint32_t as_pattern;  // '%' and '?' are wildcards, and case is ignored
  int32_t relation;
} tagYKS_DATAFlt;

enum { YKS_AGE_LIMITS = 5 };

// Record ids stand in for age: a record's distance is `record` less its id.
typedef struct tagYKS_DATAFocus {
  uint32_t record;                     // the highest id
  uint32_t base_class;                 // how many of the age limits the newest record is beyond
  uint32_t distances[YKS_AGE_LIMITS];  // beyond each, a record is one class older
} tagYKS_DATAFocus;

YKF_KERNEL_API tagYKS_DATADesc* YKF_OpenDBData(uint32_t database);
YKF_KERNEL_API void YKF_CloseDBData(tagYKS_DATADesc* data);
YKF_KERNEL_API const tagYKS_DatabaseDict* YKF_GetDBDataDict(const tagYKS_DATADesc* data);
YKF_KERNEL_API uint32_t YKF_GetDBDataMaxID(const tagYKS_DATADesc* data);
YKF_KERNEL_API uint32_t YKF_GetDBDataCount(const tagYKS_DATADesc* data);
YKF_KERNEL_API int YKF_HasDBDataDeleted(const tagYKS_DATADesc* data);
// Selects the columns of the records to come. A null `control` is one of zeros.
YKF_KERNEL_API int YKF_SetDBDataParams(tagYKS_DATADesc* data, const tagYKS_DATACtrl* control,
                                       const uint32_t* columns, size_t count);
YKF_KERNEL_API tagYKS_DATARecord* YKF_GetDBDataRecord(tagYKS_DATADesc* data, uint32_t record);
// The same record, made from stored values that the caller kept: one for each selected column.
YKF_KERNEL_API tagYKS_DATARecord* YKF_NewDBDataRecord(tagYKS_DATADesc* data, uint32_t record,
                                                      const tagYKS_DATAValue* values);
// Reads one column of many records, touching nothing else of them.
YKF_KERNEL_API int YKF_GetDBDataColumn(tagYKS_DATADesc* data, uint32_t column,
                                       const uint32_t* records, size_t count,
                                       tagYKS_DATAValue* values);
// These three work on a column of the handle's current record. Upload brings in the whole value,
// also of a document kept beside the record; Refile does so for a document in a foreign format;
// Refer replaces the value by a copy of `text` in the database's own format.
YKF_KERNEL_API int YKF_UploadDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column);
YKF_KERNEL_API int YKF_RefileDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column);
YKF_KERNEL_API int YKF_ReferDBDataRecord(tagYKS_DATADesc* data, tagYKS_DATAColumn* column,
                                         const char* text, size_t length);
// One pair for each indexed text or document column; valid until the next call.
YKF_KERNEL_API const tagYKS_DATAWeight* YKF_GetDBDataWeight(tagYKS_DATADesc* data, uint32_t record);
// The handle copies the filter and its value.
YKF_KERNEL_API int YKF_SetDBDataFilter(tagYKS_DATADesc* data, const tagYKS_DATAFlt* filter);
// The lowest live record above `after` and not above `last` that passes the filter, or 0. *ok is
// cleared when the scan failed or was interrupted.
YKF_KERNEL_API uint32_t YKF_GetDBDataNextID(tagYKS_DATADesc* data, uint32_t after, uint32_t last,
                                            int* ok);
// Writes the live ids above `after` as a sorted set of the kit, as far as `capacity` words (at
// least 3) hold them. Answers the words written, 0 at the end, and stores the number of ids.
YKF_KERNEL_API size_t YKF_CompressDBDataIDs(tagYKS_DATADesc* data, uint32_t after, uint32_t* set,
                                            size_t capacity, uint32_t* ids);
// Turns age limits in days, measured on a date column, into distances between record ids.
YKF_KERNEL_API int YKF_FocusDBDataTime(tagYKS_DATADesc* data, const uint32_t days[YKS_AGE_LIMITS],
                                       uint32_t column, tagYKS_DATAFocus* focus);
// Deletes records for good. Their postings stay in the indexes.
YKF_KERNEL_API int YKF_DeleteDBRecords(uint32_t database, const uint32_t* records, size_t count);

// ---- Indexes ----

// How an index keeps the attributes that a query's column entries test.
enum { YKS_LIMIT_NONE = 0, YKS_LIMIT_BITS = 1, YKS_LIMIT_VALUE = 2, YKS_LIMIT_OBJECTS = 3 };

// The visible head of an open index. It has one word walk at a time.
typedef struct tagYKS_INDEXDesc {
  uint32_t record_count;  // of the database, deleted records included
  uint8_t unit_kind;      // 0: no positions
  uint8_t limit_kind;
  uint8_t is_numeric;        // its words are numbers or dates, ordered by value
  uint8_t masks_limit_keys;  // the low byte of a limit object's key is not part of it
  const float* weights;      // the record weight for each weight byte; null: it has no such bytes
  // The caller sets these.
  uint32_t word_limit;  // nonzero: a walk ends after so many words
  uint32_t is_cut;      // the query cannot match any more, so walks may end at once
  uint32_t user;        // whose name the word "$USER" stands for
} tagYKS_INDEXDesc;

typedef struct tagYKS_INDEXInfo {
  uint64_t total_count;   // occurrences
  uint32_t word_number;   // the kernel's name for the word
  uint32_t record_count;  // 0 for the empty word
  uint32_t highest_record;
  uint32_t lowest_record;
  uint8_t length;  // positions that the word takes
} tagYKS_INDEXInfo;

// The words from `low` to `high`, or those outside. A null bound is open. A date with parts left
// out stands for its whole period.
typedef struct tagYKS_INDEXFindEx {
  const char* low;
  int32_t includes_low;  // the bound itself is among the words found, inside or outside
  const char* high;
  int32_t includes_high;
  int32_t inside;
} tagYKS_INDEXFindEx;

// A window on a word's postings, pointing into the index. Blocks, and the entries of a block, are
// in descending id order whichever way the walk goes.
typedef struct tagYKS_INDEXInvert {
  uint32_t ascending;  // set by the caller before the first fetch
  uint32_t block_count;
  // Per block: its record-id base in the high 24 bits, its entry count less 1 in the low 8.
  const uint32_t* headers;
  // Per posting, through all blocks: the low 8 bits of its record id; the rest is the kernel's.
  const uint32_t* entries;
  const uint8_t* frequencies;   // per posting, or null; YKS_FREQUENCY_MANY: count its units
  const uint8_t* weight_bytes;  // per posting, or null
  const uint8_t* units;         // set by YKF_GetDBIndexAttribs; packed and not aligned
  uint32_t unit_bytes;
} tagYKS_INDEXInvert;

enum { YKS_FREQUENCY_MANY = 255 };

// What a column entry of a query means in one index.
typedef struct tagYKS_INDEXLimit {
  uint16_t first;  // the two numbers that identify the attribute
  uint16_t second;
  uint32_t mask;       // YKS_LIMIT_VALUE: the bits that tell which attribute a unit carries
  uint32_t bits;       // YKS_LIMIT_BITS: its flag. YKS_LIMIT_OBJECTS: the value to compare with
  uint32_t value;      // YKS_LIMIT_VALUE: the attribute word to compare with
  uint32_t has_value;  // the attribute carries a value
  uint32_t is_flag;    // the attribute is only there or not
} tagYKS_INDEXLimit;

// The postings of one word or attribute, being walked.
typedef struct tagIDXOBJECT tagIDXOBJECT;

YKF_KERNEL_API tagYKS_INDEXDesc* YKF_OpenDBIndex(uint32_t database, uint32_t column);
YKF_KERNEL_API void YKF_CloseDBIndex(tagYKS_INDEXDesc* index);

enum { YKS_FIND_PATTERN = 0, YKS_FIND_EXACT = 1 };

// Start a walk and answer its first word, valid until the next call; the empty word ends a walk
// and null is a failure. Case is folded as the index folds it. In a pattern '%' and '?' are
// wildcards unless a backslash escapes them, and a date with parts left out matches its period. A
// `mode` of -1 - n starts n words before the place of `word` and walks to the end of the index.
// `info` may be null.
YKF_KERNEL_API const char* YKF_FindDBIndexFirst(tagYKS_INDEXDesc* index, const char* word,
                                                int32_t mode, tagYKS_INDEXInfo* info);
YKF_KERNEL_API const char* YKF_FindDBIndexFirstEx(tagYKS_INDEXDesc* index,
                                                  const tagYKS_INDEXFindEx* range,
                                                  tagYKS_INDEXInfo* info);
YKF_KERNEL_API const char* YKF_FindDBIndexNext(tagYKS_INDEXDesc* index, tagYKS_INDEXInfo* info);
// The word that the walk stands on.
YKF_KERNEL_API const char* YKF_FindDBIndexCurrent(tagYKS_INDEXDesc* index, tagYKS_INDEXInfo* info);
// `second_name` and `value` may be empty. 0, with YKE_NO_LIMIT, when there is no such attribute.
YKF_KERNEL_API int YKF_FindDBIndexLimit(tagYKS_INDEXDesc* index, const char* name,
                                        const char* second_name, const char* value,
                                        tagYKS_INDEXLimit* limit);

YKF_KERNEL_API size_t YKF_SizeDBIndexObject(void);
// Both make the object in `memory`, or allocate it when that is null. It must be freed before its
// index is closed. The units of a limit object are pairs of 32-bit words: the attribute word of
// the stretch of text that carries the attribute, and its value there.
YKF_KERNEL_API tagIDXOBJECT* YKF_MakeDBIndexObject(tagYKS_INDEXDesc* index, void* memory,
                                                   const tagYKS_INDEXInfo* info);
YKF_KERNEL_API tagIDXOBJECT* YKF_ObjectDBIndexLimit(tagYKS_INDEXDesc* index, void* memory,
                                                    uint16_t first, uint16_t second,
                                                    tagYKS_INDEXInfo* info);
YKF_KERNEL_API void YKF_FreeDBIndexObject(tagIDXOBJECT* object);
// Fetches a window of whole blocks and answers its number of postings, 0 at the end, or -1.
// Target 0 goes on after the last window; any other gives a window that holds the nearest posting
// at or beyond the target, in the direction of the walk.
YKF_KERNEL_API int32_t YKF_SeekDBIndexInvert(tagIDXOBJECT* object, uint32_t target,
                                             tagYKS_INDEXInvert* window);
// Points the window at the position units of the posting `entries[entry]`, which lies in the block
// `headers[block]`, in constant time.
YKF_KERNEL_API int YKF_GetDBIndexAttribs(tagIDXOBJECT* object, tagYKS_INDEXInvert* window,
                                         uint32_t block, uint32_t entry);
// Reads on through the record ids, downwards; answers how many, 0 at the end, or -1.
YKF_KERNEL_API int32_t YKF_GetDBIndexRecords(tagIDXOBJECT* object, uint32_t* records,
                                             size_t capacity);

// A lexicon is walked like an index: the words that match a pattern, or, for suggestions, that
// begin with it.
typedef struct tagYKS_LEXICON tagYKS_LEXICON;
YKF_KERNEL_API tagYKS_LEXICON* YKF_OpenLexicon(const char* name, const char* owner_name);
YKF_KERNEL_API const char* YKF_FindLexiconFirst(tagYKS_LEXICON* lexicon, const char* pattern);
YKF_KERNEL_API const char* YKF_FindLexiconNext(tagYKS_LEXICON* lexicon);
YKF_KERNEL_API void YKF_CloseLexicon(tagYKS_LEXICON* lexicon);

// ---- Loading ----
//
// A load changes a home in one step, at its commit; docs/catalog.md tells what each option means.
// Texts are UTF-8, and a null one is empty. Whatever a definition names must exist in the home or
// have been defined before it. The prompt of YKE_BAD_DEFINITION says what is wrong. After a
// failure the load can only be closed.

typedef struct tagYKS_LOAD tagYKS_LOAD;

typedef struct tagYKS_ConfigDef {
  uint32_t memory_megabytes;  // 0: what the machine has
  uint32_t time_limit;
  uint32_t result_limit;
  int32_t extended_result_limit;
  uint32_t thread_divisor;
  const char* thesaurus;
  const char* synonyms;
  const char* antonyms;
} tagYKS_ConfigDef;

typedef struct tagYKS_UserDef {
  const char* name;
  const char* group;
  uint8_t is_administrator;
  uint8_t shares_group;
  uint16_t history;
  uint16_t virtual_history;
} tagYKS_UserDef;

typedef struct tagYKS_GrantDef {
  const char* holder;  // a user, or a group
  uint8_t to_group;
  const char* source;          // a database or a view
  const char* const* columns;  // none: all of them
  size_t column_count;
} tagYKS_GrantDef;

enum {
  YKS_COLUMN_TEXT,
  YKS_COLUMN_STRING,
  YKS_COLUMN_INT32,
  YKS_COLUMN_INT64,
  YKS_COLUMN_FLOAT,
  YKS_COLUMN_DOUBLE,
  YKS_COLUMN_DECIMAL,
  YKS_COLUMN_DATE,
  YKS_COLUMN_DOCUMENT,
  YKS_COLUMN_BINARY,
  YKS_COLUMN_GROUP
};

// An attribute that a column declares, or that a stretch of text carries.
typedef struct tagYKS_Attribute {
  const char* name;  // its two names are joined by '$'
  uint8_t has_value;
  uint32_t value;
} tagYKS_Attribute;

// Members that mean nothing for the column's type are ignored.
typedef struct tagYKS_ColumnDef {
  const char* name;
  uint8_t type;
  uint8_t unit_kind;
  uint8_t limit_kind;
  uint8_t masks_limit_keys;
  uint8_t has_weight_bytes;
  uint8_t marked_forms;
  uint8_t marks_keys;
  uint8_t keeps_ideographs_apart;
  uint8_t ideograph_variants;
  uint8_t is_public;
  uint8_t is_hidden;
  uint8_t is_indexed;
  uint8_t is_stored;
  uint8_t group;
  uint32_t weight;
  const char* members;  // of a group, as YKF_GetColumnAttrib answers them
  const tagYKS_Attribute* attributes;
  size_t attribute_count;
} tagYKS_ColumnDef;

typedef struct tagYKS_DatabaseDef {
  const char* name;
  const char* owner;
  uint32_t kind;
  int32_t charset;
  uint8_t is_public;
  uint8_t is_unusable;
  uint8_t is_case_sensitive;
  uint8_t groups_ideographs;
  uint8_t updates_by_date;
  const char* default_column;
  const tagYKS_ColumnDef* columns;  // dictionaries and lexicons have their own
  size_t column_count;
} tagYKS_DatabaseDef;

// A piece of a column's value. A text is its stretches and a string column has one piece for each
// value; in an antonym record an empty piece parts the two sides. Other columns take one piece.
typedef struct tagYKS_LoadPiece {
  uint32_t column;
  const char* bytes;  // a number or a date is given as text
  size_t length;
  const tagYKS_Attribute* attributes;
  size_t attribute_count;
  const char* format;   // of a document; empty: plain text
  uint8_t is_verbatim;  // a document that is not converted to the database's character set
  uint8_t is_beside;
  uint8_t is_external;
} tagYKS_LoadPiece;

// A column of a view, and the column that stands behind it in each member.
typedef struct tagYKS_ViewColumnDef {
  const char* name;
  uint8_t is_public;
  uint8_t is_hidden;
  const char* const* sources;  // one for each member
} tagYKS_ViewColumnDef;

typedef struct tagYKS_ViewDef {
  const char* name;
  const char* owner;
  uint8_t is_public;
  const char* filter;
  const char* default_column;
  const char* const* members;
  size_t member_count;
  const tagYKS_ViewColumnDef* columns;  // none: the columns of all members, by name
  size_t column_count;
} tagYKS_ViewDef;

// Makes the directory when it is missing, and waits for other loads of it to end.
YKF_KERNEL_API tagYKS_LOAD* YKF_BeginLoad(const char* directory);
YKF_KERNEL_API int YKF_DefineConfig(tagYKS_LOAD* load, const tagYKS_ConfigDef* config);
// These two also take away the rights that the user or the group had.
YKF_KERNEL_API int YKF_DefineUser(tagYKS_LOAD* load, const tagYKS_UserDef* user);
YKF_KERNEL_API int YKF_DefineGroup(tagYKS_LOAD* load, const char* name);
YKF_KERNEL_API int YKF_DefineGrant(tagYKS_LOAD* load, const tagYKS_GrantDef* grant);
YKF_KERNEL_API int YKF_DefineView(tagYKS_LOAD* load, const tagYKS_ViewDef* view);
YKF_KERNEL_API int YKF_BeginDatabase(tagYKS_LOAD* load, const tagYKS_DatabaseDef* database);
// The pieces of a column lie side by side. `state` is 0, or the error with which reading the record
// fails: YKE_NO_VALUE for a deleted one, or a record state.
YKF_KERNEL_API int YKF_AddRecord(tagYKS_LOAD* load, const tagYKS_LoadPiece* pieces, size_t count,
                                 int32_t state);
YKF_KERNEL_API int YKF_EndDatabase(tagYKS_LOAD* load);
YKF_KERNEL_API int YKF_CommitLoad(tagYKS_LOAD* load);
// Abandons the load unless it was committed.
YKF_KERNEL_API void YKF_CloseLoad(tagYKS_LOAD* load);

// ---- Lexical analysis ----

typedef struct tagYKS_LEXENV {
  tagYKS_WordParseEnv parse;
  // The caller sets these between calls.
  int32_t direction;     // groups are formed from the start of a run (1) or from its end (-1)
  uint32_t option;       // nonzero: a query word's own case selects its marked form
  uint32_t free_text;    // the operand is prose, in which a run of ideographs may form groups
  uint32_t group_limit;  // ideographs in such a group; 0: no groups
  uint32_t plain_forms;  // no term gets a form mark
} tagYKS_LEXENV;

enum { YKS_TERM_SIZE = 81 };  // a longer word is cut at a character, in indexes and queries alike

typedef struct tagYKS_LEXTERM {
  char text[YKS_TERM_SIZE];  // as the index holds it; an unescaped '%' or '?' is a term by itself
  uint8_t is_compound;       // the text must be cut again before it is looked up
  uint8_t form_mark;         // 1: only its marked form is meant; 2: as the column's mode says
  uint32_t offset;           // positions before it in the text; a wildcard takes one
  uint32_t group;            // neighbours with the same number belong together
} tagYKS_LEXTERM;

typedef struct tagYKS_LEXRESULT {
  uint32_t count;
  tagYKS_LEXTERM* terms;
} tagYKS_LEXRESULT;

YKF_KERNEL_API int YKF_LexicalParseInit(tagYKS_LEXENV* lexer, const tagYKS_WordParseEnv* parse);
YKF_KERNEL_API void YKF_LexicalParseFree(tagYKS_LEXENV* lexer);
// Cuts a record's text, in which wildcards and backslashes only separate words.
YKF_KERNEL_API int YKF_LexicalParse(const tagYKS_LEXENV* lexer, const char* text, size_t length,
                                    tagYKS_LEXRESULT* result);
// Cuts a query's operand for a column.
YKF_KERNEL_API int YKF_LexicalPhrase(const tagYKS_LEXENV* lexer, const char* text,
                                     const tagYKS_ColumnDict* column, tagYKS_LEXRESULT* result);
YKF_KERNEL_API void YKF_LexicalResultFree(tagYKS_LEXRESULT* result);
// The number of positions that the text takes.
YKF_KERNEL_API uint32_t YKF_LexicalTokenSize(const tagYKS_LEXENV* lexer, const char* text,
                                             size_t length);
// Walk the unmarked words of an index that match a pattern, as the index's own walk does; null
// ends the walk or, with an error set, fails it.
YKF_KERNEL_API const char* YKF_LexicalFindFirst(tagYKS_INDEXDesc* index, const tagYKS_LEXENV* lexer,
                                                const char* pattern);
YKF_KERNEL_API const char* YKF_LexicalFindNext(tagYKS_INDEXDesc* index);

// What the numbers of a column's hits are known to be. A position unit kind that lacks segments or
// sentences gives every hit the same number for them, so only numbers that differ among the hits
// (or sentences that a retrace's trailer vouches for) are known to count segments or sentences.
enum {
  YKS_SCOPE_SAME = 1,       // all hits have the same segment and the same sentence
  YKS_SCOPE_SENTENCES = 2,  // their sentences differ
  YKS_SCOPE_SEGMENTS = 3,   // their segments differ
  YKS_SCOPE_BOTH = 4
};

// Finds hits in a text. Sentences count on past the end of their segment, and positions past the
// end of their sentence, so one rule serves every position unit kind; but a hit that counts past
// the end of a segment or a sentence that its scope knows for one has no place.
typedef struct tagYKS_LEXTRACE {
  // The text, set once.
  const char* text;
  uint32_t text_length;
  int32_t charset;
  uint32_t format;
  uint32_t flag_a;
  uint32_t flag_b;
  int32_t sign;
  uint32_t scope;  // a YKS_SCOPE_ code; 0 is taken as YKS_SCOPE_SAME
  // The hit, set for each call.
  uint32_t segment;
  uint32_t sentence;
  uint32_t position;
  uint32_t length;
  // The answer.
  uint32_t byte_offset;
  uint32_t byte_length;
  uint32_t sentence_offset;  // where the sentence that holds the hit starts
  // Zeroed by the caller for each text. With it, hits in text order cost one pass in all.
  uint32_t work[32];
} tagYKS_LEXTRACE;

// 0, without an error, when the text has no such place.
YKF_KERNEL_API int YKF_LexicalPointTrace(tagYKS_LEXTRACE* trace);

// ---- Documents ----

// Receives the text of a document, in which the words stand as they were indexed.
typedef int(Y_CALLBACK* YKF_TraceCallback)(void* argument, const char* text, size_t length);
// Answers what the callback answered, or -1.
typedef int (*YKF_TraceProc)(const char* document, size_t size, int32_t charset,
                             YKF_TraceCallback callback, void* argument);

// Null for a format whose text the kernel cannot find by itself.
YKF_KERNEL_API YKF_TraceProc YKF_CheckTraceProc(uint16_t format);
// Write the text of a document into a file.
YKF_KERNEL_API int YKF_FilterHTML(const char* document, size_t size, int32_t charset,
                                  const char* text_path);
YKF_KERNEL_API int YKF_FilterXML(const char* document, size_t size, int32_t charset,
                                 const char* text_path);

// ---- Regular expressions ----

typedef struct tagYKS_REGEX tagYKS_REGEX;

enum { YKS_REGEX_IGNORE_CASE = 1, YKS_REGEX_UTF8 = 64 };

// Whether the expression names characters by code point, and so must run on UTF-8.
YKF_KERNEL_API int YKF_RegexExtended(const char* expression);
// Rewrites such names ("\u4E2D") as the characters themselves, in place.
YKF_KERNEL_API void YKF_RegexUTF8Rule(char* expression);
// Expression and texts are in `charset`, or UTF-8 with that flag, and match by whole characters.
YKF_KERNEL_API tagYKS_REGEX* YKF_RegexCompile(const char* expression, uint32_t flags,
                                              int32_t charset);
// Why the calling thread's last compilation failed.
YKF_KERNEL_API void YKF_RegexError(char* message, size_t capacity);
// 1 with the place of the first match, 0 for none, -1 when the search is too costly. Several
// threads may share one expression.
YKF_KERNEL_API int YKF_RegexExecute(const tagYKS_REGEX* regex, const char* text, size_t length,
                                    size_t* offset, size_t* match_length);
YKF_KERNEL_API void YKF_RegexDelete(tagYKS_REGEX* regex);

#ifdef __cplusplus
}
#endif

#endif  // KVOKERNEL_H_
