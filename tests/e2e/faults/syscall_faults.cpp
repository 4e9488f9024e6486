// Preloaded into the real program by the end-to-end tests (LD_PRELOAD) to
// make one system call fail the way a failing kernel or terminal would:
//   FAULT_CALL   poll, tcgetattr, tcsetattr or tcgetpgrp
//   FAULT_ERRNO  the errno it fails with (a number)
//   FAULT_AFTER  how many calls succeed first (default 0); every later one fails
#include <dlfcn.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Whether this call of the named function is to fail.
bool fails(const char* name) {
    static int calls[4] = {};
    static const char* const names[4] = {"poll", "tcgetattr", "tcsetattr", "tcgetpgrp"};
    const char* call = getenv("FAULT_CALL");
    if (call == nullptr || strcmp(call, name) != 0) return false;
    int index = 0;
    while (strcmp(names[index], name) != 0) ++index;
    const char* after = getenv("FAULT_AFTER");
    int allowed = after != nullptr ? atoi(after) : 0;
    if (calls[index]++ < allowed) return false;
    const char* error = getenv("FAULT_ERRNO");
    errno = error != nullptr ? atoi(error) : EIO;
    return true;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int poll(pollfd* fds, nfds_t count, int timeout) {
    if (fails("poll")) return -1;
    return real<int (*)(pollfd*, nfds_t, int)>("poll")(fds, count, timeout);
}

int tcgetattr(int fd, termios* modes) {
    if (fails("tcgetattr")) return -1;
    return real<int (*)(int, termios*)>("tcgetattr")(fd, modes);
}

int tcsetattr(int fd, int when, const termios* modes) {
    if (fails("tcsetattr")) return -1;
    return real<int (*)(int, int, const termios*)>("tcsetattr")(fd, when, modes);
}

pid_t tcgetpgrp(int fd) {
    if (fails("tcgetpgrp")) return -1;
    return real<pid_t (*)(int)>("tcgetpgrp")(fd);
}

}
