// The retrieval engine: 23 functions that a database server calls.
//
// Call YKF_InitRetrieResource first. After that any thread may call anything, except that starting
// and shutting the cache, setting the directory and freeing the resources want no request running.
// A call that fails leaves its reason in the kit's last error (docs/errors.md). Zero a request and
// set what you need: 0 is the plain behaviour. A result is addressed by a user number, which owns
// a history, and a result number, which is never 0.
#ifndef KVOSEARCH_H_
#define KVOSEARCH_H_

#include "kvokernel.h"

#ifdef KVOSEARCH_BUILD
#define YKF_API Y_EXPORT
#else
#define YKF_API
#endif

// In 32-bit builds every member follows its neighbour at a multiple of four bytes.
#if UINTPTR_MAX == UINT32_MAX
#pragma pack(push, 4)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// ---- Searching ----

typedef struct RequestDatabaseEntry {
  char name[YKS_NAME_SIZE];        // a database or a view
  char owner_name[YKS_NAME_SIZE];  // may be empty
} RequestDatabaseEntry;

// Bits of `variants`: what else is searched beside each term.
enum {
  YKS_VARIANT_SYNONYMS = 0x1,
  YKS_VARIANT_ANTONYMS = 0x2,
  YKS_VARIANT_PT = 0x4,  // the thesaurus relations, named as the query functions are
  YKS_VARIANT_UF = 0x8,
  YKS_VARIANT_AB = 0x10,
  YKS_VARIANT_ABF = 0x20,
  YKS_VARIANT_RT = 0x40,
  YKS_VARIANT_BT = 0x80,
  YKS_VARIANT_NT = 0x100,
  YKS_VARIANT_ALLBT = 0x200,
  YKS_VARIANT_ALLNT = 0x400,
  YKS_VARIANT_LE = 0x800,
  YKS_VARIANT_COGNATES = 0x2000,  // from the language module LEXIMOD
  YKS_VARIANT_SCRIPT = 0x4000,    // simplified and traditional Chinese
  YKS_VARIANT_WIDTH = 0x8000      // half-width and full-width
};

// Bits of `switches`.
enum {
  YKS_SWITCH_LENIENT = 0x1,              // drop a restriction that the index cannot serve
  YKS_SWITCH_SEQUENTIAL = 0x2,           // score a positional operator's words one by one
  YKS_SWITCH_SKIP_VALUE_CHECK = 0x4,     // don't test the numbers and dates of comparisons
  YKS_SWITCH_HIT_WEIGHTING = 0x8,        // a word counts by its hits, not by their logarithm
  YKS_SWITCH_TOLERATE_INTERRUPT = 0x10,  // keep what was found when time runs out
  YKS_SWITCH_IDEOGRAPHS_APART = 0x20,    // never join a wildcard and an ideograph into a pattern
  YKS_SWITCH_IDEOGRAPH_OPTIONS = 0x40,   // join them also in longer words
  YKS_SWITCH_MARKED_FORMS = 0x80,        // search the marked forms of words too
  YKS_SWITCH_SPLIT_PHRASES = 0x100,      // LIKE takes every word by itself
  YKS_SWITCH_TEXT_FINDER = 0x200,        // expand patterns through the kernel's lexical find
  YKS_SWITCH_COLUMN_WEIGHTS = 0x400,     // rank first by the weight of the column that matched
  YKS_SWITCH_TOP_WEIGHTS = 0x800,        // an incremental result marks its strongest records
  YKS_SWITCH_MARK_COVERAGE = 0x1000      // note the records that hold all of a LIKE text
};

enum {
  YKS_RANK_FULL = 0,          // word frequencies, weighed against the length of the text
  YKS_RANK_TERMS = 1,         // the sum of the weights of the words that match
  YKS_RANK_TERMS_HITS = 2,    // that sum, then the number of hits
  YKS_RANK_STRICT = 3,        // as full, and early hits count more
  YKS_RANK_HIT_WEIGHTED = 4,  // hits times weights, and early hits count more
  YKS_RANK_CONSTANT = 5       // 1 for every record
};

