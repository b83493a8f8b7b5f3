# Writes a C++ source that carries the given files byte for byte.
# -DOUT=<file.cpp> -DASSETS=<file1;file2;...> [-DSNAPSHOT=<dir>]
# SNAPSHOT receives a copy of the exact bytes embedded, for the tests.
set(body "")
set(table "")
set(index 0)
foreach(path IN LISTS ASSETS)
  get_filename_component(name "${path}" NAME)
  if(SNAPSHOT)
    configure_file("${path}" "${SNAPSHOT}/${name}" COPYONLY)
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # One source line per 32 bytes keeps the generated file readable for tools.
  string(REGEX REPLACE "(('\\\\x..',){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const char asset${index}[] = {\n${bytes}'\\0'};\n")
  string(APPEND table "    {\"${name}\", std::string_view(asset${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from launcher/assets at build time.\n#include \"assets.h\"\n\n#include <utility>\n\nnamespace norvane {\nnamespace {\n${body}\nconst std::pair<std::string_view, std::string_view> kAssets[] = {\n${table}    {\"\", {}}};\n} // namespace\n\nstd::optional<std::string_view> asset(std::string_view name) {\n  for (const auto& [n, bytes] : kAssets) {\n    if (!n.empty() && n == name) return bytes;\n  }\n  return std::nullopt;\n}\n\n} // namespace norvane\n")
file(RENAME "${OUT}.tmp" "${OUT}")
