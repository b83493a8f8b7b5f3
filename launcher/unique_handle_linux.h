#pragma once

// The test host's handle kinds, one line each.

#include "unique_resource.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace norvane::sys {

inline void destroySpawnActions(posix_spawn_file_actions_t* a) { posix_spawn_file_actions_destroy(a); }
inline void reapChild(pid_t pid) { waitpid(pid, nullptr, 0); }

// Holds initialised actions; the storage lies with the caller.
using UniqueSpawnActions = UniqueResource<posix_spawn_file_actions_t*, destroySpawnActions>;
// A started child, reaped when it goes so it leaves no zombie.
using UniqueChild = UniqueResource<pid_t, reapChild>;

} // namespace norvane::sys