enum {
  YKS_COLLATE_NONE = 0,     // by bytes; a UTF-8 database takes the next mode instead
  YKS_COLLATE_PINYIN = 1,   // by the usual reading of each character
  YKS_COLLATE_PHRASES = 2,  // by reading, minding words in which it changes
  YKS_COLLATE_STROKES = 3
};

enum { YKS_DIGEST_AREA = 32 };

// After each database: its hits and 1, or, when it failed, the hits so far and 0.
typedef void(Y_CALLBACK* YKF_ProgressCallback)(uint32_t hits, uint32_t succeeded);
// Receives the ids that a database yields; 0 stops the search.
typedef int(Y_CALLBACK* YKF_RecordIdCallback)(void* argument, uint32_t view, uint32_t database,
                                              const uint32_t* ids, uint32_t count);

// The engine writes the values that it settles on back into the request.
typedef struct tagYKS_RetrieveDBRec {
  uint32_t user;                          // whose history takes the result
  uint16_t tag;                           // copied into the report
  int32_t charset;                        // of the query; 0: it is not converted
  uint32_t threads;                       // how many requests share the sort memory
  const char* user_name;                  // whose rights apply
  int32_t database_count;                 // at least 1
  const RequestDatabaseEntry* databases;  // the databases and views to search
  const char* query;                      // see docs/query-language.md
  const char* statistics;                 // such as "SUM(price), COUNT(*)", or null
  const char* sort;                       // such as "-day, RELEVANCE", or "LIFO", or null
  const char* columns;          // where a term without a column is searched; null: the default
  char column_operator;         // how those columns combine: '+' (or 0), '*', '-' or '^'
  uint32_t column_mode;         // nonzero: each term is spread over them, not the whole query
  const char* relevance_word;   // for an unknown column: a name, $ZERO, $IGNORE, $DEFAULT or $DUMMY
  uint32_t variants;            // YKS_VARIANT_ bits
  const char* thesaurus;        // the dictionaries that give variants; null: the server's
  const char* synonyms;         // likewise
  const char* antonyms;         // likewise
  uint32_t frequent_percent;    // a word in more than this share of the records is ignored
  uint32_t sort_limit;          // only so many records are put in order; the rest follow
  uint32_t top;                 // keep exactly the best so many records of the sort
  uint32_t depth_limit;         // of the query's tree
  uint32_t variant_limit;       // per term; at most 1000
  uint32_t time_limit;          // seconds; 0 or too many: the server's
  uint32_t limit_records;       // with `record_limit`: search incrementally, newest first
  uint32_t record_limit;        // at most 65535
  uint32_t id_window;           // an incremental pass ends at a multiple of so many record ids
  uint32_t collect_floor;       // an incremental pass finds at least so many records
  uint32_t window_count;        // a sorted pass may search so many more windows for a full match
  uint32_t term_rarity;         // rare words count more
  uint32_t ranking_mode;        // a YKS_RANK_ mode
  uint32_t position_power;      // how often the bonus for early hits is squared
  uint8_t collation;            // a YKS_COLLATE_ mode
  uint32_t incremental;         // too many hits to sort come newest first; with `top`, on demand
  uint32_t keep_positions;      // as in tagYKS_SortDBRec
  uint32_t extended_limit;      // use the server's extended result limit
  uint32_t tolerate_missing;    // as in tagYKS_SortDBRec
  uint32_t lower_case;          // as in tagYKS_SortDBRec
  uint32_t vector;              // as in tagYKS_SortDBRec
  uint32_t coverage;            // records that hold more of the query, closer together, count more
  uint32_t variant_weight;      // a variant's weight in percent of its term's
  uint32_t cut_backward;        // group ideographs from the end of their run
  uint32_t lexical_option;      // the `option` of the kernel's lexical analysis
  uint32_t lexical_dictionary;  // replaces the `dictionary` of a database that has one
  uint32_t wanted_count;        // records that an incremental search wants; 0: `top`
  uint32_t index_word_limit;    // most words that one walk over an index yields
  uint32_t no_limits;           // no result limit, no time limit, no word too frequent
  uint32_t databases_only;      // a name is never taken for a view
  uint32_t switches;            // YKS_SWITCH_ bits
  int32_t compile_mode;  // an operand without words: 2 matches all, 3 is ignored, -1 may fail
  int32_t rank_sign;     // positive: keep ids alone; negative: weights, but no hit positions
  int32_t history_mode;  // 0: the next result replaces this one; negative: it can be run again
  YKF_ProgressCallback progress;            // may be null
  YKF_RecordIdCallback deliver_ids;         // takes the ids in place of the history; may be null
  void* deliver_argument;                   // its first argument
  uint8_t query_digest[YKS_DIGEST_AREA];    // written by the engine
  uint8_t request_digest[YKS_DIGEST_AREA];  // written by the engine
} tagYKS_RetrieveDBRec;

