#include "dos/aside_file.h"

#include "dos/console.h"
#include "dos/failure_reason.h"
#include "dos/failure_report.h"
#include "dos/io_result.h"
#include "dos/session_part.h"

namespace {

// Tries to make a temporary name this many times while something keeps
// standing in its way (another program that puts an entry there again and
// again); a folder that refuses the file takes as many quick refusals.
constexpr int kMakeAttempts = 100;

// The folder part of a host path: "txt/BDAY.TXT" -> "txt", "/BDAY.TXT" ->
// "/", "BDAY.TXT" -> "".
std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A folder as the reason line names it: the working directory in full.
std::string FolderName(const std::string& folder) {
  return folder.empty() ? SessionHost().FullPath(folder) : folder;
}

HostResult CreateNew(const std::string& path, HostHandle* handle) {
  HostResult result;
  while ((result = SessionHost().Open(path, HostOpenMode::kCreateNew, handle)).code ==
         kHostInterrupted) {
    ActOnStopRequest();
  }
  return result;
}

// What a failure tells of a name that another program holds (kHostHeld),
// which the system gave no words for.
constexpr char kHeldElsewhere[] = "another program holds the file";

// A failure of a host call on the target's names, told as `named`'s: the
// code pending (5 for a name held elsewhere), and the host's reason noted.
void SetFailure(const HostResult& result, const std::string& named) {
  if (result.code > 0) {
    SetIoResult(result.code);
    NoteFailure(named, result);
  } else {
    SetIoResult(io_code::kAccessDenied);
    NoteProblem(named, result.why.empty() ? kHeldElsewhere : result.why);
  }
}

AsideStart Failed(const HostResult& result, const std::string& target) {
  SetFailure(result, target);
  return AsideStart::kFailed;
}

// The temporary file could not be made. Refused with nothing standing at
// its name, it is the folder that takes no new file (no write permission,
// a read-only file system): the reason names the folder, which is what to
// fix; otherwise the target.
AsideStart FailedCreation(const HostResult& creation, const AsideFile& aside) {
  const int code = creation.code;
  std::string named = aside.target;
  HostEntry entry;
  if (code == io_code::kAccessDenied &&
      SessionHost().Inspect(aside.temporary, &entry).code == 0 && !entry.exists) {
    named = FolderName(Folder(aside.target));
  }
  SetFailure(creation, named);
  return AsideStart::kFailed;
}

}  // namespace

AsideStart StartAsideFile(AsideFile& aside, const std::string& target) {
  aside = AsideFile();
  aside.target = target;
  aside.temporary = target + kNewVersionSuffix;
  aside.second_name = target + kSecondNameSuffix;
  Host& host = SessionHost();
  for (int attempt = 1;; ++attempt) {
    HostResult creation = CreateNew(aside.temporary, &aside.writer);
    if (creation.code == 0) break;
    if (creation.code == kHostHeld) return AsideStart::kHeld;
    // An entry in the way is what a killed run left, or something put
    // there: it goes, unless a live run holds it.
    if (creation.code != io_code::kAccessDenied || attempt == kMakeAttempts) {
      return FailedCreation(creation, aside);
    }
    HostResult removed = host.RemoveStale(aside.temporary);
    if (removed.code == kHostHeld) return AsideStart::kHeld;
    if (removed.code != 0) return Failed(removed, target);
  }
  // Held now: the second name can only be what a killed run left.
  HostResult result = host.RemoveStale(aside.second_name);
  if (result.code == 0) result = host.Duplicate(aside.writer, &aside.hold);
  if (result.code != 0) {
    host.Discard(aside.writer, aside.temporary);
    aside.writer = kNoHandle;
    return Failed(result, target);
  }
  // A crash the host catches drops the new version, as a stop does.
  host.EraseOnCrash(aside.temporary);
  return AsideStart::kStarted;
}

HostFile AsideWriter(const AsideFile& aside) { return HostFile{aside.writer, aside.target}; }

bool PutAsideFileInPlace(AsideFile& aside, const std::string& backup,
                         const std::string& erase_first) {
  Host& host = SessionHost();
  // A target that cannot be looked at is not replaced: it may be the
  // previous version, with no backup made of it.
  HostEntry target;
  if (!backup.empty()) {
    if (HostResult result = host.Inspect(aside.target, &target); result.code != 0) {
      SetFailure(result, aside.target);
      return false;
    }
  }
  // The swap is the run's commit point: a stop request that came before it
  // cancels the new version, and one that comes after this look waits for
  // the run's next checkpoint, with the new version in place. Nothing in
  // between waits.
  ActOnStopRequest();
  bool moved = false;  // the previous version was moved, not given a second name
  if (target.exists) {
    // The second name is the run's while it holds the temporary file:
    // anything another program put there meanwhile goes.
    HostResult result;
    for (int attempt = 1;; ++attempt) {
      result = host.Link(aside.target, aside.second_name);
      // A wait for another program to let go of the target, ended by a stop
      // request: nothing has changed yet, so the request cancels the night.
      if (result.code == kHostInterrupted) {
        ActOnStopRequest();
        continue;
      }
      if (result.code != io_code::kAccessDenied || attempt == kMakeAttempts) break;
      if (host.RemoveStale(aside.second_name).code != 0) break;
    }
    // What is to go before the backup takes its place goes once the link
    // has been tried, so that a stop that ended its wait changed nothing.
    const bool linked = result.code == 0;
    if (!erase_first.empty() && (linked || result.code == kHostUnsupported)) {
      host.Erase(erase_first);
    }
    if (linked) {
      result = host.Replace(aside.second_name, backup, kNoHandle);
      if (result.code != 0) host.Erase(aside.second_name);
    } else if (result.code == kHostUnsupported) {
      result = host.Replace(aside.target, backup, kNoHandle);
      moved = result.code == 0;
    }
    if (result.code != 0) {
      SetFailure(result, aside.target);
      return false;
    }
  } else if (!erase_first.empty()) {
    host.Erase(erase_first);
  }
  HostResult result = host.Replace(aside.temporary, aside.target, aside.hold);
  if (result.code != 0) {
    // The previous version goes back where it was moved from.
    if (moved) host.Replace(backup, aside.target, kNoHandle);
    SetFailure(result, aside.target);
    return false;
  }
  aside.in_place = true;
  host.EraseOnCrash(std::string());
  // Both names are in place whatever becomes of the folder's flush: a cut
  // before the folder reaches the disk leaves the previous version and its
  // backup, or the new one, each whole. A flush that fails is kept for the
  // caller to tell, since the disk may then lose what the run did.
  aside.folder = Folder(aside.target);
  if (HostResult flush = host.SyncDirectory(aside.folder); flush.code != 0) {
    aside.folder_flush_failure = flush.why;
  }
  return true;
}

void EndAsideFile(AsideFile& aside) {
  if (aside.hold == kNoHandle) return;
  // From here on a crash leaves the name alone: it is erased below, or in
  // place.
  SessionHost().EraseOnCrash(std::string());
  // Erased while still held, so that no other run can have made a file of
  // its own under the name in between.
  if (aside.in_place) {
    SessionHost().Close(aside.hold);
  } else {
    SessionHost().Discard(aside.hold, aside.temporary);
  }
  aside.hold = kNoHandle;
}

void ReportFolderFlushFailure(const AsideFile& aside, std::string_view consequence) {
  if (aside.folder_flush_failure.empty()) return;
  NoteProblem(FolderName(aside.folder),
              "could not flush the folder: " + aside.folder_flush_failure + "; " +
                  std::string(consequence));
  ReportFailure();
}
