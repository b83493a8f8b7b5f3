// A child program for the run flow tests: records its arguments, working
// directory and the NORVANE_ variables into $FAKE_CHILD_RECORD, writes one
// line to each output and exits with $FAKE_CHILD_EXIT.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  if (const char* path = std::getenv("FAKE_CHILD_RECORD")) {
    if (FILE* f = std::fopen(path, "w")) {
      for (int i = 1; i < argc; ++i) std::fprintf(f, "arg=%s\n", argv[i]);
      char cwd[4096];
      std::fprintf(f, "cwd=%s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
      for (const char* name : {"NORVANE_LOG", "NORVANE_EXE", "NORVANE_INSTALLED", "NORVANE_ICON", "NORVANE_VERSION"}) {
        const char* v = std::getenv(name);
        std::fprintf(f, "%s=%s\n", name, v ? v : "<unset>");
      }
      std::fclose(f);
    }
  }
  std::fputs("child stdout line\r\n", stdout);
  std::fflush(stdout);
  std::fputs("child stderr line\r\n", stderr);
  const char* code = std::getenv("FAKE_CHILD_EXIT");
  return code ? std::atoi(code) : 0;
}