typedef struct tagYKS_RetrieveDBWord {
  uint32_t user;                   // whose history takes the result
  int32_t charset;                 // of the query
  const char* user_name;           // whose rights apply
  char database[YKS_NAME_SIZE];    // or a view; empty: the query is a dictionary function alone
  char owner_name[YKS_NAME_SIZE];  // may be empty
  const char* query;               // one term, function or comparison
  const char* order;               // "NAME", "HITS" or "FREQ", after '+' or '-'; null: by name
  uint32_t result_limit;           // most words kept after ordering
  int32_t limit;                   // most words gathered
} tagYKS_RetrieveDBWord;

// ---- Reports ----

typedef struct ReportDatabaseEntry {
  char name[YKS_NAME_SIZE];        // as it was requested
  char owner_name[YKS_NAME_SIZE];  // as requested, else the source's own
  uint32_t view;                   // 0 for a database
  uint32_t database;               // 0 for a view
  int32_t charset;                 // of a database
  uint32_t flags;                  // 0
  uint32_t hits;                   // records found
  uint32_t positions;              // hit positions kept
  double* values;                  // this source's share of the report's values, or null
  int32_t error;                   // 0: none
  char* prompt;                    // of the error, or null
} ReportDatabaseEntry;

// One class of a classification. Its count in each source is in that entry's `values`, and its
// whole count in the report's, at the index that the class has in `classes`.
typedef struct ReportClass {
  char* text;       // the value that its records share
  uint32_t count;   // its records
  uint32_t number;  // from 1, in the order in which classes were met; 0: it has no record
  int32_t charset;  // of the text
} ReportClass;

enum { YKS_REPORT_NOT_CACHED = 65535 };

typedef struct tagYKS_RETReport {
  uint16_t result;               // its number in the history; 0: none was stored
  uint16_t cache_state;          // 0, or YKS_REPORT_NOT_CACHED
  uint32_t history_count;        // results in the user's history
  uint32_t reserved;             // 0
  uint32_t hits;                 // records, or words, found
  uint32_t ordered;              // of which so many can be fetched
  uint32_t positions;            // hit positions kept
  double* values;                // the statistics, or the class counts, or null
  uint32_t value_count;          // also of each entry's values
  int32_t entry_count;           // one entry for each source
  ReportDatabaseEntry* entries;  // in the order in which they were searched
  uint16_t tag;                  // the request's
  uint32_t spare;                // 0
  uint32_t class_count;          // 0 unless the result was classified
  ReportClass* classes;          // in the order asked for
} tagYKS_RETReport;

typedef struct tagYKS_RETResultLock {
  uint32_t user;        // whose history holds the result
  uint16_t result;      // its number
  uint32_t count;       // with `keep_count`, answered in place of the result's own
  uint32_t keep_count;  // clear: `count` is cleared first
} tagYKS_RETResultLock;

// ---- Sorting and classifying ----

