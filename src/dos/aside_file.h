// A new version of a file, written aside under a temporary name in the
// file's own folder and put in its place only once it is whole and on the
// disk: at every moment the file's name holds one whole version or the
// other, and a run that does not get that far leaves the file as it was.
//
// The temporary file is the run's lock on the file: it is made exclusively
// (never through a link, never over an existing entry) and held until the
// run ends, so that a second run that finds it held leaves everything alone,
// and one that a killed run left behind is removed by the next run.
//
//   AsideFile aside;
//   if (StartAsideFile(aside, "txt/BDAY.TXT") != AsideStart::kStarted) ...
//   ... write the new version through aside.writer, flush it, close it ...
//   bool done = PutAsideFileInPlace(aside, "txt/BDAY.BAK");
//   EndAsideFile(aside);  // erases the temporary file unless it is in place
//
// Paths are host paths (dos_path.h), in one folder. Failures leave their
// DOS code in the pending I/O result.
#pragma once

#include <string>
#include <string_view>

#include "dos/dos_files.h"
#include "host/host.h"

// What a file's temporary names end with.
inline constexpr char kNewVersionSuffix[] = ".candles-new";  // the new version
inline constexpr char kSecondNameSuffix[] = ".candles-old";  // the previous one, briefly

struct AsideFile {
  std::string target;       // the file the new version replaces
  std::string temporary;    // target + kNewVersionSuffix
  std::string second_name;  // target + kSecondNameSuffix
  HostHandle writer = kNoHandle;  // the new version open for writing; the caller closes it
  HostHandle hold = kNoHandle;    // holds the temporary file until EndAsideFile
  bool in_place = false;          // the new version has taken the target's name
  std::string folder;             // the folder of the names, once flushed (or not)
  // The host's reason when the folder's flush after the swap failed: the
  // new version is in place, but a power cut may still lose the swap.
  std::string folder_flush_failure;
};

enum class AsideStart {
  kStarted,  // the temporary file is made, empty, and held
  kHeld,     // another live run holds it: nothing was changed
  kFailed,   // it cannot be made (a missing or unwritable folder): code pending
};

// Removes what a killed run left at the two temporary names and makes the
// temporary file anew for `target`.
AsideStart StartAsideFile(AsideFile& aside, const std::string& target);

// The new version open for writing (aside.writer), as a file whose failures
// name the target, not its temporary name.
HostFile AsideWriter(const AsideFile& aside);

// Puts the new version in place. When `backup` is not empty and the target
// exists, the previous version first becomes `backup` in one step (an older
// file of that name is replaced): the target gets `backup` as a second name
// by way of the second temporary name; on a file system without second
// names it is moved to `backup` instead, and for that moment the target's
// name holds nothing. Then the temporary file takes the target's name in one
// step, and the folder is flushed (a failure of that flush is kept in
// aside.folder_flush_failure, and the result stays true). A break or stop request that waits when
// the first of these steps is due is acted on first (console.h:
// ActOnStopRequest): nothing is changed then. False, with the code pending,
// when a step fails; the temporary file then stays for EndAsideFile.
// `erase_first` ("" for none) is erased before the backup takes its place,
// once the target's second name has been tried, so that a stop request
// acted on until then finds nothing changed; its failure is ignored.
// REQUIRES: the writer is closed, after the new version was flushed.
bool PutAsideFileInPlace(AsideFile& aside, const std::string& backup,
                         const std::string& erase_first = std::string());

// Ends the run's hold on the temporary file, erasing it first unless it has
// taken the target's name. Failures are ignored. Safe to call more than
// once.
void EndAsideFile(AsideFile& aside);

// When the folder's flush after the swap failed, writes the reason line on
// standard error now, naming the folder:
//   "candles10: /srv/bbs/C:/BBS/TXT: could not flush the folder:
//    Input/output error; <consequence>"
void ReportFolderFlushFailure(const AsideFile& aside, std::string_view consequence);
