// Makes a node's texts and modifiers fit the column that it was given.
#pragma once

#include "compile/prepare.h"

namespace kvo {

// Normalises the texts, and refuses the modifiers that mean nothing in the node's column.
bool TermBind(QueryNode& node);

// Whether the node is a plain term, normalised by now, of nothing but wildcards.
bool IsAllWildcardTerm(QueryNode& node);

}  // namespace kvo