typedef struct tagYKS_SortDBRec {
  uint32_t user;              // whose history holds the result
  uint32_t result;            // its number
  uint32_t threads;           // how many requests share the sort memory
  uint32_t sort_limit;        // only so many records are put in order; the rest follow
  uint32_t top;               // keep exactly the best so many records
  uint32_t vector;            // store the keys for YKF_GetRetrievalSort
  uint32_t keep_positions;    // a key on a refused column stays, without values
  uint32_t tolerate_missing;  // a key on a missing column is no error
  uint32_t lower_case;        // compare texts without regard to case
  const char* sort;           // the keys; null: back to the stored order
  uint32_t key_count;         // written by the engine
  uint32_t uses_relevance;    // written by the engine
  uint8_t collation;          // a YKS_COLLATE_ mode
} tagYKS_SortDBRec;

typedef struct tagYKS_ClassDBRec {
  uint32_t user;               // whose history holds the result
  int32_t charset;             // of `specification`; 0: the column's
  uint32_t threads;            // how many requests share the sort memory
  uint32_t result;             // its number
  uint32_t max_classes;        // later values are not classified
  uint32_t class_order;        // nonzero: records come by ascending class; also caps the report
  uint32_t class_limit;        // most records kept of one class
  char column[YKS_NAME_SIZE];  // whose values are the classes
  const char* specification;   // the values wanted, one a line, or a regular expression, or null
  const char* sort;            // also sort the records, by class and then by these keys
  uint32_t vector;             // as in tagYKS_SortDBRec
  uint32_t tolerate_missing;   // a missing column is no error
  uint32_t keep_positions;     // as in tagYKS_SortDBRec
  uint32_t ascending;          // the order of the reported classes
  uint32_t is_regex;           // what `specification` is
  uint32_t match_case;         // texts that differ in case are different classes
  uint32_t by_count;           // order the classes by their counts, not their values
  uint32_t sort_limit;         // as in tagYKS_SortDBRec
  uint32_t top;                // as in tagYKS_SortDBRec
} tagYKS_ClassDBRec;

// Each record is its position and its size in 4-byte words, both of 32 bits, and then for each key
// a length byte (0: 256), a YKS_KEY_ type byte and the key.
typedef struct tagYKS_RETSortPage {
  const uint8_t* records;    // laid end to end
  uint32_t record_count;     // in this page
  uint32_t key_count;        // per record
  uint32_t bytes;            // of `records`
  uint32_t largest_words;    // the size of the largest record of the result
  double highest_relevance;  // of the result
  uint32_t total;            // records that have keys
  uint32_t page;             // from 1
  uint32_t page_size;        // 0: the result has no pages
  uint32_t estimated_hits;   // of an incremental result
  uint32_t is_exhausted;     // an incremental result has been searched to its end
} tagYKS_RETSortPage;

// 0 ends the reading.
typedef int(Y_CALLBACK* YKF_SortPageCallback)(void* argument, const tagYKS_RETSortPage* page);

typedef struct tagYKS_RETSortGet {
  uint32_t user;                  // whose history holds the result
  uint16_t result;                // its number
  uint32_t first;                 // a position, from 1
  int32_t count;                  // at least 1
  uint32_t backward;              // from `first` towards the top
  YKF_SortPageCallback callback;  // takes the pages
  void* argument;                 // its first argument
} tagYKS_RETSortGet;

// ---- Delivering records ----

enum {
  YKS_TRACE_STORED = 1,  // points as they are stored, for a later retrace
  YKS_TRACE_LINES = 2,   // lines and columns
  YKS_TRACE_BYTES = 4,   // byte offsets
  YKS_TRACE_ALL = 8      // added to a mode: also points in the text of unfiltered documents
};

enum { YKS_LEAD_BEST_WINDOW = -2, YKS_LEAD_FRAGMENTS = -3 };

