// A program planted where it must never be taken from (a folder named by a
// relative PATH entry): records that it ran and with what in
// C:\norvane-test\planted.txt, prints a success line and ends well, so
// that only the record tells it apart from the real program.
#include "standin_common.h"

#include <cstdio>
#include <string>
#include <vector>

int wmain() {
  std::string record = "run";
  for (const std::wstring& arg : standin::arguments())
    record += " " + standin::narrow(arg);
  record += "\n";
  CreateDirectoryW(L"C:\\norvane-test", nullptr);
  if (FILE* f = _wfopen(L"C:\\norvane-test\\planted.txt", L"ab")) {
    fwrite(record.data(), 1, record.size(), f);
    fclose(f);
  }
  std::fputs("The operation completed successfully.\r\n", stdout);
  return 0;
}
