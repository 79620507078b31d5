// Preloaded into the program (LD_PRELOAD) to show what it asks of the kernel:
//   PC_SHIM_SLEEP_LOG=FILE  every sleep appends one byte to FILE and returns
//                           at once, so a test can count them without waiting;
//   PC_SHIM_SHORT_WRITES=1  writes to standard output take a few bytes at a
//                           time and now and then are interrupted, as a slow
//                           reader or a signal would have them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

void log_sleep() {
  const char* path = std::getenv("PC_SHIM_SLEEP_LOG");
  if (path == nullptr) return;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // Straight to the kernel, past the write below.
  [[maybe_unused]] const long n = syscall(SYS_write, fd, "s", 1);
  close(fd);
}

using WriteFn = ssize_t (*)(int, const void*, size_t);

}  // namespace

extern "C" {

int nanosleep(const timespec*, timespec*) {
  log_sleep();
  return 0;
}

int clock_nanosleep(clockid_t, int, const timespec*, timespec*) {
  log_sleep();
  return 0;
}

int usleep(useconds_t) {
  log_sleep();
  return 0;
}

unsigned sleep(unsigned) {
  log_sleep();
  return 0;
}

ssize_t write(int fd, const void* buf, size_t count) {
  static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  static const bool short_writes = std::getenv("PC_SHIM_SHORT_WRITES") != nullptr;
  static unsigned calls = 0;
  if (fd != STDOUT_FILENO || !short_writes || count == 0) return real(fd, buf, count);
  ++calls;
  if (calls % 5 == 0) {
    errno = EINTR;
    return -1;
  }
  const size_t most = 1 + calls % 3;  // 1 to 3 bytes
  return real(fd, buf, count < most ? count : most);
}

}  // extern "C"