typedef union tagYKU_HitPoint {
  struct {
    uint16_t unit;    // segment; 0xFFFF: `word` and `offset` are the halves of one position
    uint16_t word;    // sentence
    uint16_t offset;  // position
    uint16_t length;  // positions
  } stored;
  struct {
    uint16_t first_line, first_column, last_line, last_column;  // from 0, both ends included
  } lines;
  struct {
    uint32_t offset;  // into the delivered text
    uint16_t length;  // bytes
    // 0; but when YKS_LEAD_FRAGMENTS was asked with YKS_TRACE_LINES, the points are bytes, the
    // record says YKS_TRACE_LINES, and in a column with more than one point a point that lies
    // after the first line of the text (its title, with its line feed) has flag 1 and an offset
    // from the title's end.
    uint16_t flag;
  } bytes;
  struct {
    uint32_t mark;    // 0xFFFFFFFF: this point ends a list of stored points
    uint16_t format;  // what a retrace needs to know about the database
    uint16_t flags;   // likewise
  } trailer;
} tagYKU_HitPoint;

// One traced hit of a special excerpt, and the window of text that begins with it.
typedef struct ResultFetchSubItem {
  struct ResultFetchSubItem* next;  // null at the end
  uint32_t word;                    // which of the distinct traced words it is
  uint32_t offset;                  // of the hit in the text before shaping
  uint32_t sentence_offset;         // where its sentence starts
  uint16_t is_complete_run;         // all the words follow it without a gap
  uint16_t complete_runs;           // in the window
  uint32_t weight;                  // of the window's distinct words
  uint32_t hits;                    // in the window
  uint32_t word_bytes;              // of the window's words
  uint32_t span;                    // to the end of the window's last word
} ResultFetchSubItem;

typedef struct ResultFetchColumn {
  uint32_t id;                    // in the database
  uint32_t requested_id;          // in the view, for a result over one
  int32_t point_count;            // hits in this column
  tagYKU_HitPoint* points;        // in the form of the record's `trace`
  char type[YKS_TYPE_SIZE];       // as in tagYKS_ColumnDict
  ResultFetchSubItem* sub_items;  // of a special excerpt, or null
  uint32_t has_sub_items;         // whether there are any
  uint32_t is_present;            // the record has a value
  uint16_t format;                // of a document
  uint32_t is_external;           // the text only names a place outside the database
  uint32_t is_document;           // the value is a file kept beside the record
  uint32_t full_length;           // of the stored value
  uint32_t reserved;              // 0
  int32_t length;                 // bytes, with the zero when the text was shaped; 0: up to a zero
  char* text;                     // in the record's character set
} ResultFetchColumn;

// Valid during the callback. A word result's record has four columns: the word, its records, its
// occurrences and its attribute.
typedef struct ResultFetchRecord {
  uint32_t view;               // 0 when the database was searched directly
  uint32_t database;           // that holds the record
  uint32_t position;           // in the result, from 1
  uint32_t id;                 // in the database
  int32_t charset;             // of the texts
  uint32_t trace;              // the form of the points
  int32_t column_count;        // 0 when only this header is delivered
  ResultFetchColumn* columns;  // in the order asked for
  uint32_t is_missing;         // it was deleted after the search
  uint8_t state;               // 1 pending, 2 locked, 3 withheld
  uint32_t version;            // as in tagYKS_DATARecord
  uint32_t size;               // likewise
  char date[12];               // likewise
  double weight;               // of a result sorted by relevance; 1 is the best
  uint32_t evaluated;          // an incremental result's records so far
  uint32_t estimated_hits;     // its estimated total
  uint32_t is_exhausted;       // it has been searched to its end
} ResultFetchRecord;

// 0 ends the delivery.
typedef int(Y_CALLBACK* YKF_RecordCallback)(void* argument, const ResultFetchRecord* record);

