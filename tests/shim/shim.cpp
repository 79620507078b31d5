// Preloaded into the program (LD_PRELOAD) to show what it asks of the kernel:
//   PC_SHIM_SLEEP_LOG=FILE  every sleep appends a line to FILE with the time
//                           asked for, in nanoseconds, and returns at once, so
//                           a test can count and add them without waiting;
//   PC_SHIM_SHORT_WRITES=1  writes to standard output take a few bytes at a
//                           time and now and then are interrupted, as a slow
//                           reader or a signal would have them;
//   PC_SHIM_DISK_ROOM=N     regular files other than the standard streams
//                           take N bytes in all, then fail with ENOSPC, as on
//                           a disk that is full;
//   PC_SHIM_SHORT_FILE_WRITES=1
//                           writes to those files take a few bytes at a time
//                           and now and then are interrupted;
//   PC_SHIM_FSYNC_EIO=1     fsync of those files fails with EIO, as a failing
//                           disk or a network file system may report a write
//                           it could not finish;
//   PC_SHIM_CLOSE_EIO=1     close of those files closes them and fails with
//                           EIO, as a network file system may report a write
//                           it could not finish only then;
//   PC_SHIM_SWAP_AT_FULL=TEXT
//                           the first time the full disk refuses a write, a
//                           new file holding TEXT takes that file's place
//                           (rename), as another program might put one there
//                           at that moment;
//   PC_SHIM_NO_LOCKS=1      flock fails with ENOLCK, as on a file system that
//                           has no locks;
//   PC_SHIM_MKDIR_RACE=1    each folder mkdir makes is said to be there
//                           already (EEXIST), as when another run made it a
//                           moment before;
//   PC_SHIM_SLOW_WRITE=MS:TEXT
//                           a write to standard output that holds TEXT
//                           returns MS milliseconds after its bytes went out,
//                           so that a test can act between a drawing and what
//                           the program does next;
//   PC_SHIM_SLOW_ERROR_WRITE=MS:TEXT
//                           the same for standard error;
//   PC_SHIM_READ_EAGAIN=1   the first read of standard input fails with
//                           EAGAIN and takes nothing, as on a terminal left
//                           non-blocking when another reader took the key
//                           first.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void log_sleep(long long nanoseconds) {
  const char* path = std::getenv("PC_SHIM_SLEEP_LOG");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  char line[24];
  char* p = line + sizeof line;
  *--p = '\n';
  do {
    *--p = static_cast<char>('0' + nanoseconds % 10);
    nanoseconds /= 10;
  } while (nanoseconds > 0 && p > line);
  // Straight to the kernel, past the write below.
  [[maybe_unused]] const long n = syscall(SYS_write, fd, p, static_cast<size_t>(line + sizeof line - p));
  close(fd);
}

long long nanoseconds_of(const timespec* t) {
  return t == nullptr ? 0 : static_cast<long long>(t->tv_sec) * 1'000'000'000LL + t->tv_nsec;
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PpollFn = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
using PselectFn = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);

// The room left on the full disk, or -1 for no full disk.
long long disk_room() {
  const char* room = std::getenv("PC_SHIM_DISK_ROOM");
  return room == nullptr ? -1 : std::atoll(room);
}

bool regular_file(int fd) {
  struct stat st {};
  return fd > STDERR_FILENO && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Puts a new file holding PC_SHIM_SWAP_AT_FULL where fd's file is, once.
void swap_file_of(int fd) {
  static bool swapped = false;
  const char* text = std::getenv("PC_SHIM_SWAP_AT_FULL");
  if (text == nullptr || swapped) return;
  swapped = true;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 8);
  if (n <= 0) return;
  path[n] = '\0';
  char other[4096 + 8];
  std::snprintf(other, sizeof other, "%s.swap", path);
  const int made = open(other, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (made < 0) return;
  // Straight to the kernel, past the full disk.
  [[maybe_unused]] const long written = syscall(SYS_write, made, text, std::strlen(text));
  syscall(SYS_close, made);
  rename(other, path);
}

// A real sleep of ms, signals or not (nanosleep here is the logging one).
void pause_for(long long ms) {
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += static_cast<time_t>(ms / 1000);
  until.tv_nsec += static_cast<long>(ms % 1000) * 1'000'000L;
  if (until.tv_nsec >= 1'000'000'000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000L;
  }
  while (syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
  }
}

}  // namespace

