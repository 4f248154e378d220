// An open database's records.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalog/home.h"
#include "records/column_reader.h"
#include "records/filter.h"

struct tagYKS_DATADesc {
  kernel::OpenDatabase open;
  std::vector<kernel::ColumnReader> readers;  // for each column, opened at its first use

  // The current record, and for each selected column what it shows of it.
  tagYKS_DATACtrl control = {};
  tagYKS_DATARecord record = {};
  std::vector<const kernel::ColumnReader*> selected;
  std::vector<tagYKS_DATAColumn> columns;
  std::vector<std::string> texts;

  // Side by side, from the first YKF_GetDBDataWeight on.
  std::vector<tagYKS_DATAWeight> weights;
  std::vector<std::span<const uint8_t>> weight_bytes;

  std::optional<kernel::Filter> filter;
  int(Y_CALLBACK* interrupt)(void* argument) = nullptr;
  void* interrupt_argument = nullptr;
  uint32_t records_tested = 0;
};

namespace kernel {

// Null on failure.
const ColumnReader* ReaderOf(tagYKS_DATADesc& data, uint32_t column);

// An id outside the database is that of a deleted record.
inline RecordState StateOf(const tagYKS_DATADesc& data, uint32_t record) {
  if (record == 0 || record > data.open.database->max_id) return RecordState::kDeleted;
  const std::span<const RecordState> states = data.open.files->states;
  return states.empty() ? RecordState::kReadable : states[record];
}

}  // namespace kernel