typedef struct tagYKS_RETResultGet {
  uint32_t user;                       // whose history holds the result
  uint16_t result;                     // its number
  char line_marker[YKS_MARKER_SIZE];   // as in tagYKS_DATACtrl
  char value_marker[YKS_MARKER_SIZE];  // likewise; empty: ";"
  int32_t charset;                     // of `value_marker`; 0: it is not converted
  int32_t length;                      // bytes of each text; 0: all; negative: no columns
  uint32_t trace;                      // a YKS_TRACE_ mode; 0: no points
  uint32_t tolerate_missing;           // skip a column that a database lacks
  uint32_t bypass_cache;               // read from the kernel
  uint32_t trace_documents;            // also trace documents kept beside the record
  uint32_t raw_weights;                // don't divide by the highest weight
  uint32_t filter_documents;           // deliver the text of documents in foreign formats
  uint32_t join_lines;                 // line breaks become blanks; set by the special excerpts
  uint32_t keep_lines;                 // runs of line breaks collapse; cleared by them
  uint32_t skip_document_head;         // a document's first line stays; the rest is excerpted
  int32_t lead;                 // bytes before the first hit; a YKS_LEAD_ mode; negative: none
  int32_t position_count;       // at least 1
  const uint32_t* positions;    // in the result, from 1
  uint32_t column_id_count;     // with `column_ids`, used in place of `columns`
  const uint32_t* column_ids;   // the columns to deliver
  const char* columns;          // their names; null or "*": all
  YKF_RecordCallback callback;  // takes the records
  void* argument;               // its first argument
} tagYKS_RETResultGet;

typedef struct tagYKS_RETRetrace {
  int32_t charset;      // of the text
  const char* text;     // the column's whole text
  int32_t length;       // its bytes
  uint32_t trace;       // the YKS_TRACE_ mode to turn the points into
  int32_t point_count;  // stored points, with their trailer
} tagYKS_RETRetrace;

typedef struct tagYKS_RETDirect {
  const char* user_name;               // whose rights apply
  char database[YKS_NAME_SIZE];        // that holds the records
  char owner_name[YKS_NAME_SIZE];      // may be empty
  char line_marker[YKS_MARKER_SIZE];   // as in tagYKS_RETResultGet
  char value_marker[YKS_MARKER_SIZE];  // likewise
  int32_t charset;                     // likewise
  int32_t length;                      // bytes of each text; 0: all
  int32_t id_count;                    // at least 1
  const uint32_t* ids;                 // the records to deliver
  uint32_t column_id_count;            // as in tagYKS_RETResultGet
  const uint32_t* column_ids;          // likewise
  const char* columns;                 // likewise
  YKF_RecordCallback callback;         // takes the records
  void* argument;                      // its first argument
} tagYKS_RETDirect;

// ---- The cache ----

enum { YKS_CACHE_DIRECTORY_SIZE = 260 };

typedef struct tagYKS_RETCacheCFG {
  uint32_t reserved;                         // not used
  uint32_t memory_files;                     // keep result files, and so sub-results, in memory
  uint32_t megabytes;                        // at least 128
  uint32_t idle_purge;                       // idle time purges before the cache is full
  uint32_t thresholds[3];                    // not used
  char directory[YKS_CACHE_DIRECTORY_SIZE];  // the cache's own
  uint32_t create_directory;                 // create it at the start, remove it at the end
} tagYKS_RETCacheCFG;

typedef struct tagYKS_RETSource {
  char name[YKS_NAME_SIZE];        // a database or a view
  char owner_name[YKS_NAME_SIZE];  // may be empty
} tagYKS_RETSource;

enum {
  YKS_LOAD_MEMBER_DONE = 0,  // a view's member has been loaded
  YKS_LOAD_BEGIN = 1,        // `a` is the tagYKS_DatabaseDict, `b` the text "DATA"
  YKS_LOAD_PROGRESS = 3      // `a` is the percentage; at 100, `b` is the records cached
};

// 0 cancels the load.
typedef int(Y_CALLBACK* YKF_LoadCallback)(void* argument, uint32_t code, uintptr_t a, uintptr_t b);

// ---- The functions. Unless it says otherwise, one that fails answers 0 or null. ----