extern "C" {

int nanosleep(const timespec* t, timespec*) {
  log_sleep(nanoseconds_of(t));
  return 0;
}

// An absolute time counts as a sleep of unknown length, logged as 0.
int clock_nanosleep(clockid_t, int flags, const timespec* t, timespec*) {
  log_sleep(flags == TIMER_ABSTIME ? 0 : nanoseconds_of(t));
  return 0;
}

int usleep(useconds_t us) {
  log_sleep(static_cast<long long>(us) * 1000);
  return 0;
}

unsigned sleep(unsigned s) {
  log_sleep(static_cast<long long>(s) * 1'000'000'000LL);
  return 0;
}

// A wait on no descriptor with a time limit is a sleep too; any other ppoll
// is passed on.
int ppoll(pollfd* fds, nfds_t nfds, const timespec* timeout, const sigset_t* mask) {
  static const PpollFn real = reinterpret_cast<PpollFn>(dlsym(RTLD_NEXT, "ppoll"));
  if (nfds == 0 && timeout != nullptr) {
    log_sleep(nanoseconds_of(timeout));
    return 0;
  }
  return real(fds, nfds, timeout, mask);
}

// The same for pselect, the wait the program uses.
int pselect(int nfds, fd_set* readable, fd_set* writable, fd_set* failed, const timespec* timeout,
            const sigset_t* mask) {
  static const PselectFn real = reinterpret_cast<PselectFn>(dlsym(RTLD_NEXT, "pselect"));
  if (nfds == 0 && timeout != nullptr) {
    log_sleep(nanoseconds_of(timeout));
    return 0;
  }
  return real(nfds, readable, writable, failed, timeout, mask);
}

ssize_t write(int fd, const void* buf, size_t count) {
  static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  static const bool short_writes = std::getenv("PC_SHIM_SHORT_WRITES") != nullptr;
  static const bool short_file_writes = std::getenv("PC_SHIM_SHORT_FILE_WRITES") != nullptr;
  static long long room = disk_room();
  static unsigned calls = 0;
  if (room >= 0 && count > 0 && regular_file(fd)) {
    if (room == 0) {
      swap_file_of(fd);
      errno = ENOSPC;
      return -1;
    }
    const size_t n = static_cast<long long>(count) < room ? count : static_cast<size_t>(room);
    const ssize_t written = real(fd, buf, n);
    if (written > 0) room -= written;
    return written;
  }
  static const char* const slow = std::getenv("PC_SHIM_SLOW_WRITE");
  if (fd == STDOUT_FILENO && slow != nullptr) {
    const char* colon = std::strchr(slow, ':');
    const std::string_view text = colon == nullptr ? "" : colon + 1;
    if (!text.empty() && std::string_view(static_cast<const char*>(buf), count).find(text) != std::string_view::npos) {
      const ssize_t written = real(fd, buf, count);
      pause_for(std::atoll(slow));
      return written;
    }
  }
  static const char* const slow_error = std::getenv("PC_SHIM_SLOW_ERROR_WRITE");
  if (fd == STDERR_FILENO && slow_error != nullptr) {
    const char* colon = std::strchr(slow_error, ':');
    const std::string_view text = colon == nullptr ? "" : colon + 1;
    if (!text.empty() && std::string_view(static_cast<const char*>(buf), count).find(text) != std::string_view::npos) {
      const ssize_t written = real(fd, buf, count);
      pause_for(std::atoll(slow_error));
      return written;
    }
  }
  const bool shortened = fd == STDOUT_FILENO ? short_writes : short_file_writes && regular_file(fd);
  if (!shortened || count == 0) return real(fd, buf, count);
  ++calls;
  if (calls % 5 == 0) {
    errno = EINTR;
    return -1;
  }
  const size_t most = 1 + calls % 3;  // 1 to 3 bytes
  return real(fd, buf, count < most ? count : most);
}

int fsync(int fd) {
  using FsyncFn = int (*)(int);
  static const FsyncFn real = reinterpret_cast<FsyncFn>(dlsym(RTLD_NEXT, "fsync"));
  if (std::getenv("PC_SHIM_FSYNC_EIO") != nullptr && regular_file(fd)) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}

int close(int fd) {
  using CloseFn = int (*)(int);
  static const CloseFn real = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
  const bool fail = std::getenv("PC_SHIM_CLOSE_EIO") != nullptr && regular_file(fd);
  const int closed = real(fd);
  if (closed == 0 && fail) {
    errno = EIO;
    return -1;
  }
  return closed;
}

int flock(int fd, int operation) {
  using FlockFn = int (*)(int, int);
  static const FlockFn real = reinterpret_cast<FlockFn>(dlsym(RTLD_NEXT, "flock"));
  if (std::getenv("PC_SHIM_NO_LOCKS") != nullptr) {
    errno = ENOLCK;
    return -1;
  }
  return real(fd, operation);
}

int mkdir(const char* path, mode_t mode) {
  using MkdirFn = int (*)(const char*, mode_t);
  static const MkdirFn real = reinterpret_cast<MkdirFn>(dlsym(RTLD_NEXT, "mkdir"));
  const int made = real(path, mode);
  if (made == 0 && std::getenv("PC_SHIM_MKDIR_RACE") != nullptr) {
    errno = EEXIST;
    return -1;
  }
  return made;
}

ssize_t read(int fd, void* buf, size_t count) {
  using ReadFn = ssize_t (*)(int, void*, size_t);
  static const ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
  static bool again_given = false;
  if (fd == STDIN_FILENO && !again_given && std::getenv("PC_SHIM_READ_EAGAIN") != nullptr) {
    again_given = true;
    errno = EAGAIN;
    return -1;
  }
  return real(fd, buf, count);
}

}  // extern "C"
