// The inits and operations of the node types; node/node.h has their contract.
//
// An init gives the node its type and leaves it before its first record. It may instead turn it
// into a node of another type, and then ends with that type's init.
#pragma once

#include <string_view>

#include "node/node.h"

namespace kvo {

// ---- What every init shares ----

// Fits the restrictions of a node, which has its type and column, to the index's unit kind, and
// sets `unit_kind`, `is_positional` and `attributes`. What the index cannot serve fails, or is
// dropped when the request is lenient. A node whose column entries cannot hold gets `is_empty`.
// It may be called again.
bool NodePosUnitCheck(QueryNode& node, uint8_t unit_kind);

// ---- One index word ----

// Looks up the node's search text as it stands.
bool TermNodeInit(QueryNode& node);
// The same for a word that the caller has found in `index`, and has put in `eval.word`.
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

bool YKF_and_Init(QueryNode& node);
bool AndNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// An AND whose operands stand in order. Both kinds of AND step alike.
bool PosAndNodeInit(QueryNode& node);
RecordId PosAndNodeNext(QueryNode& node, bool& ok);
RecordId PosAndNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool PosAndNodeCheck(QueryNode& node, bool want_hits, bool in_position);

bool YKF_or_Init(QueryNode& node);
RecordId OrNodeNext(QueryNode& node, bool& ok);
RecordId OrNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool OrNodeCheck(QueryNode& node, bool want_hits, bool in_position);

bool YKF_not_Init(QueryNode& node);
RecordId NotNodeNext(QueryNode& node, bool& ok);
RecordId NotNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool NotNodeCheck(QueryNode& node, bool want_hits, bool in_position);

bool YKF_xor_Init(QueryNode& node);
RecordId XorNodeNext(QueryNode& node, bool& ok);
RecordId XorNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool XorNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// Enough of the words of a text.
bool YKF_like_Init(QueryNode& node);
// The same for children that the caller has made; the threshold is the node's second argument.
bool LikeSetThreshold(QueryNode& node);
RecordId LikeNodeNext(QueryNode& node, bool& ok);
RecordId LikeNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool LikeNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// ---- Terms of the query ----

// Turns a term into whatever its function, list or words call for.
bool LeafNodeInit(QueryNode& node);

bool PhraseNodeInit(QueryNode& node);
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
bool YKF_include_Init(QueryNode& node);
bool YKF_near_Init(QueryNode& node);
bool NumericNodeInit(QueryNode& node);
bool DictWordExpand(QueryNode& node);

// ---- Comparisons and sets of records ----

bool YKF_comp_Init(QueryNode& node);
RecordId CompNodeNext(QueryNode& node, bool& ok);
RecordId CompNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool CompNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// The records whose stored value passes a test.
bool FilterNodeInit(QueryNode& node);
RecordId FilterNodeNext(QueryNode& node, bool& ok);
RecordId FilterNodeSeek(QueryNode& node, RecordId target, bool& ok);

// Records by their ids.
bool DocRangeNodeInit(QueryNode& node);
RecordId DocRangeNodeNext(QueryNode& node, bool& ok);
RecordId DocRangeNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records of a range of index words, as a bitmap.
RecordId RangeNodeNext(QueryNode& node, bool& ok);
RecordId RangeNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records and hits of many index words, as a list. Such a node that has only a pattern so far
// becomes whatever the words that match come to.
bool ExpandNodeBuild(QueryNode& node);
RecordId ListNodeNext(QueryNode& node, bool& ok);
RecordId ListNodeSeek(QueryNode& node, RecordId target, bool& ok);
bool ListNodeCheck(QueryNode& node, bool want_hits, bool in_position);

// The records of a stored result: "@n".
bool HistRefNodeInit(QueryNode& node);
RecordId HistRefNodeNext(QueryNode& node, bool& ok);
RecordId HistRefNodeSeek(QueryNode& node, RecordId target, bool& ok);

// The records that the cache holds for the same sub-expression. CacheNodePrepare answers whether
// the node has become such a one; finding none is no failure.
bool CacheNodePrepare(QueryNode& node);
RecordId CacheNodeNext(QueryNode& node, bool& ok);
RecordId CacheNodeSeek(QueryNode& node, RecordId target, bool& ok);

}  // namespace kvo
