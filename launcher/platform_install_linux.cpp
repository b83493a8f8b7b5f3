#include "platform_install.h"
#include "unique_handle_linux.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>

namespace norvane::sys {

// No shell here: the callers fall back to the profile paths.
std::string shellDesktopFolder() { return ""; }
std::string shellProgramsFolder() { return ""; }

Result<Process> startCommandText(const std::string& cmdPath, const std::string& commandText,
                                 const std::string& workDir) {
  posix_spawn_file_actions_t storage;
  if (int rc = posix_spawn_file_actions_init(&storage); rc != 0) return Error{std::strerror(rc)};
  UniqueSpawnActions actions(&storage);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str());
  std::string program = cmdPath, slashC = "/c", text = commandText;
  char* argv[] = {program.data(), slashC.data(), text.data(), nullptr};
  std::vector<std::string> envStore = environment();
  std::vector<char*> envp;
  for (std::string& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  UniqueChild child;
  // glibc writes the pid only when the child started: on failure none is held.
  int rc = posix_spawn(child.put(), program.c_str(), actions.get(), nullptr, argv, envp.data());
  if (rc != 0) return Error{std::strerror(rc)};
  const pid_t pid = child.get();
  // Reaped when the Process goes.
  return Process::adopt(child.release(), static_cast<unsigned long>(pid));
}

} // namespace norvane::sys
