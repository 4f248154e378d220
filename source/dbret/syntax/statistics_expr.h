// The statistics expression: arithmetic over AVG, MAX, MIN, SUM and COUNT.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/text.h"

namespace kvo {

enum class AggregateOperator : uint8_t {
  kOperand = 0,
  kMultiply,
  kDivide,
  kRemainder,
  kAdd,
  kSubtract,
  kList,
};

enum class AggregateFunction : uint8_t { kNumber = 0, kAvg, kMax, kMin, kSum, kCount };

// Never deeper than it is safe to recurse on.
struct AggregateNode {
  AggregateOperator op = AggregateOperator::kOperand;
  std::unique_ptr<AggregateNode> left;
  std::unique_ptr<AggregateNode> right;
  AggregateFunction function = AggregateFunction::kNumber;
  std::string column;  // of AVG, MAX, MIN and SUM, in the character set of names
  double value = 0;    // of a number
  bool is_negated = false;
};

std::unique_ptr<AggregateNode> AggregateExprCompile(std::string_view text, Charset charset);
bool AggregateExprHasColumn(const AggregateNode& node);

}  // namespace kvo
