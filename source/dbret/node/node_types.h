// The operations of the node types, and what their inits share inside this folder; node/node.h has
// their contract, and node/node_inits.h the inits that preparing a node runs.
#pragma once

#include <string_view>

#include "node/node_inits.h"

namespace kvo {

// ---- One index word ----

// Opens a term node on a word that the caller has found in `index`, and has put in `eval.word`.
bool TermNodeOpen(QueryNode& node, const tagYKS_INDEXInfo& info, tagYKS_INDEXDesc& index,
                  bool wants_row);
RecordId TermNodeNext(QueryNode& node, bool& ok);
RecordId TermNodeSeek(QueryNode& node, RecordId target, bool& ok);
RecordId TermNodeNextUp(QueryNode& node, bool& ok);
RecordId TermNodeSeekUp(QueryNode& node, RecordId target, bool& ok);
bool TermNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// The records that carry the attribute with these two numbers. It is never part of the tree.
bool LimitNodeInit(QueryNode& node, uint16_t first, uint16_t second);
RecordId LimitNodeSeek(QueryNode& node, RecordId target, bool& ok);

// ---- Operators over `children` ----

bool AndNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// An AND whose operands stand in order. Both kinds of AND step alike.
RecordId PosAndNodeNext(QueryNode& node, bool& ok);
RecordId PosAndNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool PosAndNodeCheck(QueryNode& node, bool want_hits, bool in_position);

RecordId OrNodeNext(QueryNode& node, bool& ok);
RecordId OrNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool OrNodeCheck(QueryNode& node, bool want_hits, bool in_position);

RecordId NotNodeNext(QueryNode& node, bool& ok);
RecordId NotNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool NotNodeCheck(QueryNode& node, bool want_hits, bool in_position);

RecordId XorNodeNext(QueryNode& node, bool& ok);
RecordId XorNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool XorNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// Enough of the words of a text. LikeSetThreshold prepares a LIKE over children that the caller
// has made; the threshold is the node's second argument.
bool LikeSetThreshold(QueryNode& node);
RecordId LikeNodeNext(QueryNode& node, bool& ok);
RecordId LikeNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool LikeNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// ---- Terms of the query ----

RecordId PhraseNodeNext(QueryNode& node, bool& ok);
RecordId PhraseNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool PhraseNodeCheck(QueryNode& node, bool want_hits, bool in_position);
// Gives the node the word and the type for one lexical term, or its forms as children. The node is
// still to be prepared.
void PhraseTermVariants(QueryNode& node, const tagYKS_LEXTERM& term);
// Settles a node whose text has no words, as the request's compile mode says.
bool EmptyTermNode(QueryNode& node, std::string_view text);

// Makes the node an OR over `text` (with `add_self`) and its variants, still to be prepared, when
// the request asks for variants and there are any. With `self_done` the text gets no more of them.
bool TermTextPrepare(QueryNode& node, bool add_self, std::string_view text, bool self_done);

// The functions that rewrite their node.
bool DictionaryFunctionInit(QueryNode& node);
bool YKF_near_Init(QueryNode& node);
bool NumericNodeInit(QueryNode& node);
bool DictWordExpand(QueryNode& node);

// ---- Comparisons and sets of records ----

RecordId CompNodeNext(QueryNode& node, bool& ok);
RecordId CompNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool CompNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// The records whose stored value passes a test.
RecordId FilterNodeNext(QueryNode& node, bool& ok);
RecordId FilterNodeSeek(QueryNode& node, RecordId target, bool& ok);

// Records by their ids.
RecordId DocRangeNodeNext(QueryNode& node, bool& ok);
RecordId DocRangeNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records of a range of index words, as a bitmap.
RecordId RangeNodeNext(QueryNode& node, bool& ok);
RecordId RangeNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records and hits of many index words, as a list.
RecordId ListNodeNext(QueryNode& node, bool& ok);
RecordId ListNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool ListNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// The records of a stored result: "@n".
RecordId HistRefNodeNext(QueryNode& node, bool& ok);
RecordId HistRefNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records that the cache holds for the same sub-expression.
RecordId CacheNodeNext(QueryNode& node, bool& ok);
RecordId CacheNodeSeek(QueryNode& node, RecordId target, bool& ok);

}  // namespace kvo
