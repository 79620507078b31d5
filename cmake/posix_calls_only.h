/* Forced into every source of the build with PC_POSIX_CALLS_ONLY (-include):
 * the calls that Linux has and macOS or a BSD lacks become errors wherever
 * the program names them, so a build on Linux shows what a build there would
 * meet. The system headers come first, so that their own declarations stay
 * as they are; only a use after them is refused. */
#ifndef PC_POSIX_CALLS_ONLY_H
#define PC_POSIX_CALLS_ONLY_H

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#pragma GCC poison ppoll sigtimedwait sigwaitinfo
#pragma GCC poison pipe2 dup3 accept4
#pragma GCC poison clock_nanosleep timer_create
#pragma GCC poison signalfd eventfd
#pragma GCC poison epoll_create epoll_create1 epoll_ctl epoll_wait epoll_pwait epoll_pwait2
#pragma GCC poison memfd_create getrandom fdatasync posix_fallocate
#pragma GCC poison sched_getaffinity prctl

#endif
