// The exports that change a home.
#include <algorithm>
#include <memory>
#include <optional>

#include "catalog/home.h"
#include "load/change.h"
#include "load/database_builder.h"
#include "load/definitions.h"
#include "load/refusal.h"

using namespace kernel;

// The builder's presence is the state of the load: Step admits kDatabase calls only while there is
// one, and kLoad calls only while there is none.
struct tagYKS_LOAD {
  Change change;
  std::optional<DatabaseBuilder> builder;  // between YKF_BeginDatabase and YKF_EndDatabase
  // Once set it stays set, since Step then returns before it could assign it again.
  bool has_failed = false;
};

namespace {

enum class Within { kLoad, kDatabase };

// Runs the body of an export, if the load is at a point where that may be called.
template <typename Body>
int Step(tagYKS_LOAD* load, Within within, Body body) {
  // A call at the wrong point is turned away before `has_failed` is touched, so it does not spoil
  // the load: after a YKF_AddRecord with no database begun, YKF_BeginDatabase can still follow.
  if (load->has_failed || !load->change.is_open ||
      load->builder.has_value() != (within == Within::kDatabase)) {
    return Fail(Y_ERROR_ARGUMENT, "load");
  }
  load->has_failed = !Guarded(false, [&] { return body(load->change.catalog); });
  return !load->has_failed;
}

// Marks the records in a copy of all the states and writes that copy once at the end, so one bad
// id refuses the whole call with nothing changed.
bool DeleteRecords(Change& change, uint32_t database_id, std::span<const uint32_t> records) {
  if (RequireDatabase(change.catalog, database_id) == nullptr) return false;
  Database& database = *FindById(change.catalog.databases, database_id);
  // One state for each id, with slot 0 unused. Without a state file all records start as readable.
  std::vector<RecordState> states(size_t{database.max_id} + 1, RecordState::kReadable);
  if (database.state_file.number != 0) {
    DatabaseFiles files;
    if (!MapStates(change.directory, database, files)) return false;
    states.assign(files.states.begin(), files.states.end());
  }
  bool is_changed = false;
  for (const uint32_t record : records) {
    if (record == 0 || record > database.max_id) return Fail(YKE_NO_VALUE, std::to_string(record));
    // A record that is already deleted, even by an earlier place in the same list, is no change.
    // If nothing changes, the call succeeds without a commit.
    is_changed |= states[record] != RecordState::kDeleted;
    states[record] = RecordState::kDeleted;
  }
  return !is_changed || (UpdateStates(change, database, states) && CommitChange(change));
}

}  // namespace

// The caller owns the handle and gives it back through YKF_CloseLoad.
tagYKS_LOAD* YKF_BeginLoad(const char* directory) {
  return Guarded<tagYKS_LOAD*>(nullptr, [&] {
    auto load = std::make_unique<tagYKS_LOAD>();
    const bool ok =
        TextOrEmpty(directory).empty() ? Fail(YKE_NO_HOME) : BeginChange(directory, load->change);
    return ok ? load.release() : nullptr;
  });
}

int YKF_DefineConfig(tagYKS_LOAD* load, const tagYKS_ConfigDef* def) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) { return DefineConfig(catalog, *def); });
}

int YKF_DefineUser(tagYKS_LOAD* load, const tagYKS_UserDef* def) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) { return DefineUser(catalog, *def); });
}

int YKF_DefineGroup(tagYKS_LOAD* load, const char* name) {
  return Step(load, Within::kLoad,
              [&](Catalog& catalog) { return DefineGroup(catalog, TextOrEmpty(name)); });
}

int YKF_DefineGrant(tagYKS_LOAD* load, const tagYKS_GrantDef* def) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) { return DefineGrant(catalog, *def); });
}

int YKF_DefineView(tagYKS_LOAD* load, const tagYKS_ViewDef* def) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) { return DefineView(catalog, *def); });
}

int YKF_BeginDatabase(tagYKS_LOAD* load, const tagYKS_DatabaseDef* def) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) {
    Database database;
    if (!DefineDatabase(catalog, *def, database)) return false;
    // Comes last, because it moves the load on to kDatabase; a refused definition must not get
    // there.
    load->builder = StartDatabase(std::move(database));
    return true;
  });
}

int YKF_AddRecord(tagYKS_LOAD* load, const tagYKS_LoadPiece* pieces, size_t count, int32_t state) {
  return Step(load, Within::kDatabase, [&](Catalog& catalog) {
    // The caller gives a state as its error code, and the place of that code in kStateErrors is
    // the RecordState. The two must keep the same order; MakeRecord goes the other way.
    const int32_t* found = std::find(std::begin(kStateErrors), std::end(kStateErrors), state);
    if (found == std::end(kStateErrors)) return Refuse("there is no such record state");
    return AddRecord(*load->builder, catalog, {pieces, count},
                     static_cast<RecordState>(found - kStateErrors));
  });
}

int YKF_EndDatabase(tagYKS_LOAD* load) {
  return Step(load, Within::kDatabase, [&](Catalog& catalog) {
    // Writing comes first, since EnterDatabase moves the database out of the builder. The reset
    // then takes the load back to kLoad.
    if (!WriteDatabase(*load->builder, load->change)) return false;
    EnterDatabase(catalog, std::move(load->builder->database));
    load->builder.reset();
    return true;
  });
}

int YKF_CommitLoad(tagYKS_LOAD* load) {
  return Step(load, Within::kLoad, [&](Catalog& catalog) {
    // Set before the commit, so that the committed catalog carries it. DeleteRecords commits
    // without setting it.
    catalog.load_generation = catalog.generation;
    return CommitChange(load->change);
  });
}

void YKF_CloseLoad(tagYKS_LOAD* load) { delete load; }

int YKF_DeleteDBRecords(uint32_t database, const uint32_t* records, size_t count) {
  return Guarded(false, [&] {
    const auto snapshot = CurrentSnapshot();
    Change change;
    return snapshot != nullptr && BeginChange(snapshot->directory, change) &&
           DeleteRecords(change, database, {records, count});
  });
}
