/*
 * Looks up libfaketime on disk and builds from its path the environment entries that preload it;
 * the /dev/shm paths need only a process id.
 */
#include "support/fake_date.h"

#include <glob.h>
#include <unistd.h>

std::string LibFaketimePath() {
  const char* known = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
  if (access(known, R_OK) == 0) return known;
  glob_t found;
  std::string path;
  if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
    // With several architectures installed, glob's sorted order decides; the string copies the
    // name before globfree releases it.
    path = found.gl_pathv[0];
  }
  globfree(&found);
  return path;
}

std::vector<std::string> FakeDateEnvironment(const std::string& date) {
  std::string library = LibFaketimePath();
  if (library.empty()) return {};
  return {"LD_PRELOAD=" + library, "FAKETIME=@" + date, "NO_FAKE_STAT=1", "DONT_FAKE_MONOTONIC=1"};
}

std::vector<std::string> FakeDateEntries(pid_t pid) {
  std::vector<std::string> paths;
  // For pid 42: /dev/shm/faketime_shm_42, then /dev/shm/sem.faketime_sem_42; neither is checked
  // for existence.
  for (const char* prefix : kFakeDateEntryPrefixes) paths.push_back(prefix + std::to_string(pid));
  return paths;
}