// When sorting by relevance and recency, a record counts `age_factor` times less for each of the
// `age_limits` (days) that it is older than.
YKF_API int YKF_InitRetrieResource(float age_factor, const uint32_t age_limits[YKS_AGE_LIMITS]);
YKF_API void YKF_FreeRetrieResource(void);
// The existing directory that holds the histories, in place of the server's.
YKF_API int YKF_SetRetievalTempDir(const char* directory);
// Writes the directory of a user's history; user 0 gives that of all.
YKF_API int YKF_GetRetievalHistDir(char directory[Y_PATH_SIZE], uint32_t user, int create);

// Answers the usable megabytes; 1 when it runs already, 0 when the size is too small, or -1.
YKF_API int32_t YKF_StartRetrievalCache(const tagYKS_RETCacheCFG* config);
YKF_API void YKF_ShutRetrievalCache(void);
// With the column "DATA", reads a source's records into the cache. 1, 0 without a cache, or -1.
YKF_API int32_t YKF_LoadRetrievalCache(const tagYKS_RETSource* source, const char* column,
                                       YKF_LoadCallback callback, void* argument);
// Lets the cache drop what is stale or too much.
YKF_API void YKF_IdleRetrievalCache(void);

// `group` may be null here and below. A group serves one request at a time: the engine uses it
// only when all its threads are idle, and two requests that share one at once may take each
// other's jobs, so lend each host thread a group of its own. Give every report back with
// YKF_FreeRetrievalReport.
YKF_API tagYKS_RETReport* YKF_RetrieveDBRecords(tagYKS_RetrieveDBRec* request, tagHYTGROUP* group);
YKF_API tagYKS_RETReport* YKF_RetrieveDBWords(const tagYKS_RetrieveDBWord* request);
YKF_API tagYKS_RETReport* YKF_GetRetrievalReport(uint32_t user, uint16_t result);
YKF_API void YKF_FreeRetrievalReport(tagYKS_RETReport* report);

// The number under which the result can be read now: its own, or that of its latest run.
YKF_API uint16_t YKF_CheckRetrievalHist(uint32_t user, uint16_t result);
// Runs a result of negative history mode again and answers its new number.
YKF_API uint16_t YKF_ResumeRetrievalHist(uint32_t user, uint16_t result, uint32_t threads,
                                         tagHYTGROUP* group);
// Hands back the newest result's number for reuse. Result 0 removes the user's whole history, and
// user 0 every history.
YKF_API int YKF_RemoveRetrievalHist(uint32_t user, uint16_t result);
// Answers the number of records of a result, or -1.
YKF_API int32_t YKF_LockupRetrievalResult(tagYKS_RETResultLock* lock);
// Has no effect: reading a result takes no lock.
YKF_API void YKF_UnlockRetrievalResult(uint32_t user, uint16_t result);

// Answers the number of records in order; 0 when there was nothing to sort, or -1.
YKF_API int32_t YKF_SortRetrievalResult(tagYKS_SortDBRec* request, tagHYTGROUP* group);
YKF_API tagYKS_RETReport* YKF_ClassRetrievalResult(const tagYKS_ClassDBRec* request,
                                                   tagHYTGROUP* group);
// Answers what the callback last answered.
YKF_API int YKF_GetRetrievalSort(const tagYKS_RETSortGet* request);

// Both answer 1 when at least one record was delivered and accepted. The last error is then clear,
// unless a failure ended the delivery early.
YKF_API int YKF_GetRetrievalResult(tagYKS_RETResultGet* request);
YKF_API int YKF_RetrieveDBDirect(const tagYKS_RETDirect* request);
// Overwrites stored points with their places in a text and answers how many it wrote.
YKF_API int32_t YKF_RetraceRetrievalHit(const tagYKS_RETRetrace* request, tagYKU_HitPoint* points);

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == UINT32_MAX
#pragma pack(pop)
#endif

#endif  // KVOSEARCH_H_
