// Linked into every program of the thread-sanitizer build only (QZ_SANITIZE_THREAD in
// CMakeLists.txt).
//
// QProcess starts each child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it replaces itself with the program. The sanitizer's runtime takes every clone for
// a fork and runs its after-fork steps in the child, where, the memory being shared, they rewrite
// the parent's own state: from then on the thread that started the child is no longer checked at
// all, and a thread the parent makes meanwhile can crash the runtime or stop it on its own check.
// This definition of clone, which the program's own symbols put ahead of the runtime's, starts
// such a child as a plain fork instead, which the runtime follows: the child gets a copy of the
// memory, and the descriptor CLONE_PIDFD asks for is opened for it. Every other clone goes on to
// the runtime's.
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>

extern "C" int clone(int (*Function)(void*), void* Stack, int Flags, void* Argument, ...) {
  va_list Rest;
  va_start(Rest, Argument);
  pid_t* ParentTid = va_arg(Rest, pid_t*);
  void* Tls = va_arg(Rest, void*);
  pid_t* ChildTid = va_arg(Rest, pid_t*);
  va_end(Rest);

  constexpr int SHARED_UNTIL_EXEC = CLONE_VM | CLONE_VFORK;
  if ((Flags & SHARED_UNTIL_EXEC) == SHARED_UNTIL_EXEC && (Flags & CLONE_THREAD) == 0) {
    const pid_t Child = ::fork();
    if (Child < 0) return -1;
    if (Child == 0) ::_exit(Function(Argument));
    if ((Flags & CLONE_PIDFD) != 0) {
      const int Descriptor = static_cast<int>(::syscall(SYS_pidfd_open, Child, 0));
      if (Descriptor < 0) {
        const int Error = errno;
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
        errno = Error;
        return -1;
      }
      // Where clone puts the descriptor.
      *reinterpret_cast<int*>(ParentTid) = Descriptor;
    }
    return Child;
  }
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto Next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));
  if (Next == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return Next(Function, Stack, Flags, Argument, ParentTid, Tls, ChildTid);
}
