/* Searches a home that `kvo load` filled: search HOME USER DATABASE QUERY
   Prints the hits of each database, or the reason why the search failed. */
#include <stdio.h>
#include <string.h>

#include <kvosearch.h>

static int Fail(void) {
  char prompt[256];
  Y_GetLastErrorPrompt(prompt, sizeof prompt);
  fprintf(stderr, "error %d: %s\n", (int)Y_GetLastError(), prompt);
  return 1;
}

int main(int argc, char** argv) {
  static const uint32_t age_limits[YKS_AGE_LIMITS] = {7, 30, 91, 365, 1095};
  if (argc != 5) {
    fprintf(stderr, "usage: search HOME USER DATABASE QUERY\n");
    return 2;
  }
  tagYKS_UserDict user;
  if (!YKF_OpenHome(argv[1]) || !YKF_InitRetrieResource(0.8f, age_limits) ||
      !YKF_GetUserDict(0, argv[2], &user)) {
    return Fail();
  }

  RequestDatabaseEntry database;
  memset(&database, 0, sizeof database);
  strncpy(database.name, argv[3], sizeof database.name - 1);
  tagYKS_RetrieveDBRec request; /* 0 is the plain behaviour of every member */
  memset(&request, 0, sizeof request);
  request.user = user.id;
  request.user_name = user.name;
  request.database_count = 1;
  request.databases = &database;
  request.query = argv[4];
  tagYKS_RETReport* report = YKF_RetrieveDBRecords(&request, NULL);
  const int status = report == NULL ? Fail() : 0;
  if (report != NULL) {
    printf("result %u: %u hits\n", (unsigned)report->result, (unsigned)report->hits);
    for (int32_t i = 0; i < report->entry_count; ++i) {
      const ReportDatabaseEntry* entry = &report->entries[i];
      printf("  %s: %u hits, error %d\n", entry->name, (unsigned)entry->hits, (int)entry->error);
    }
    YKF_FreeRetrievalReport(report);
  }
  YKF_FreeRetrieResource();
  YKF_CloseHome();
  return status;
}
