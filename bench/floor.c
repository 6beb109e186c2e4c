/* candles-floor: the least program that does a night's work, the benchmark's
 * yardstick for a whole run.
 *
 *     candles-floor 5|10 CONFIG BULLETIN_BYTES CONSOLE_BYTES
 *
 * It reads the configuration's first two lines (the bulletin's path and the
 * main directory); asks the clock for this month; reads MAIN/mwork/users.dat
 * in page-aligned blocks of 256 KiB and compares each whole record's two
 * month bytes with this month; writes CONSOLE_BYTES bytes to standard output
 * in one write; and writes a bulletin of BULLETIN_BYTES bytes as a run does,
 * safe against a power cut: made anew beside the bulletin (its name with
 * ".candles-new", O_CREAT|O_EXCL|O_NOFOLLOW), locked with flock, written in
 * one write, flushed and closed; the previous bulletin given a second name
 * (".candles-old") that is renamed over the backup (the bulletin's name with
 * its last three characters "BAK"); the new bulletin renamed over the
 * bulletin; the folder flushed.
 *
 * Paths are taken as they stand, backslashes read as slashes: the
 * configuration's paths must name the files in the letter case they have.
 * It does no more than that and checks only what it must to stay correct,
 * so that nothing that does the same work can beat it by more than noise.
 * Exit code 0, or 1 with a line on standard error. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

enum { kBlockBytes = 256 * 1024, kPageBytes = 4096, kPathBytes = 4096 };

static int Fail(const char *what) {
  fprintf(stderr, "candles-floor: %s: %s\n", what, strerror(errno));
  return 1;
}

/* Copies line `index` (0-based) of `text` into `line`, backslashes made
 * slashes, without its CR or LF; 0 when the text has no such line. */
static int Line(const char *text, size_t size, int index, char *line, size_t capacity) {
  size_t at = 0;
  for (int skipped = 0; skipped < index; ++skipped) {
    while (at < size && text[at] != '\r' && text[at] != '\n') ++at;
    if (at < size && text[at] == '\r') ++at;
    if (at < size && text[at] == '\n') ++at;
  }
  if (at >= size) return 0;
  size_t length = 0;
  while (at < size && text[at] != '\r' && text[at] != '\n' && length + 1 < capacity) {
    line[length++] = text[at] == '\\' ? '/' : text[at];
    ++at;
  }
  line[length] = '\0';
  return 1;
}

/* The records of `path` born in `month` ("MM"), read as a run reads them. */
static long CountBornInMonth(const char *path, size_t record_bytes, size_t month_offset,
                             const char month[2]) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  static unsigned char storage[kBlockBytes + kPageBytes];
  unsigned char *block =
      storage + (kPageBytes - (uintptr_t)storage % kPageBytes) % kPageBytes;
  long count = 0;
  size_t kept = 0; /* bytes of a record cut by the block's end */
  for (;;) {
    ssize_t got = read(fd, block + kept, kBlockBytes - kept);
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return -1;
    }
    if (got == 0) break;
    size_t bytes = kept + (size_t)got;
    size_t at = 0;
    for (; at + record_bytes <= bytes; at += record_bytes) {
      const unsigned char *date = block + at + month_offset;
      count += date[0] == (unsigned char)month[0] && date[1] == (unsigned char)month[1];
    }
    kept = bytes - at;
    memmove(block, block + at, kept);
  }
  close(fd);
  return count;
}

static int WriteAll(int fd, const char *bytes, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    bytes += put;
    size -= (size_t)put;
  }
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 5 || (strcmp(argv[1], "5") != 0 && strcmp(argv[1], "10") != 0)) {
    fputs("usage: candles-floor 5|10 CONFIG BULLETIN_BYTES CONSOLE_BYTES\n", stderr);
    return 2;
  }
  const int ten = strcmp(argv[1], "10") == 0;
  const size_t record_bytes = ten ? 1024 : 256;
  const size_t month_offset = ten ? 355 : 91;
  const size_t bulletin_bytes = strtoul(argv[3], NULL, 10);
  const size_t console_bytes = strtoul(argv[4], NULL, 10);

  char config[4096];
  int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(argv[2]);
  ssize_t config_size = read(fd, config, sizeof config);
  close(fd);
  if (config_size < 0) return Fail(argv[2]);
  static char bulletin[kPathBytes], main_dir[kPathBytes], path[kPathBytes + 32];
  if (!Line(config, (size_t)config_size, 0, bulletin, sizeof bulletin) || bulletin[0] == '\0' ||
      !Line(config, (size_t)config_size, 1, main_dir, sizeof main_dir)) {
    fprintf(stderr, "candles-floor: %s: no bulletin path or main directory\n", argv[2]);
    return 1;
  }

  time_t now = time(NULL);
  struct tm today;
  localtime_r(&now, &today);
  const char month[2] = {(char)('0' + (today.tm_mon + 1) / 10), (char)('0' + (today.tm_mon + 1) % 10)};

  size_t dir_length = strlen(main_dir);
  snprintf(path, sizeof path, "%s%smwork/users.dat", main_dir,
           dir_length > 0 && main_dir[dir_length - 1] != '/' ? "/" : "");
  long born = CountBornInMonth(path, record_bytes, month_offset, month);
  if (born < 0) return Fail(path);

  /* The console's text and the bulletin's: their bytes do not matter, only
   * how many there are. The count goes into the console's text so that the
   * scan's result is used. */
  char *text = malloc(console_bytes + bulletin_bytes + 32);
  if (text == NULL) return Fail("memory");
  memset(text, 'x', console_bytes + bulletin_bytes);
  if (console_bytes > 0) {
    int shown = snprintf(text, console_bytes, "%ld", born);
    if (shown >= 0 && (size_t)shown < console_bytes) text[shown] = ' ';
  }
  if (WriteAll(STDOUT_FILENO, text, console_bytes) != 0) return Fail("standard output");

  char new_name[kPathBytes + 16], old_name[kPathBytes + 16], backup[kPathBytes];
  snprintf(new_name, sizeof new_name, "%s.candles-new", bulletin);
  snprintf(old_name, sizeof old_name, "%s.candles-old", bulletin);
  size_t bulletin_length = strlen(bulletin);
  memcpy(backup, bulletin, bulletin_length + 1);
  if (bulletin_length >= 3) memcpy(backup + bulletin_length - 3, "BAK", 3);

  fd = open(new_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(new_name);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return Fail(new_name);
  if (WriteAll(fd, text + console_bytes, bulletin_bytes) != 0 || fsync(fd) != 0 ||
      close(fd) != 0) {
    return Fail(new_name);
  }
  if (link(bulletin, old_name) == 0) {
    if (rename(old_name, backup) != 0) return Fail(backup);
  } else if (errno != ENOENT) {
    return Fail(old_name);
  }
  if (rename(new_name, bulletin) != 0) return Fail(bulletin);

  char *slash = strrchr(bulletin, '/');
  if (slash == NULL) {
    memcpy(bulletin, ".", 2);
  } else {
    slash[slash == bulletin ? 1 : 0] = '\0';
  }
  int dir = open(bulletin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fsync(dir) != 0) return Fail(bulletin);
  close(dir);
  free(text);
  return 0;
}
