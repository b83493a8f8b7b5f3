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
  posix_spawn_file_actions_init(&storage);
  UniqueSpawnActions actions(&storage);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), workDir.c_str());
  std::string program = cmdPath, slashC = "/c", text = commandText;
  char* argv[] = {program.data(), slashC.data(), text.data(), nullptr};
  std::vector<std::string> envStore = environment();
  std::vector<char*> envp;
  for (std::string& e : envStore)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv, envp.data());
  if (rc != 0) return Error{std::strerror(rc)};
  // Reaped when the Process goes.
  return Process::adopt(pid, static_cast<unsigned long>(pid));
}

} // namespace norvane::sys
