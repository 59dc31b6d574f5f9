#include <cerrno>
#include <spawn.h>

// A page cannot start programs, and Emscripten's C library has no
// posix_spawnp. The desktop's link opener (whose rules the browser's opener
// uses) still names it, for launching xdg-open, which a browser never asks it
// to do; so it is here, and refuses.
extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
    char* const[])
{
    return ENOSYS;
}
