#pragma once

// The test host's handle kinds, one line each.

#include "unique_resource.h"

#include <spawn.h>

namespace norvane::sys {

inline void destroySpawnActions(posix_spawn_file_actions_t* a) { posix_spawn_file_actions_destroy(a); }

// Holds initialised actions; the storage lies with the caller.
using UniqueSpawnActions = UniqueResource<posix_spawn_file_actions_t*, destroySpawnActions>;

} // namespace norvane::sys
