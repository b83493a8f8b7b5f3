# Writes a C++ source that carries the given files gzip-compressed, each with
# its size once inflated (the launcher checks both, see asset_inflate.cpp).
# -DOUT=<file.cpp> -DASSETS=<file1;file2;...> [-DSNAPSHOT=<dir>]
# SNAPSHOT receives a copy of the exact bytes carried, and in SNAPSHOT/stored
# the compressed form as it lies in the exe, for the tests.
set(body "")
set(table "")
set(index 0)
get_filename_component(stored_dir "${OUT}.stored" ABSOLUTE)
if(SNAPSHOT)
  set(stored_dir "${SNAPSHOT}/stored")
endif()
file(MAKE_DIRECTORY "${stored_dir}")
foreach(path IN LISTS ASSETS)
  get_filename_component(name "${path}" NAME)
  if(SNAPSHOT)
    configure_file("${path}" "${SNAPSHOT}/${name}" COPYONLY)
  endif()
  file(SIZE "${path}" size)
  # -n: no name or time in the header, so a build gives the same bytes each time.
  set(gz "${stored_dir}/${name}.gz")
  execute_process(COMMAND gzip -9 -n -c "${path}" OUTPUT_FILE "${gz}" RESULT_VARIABLE gzip_rc)
  if(NOT gzip_rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
  file(READ "${gz}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR stored "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # One source line per 32 bytes keeps the generated file readable for tools.
  string(REGEX REPLACE "(('\\\\x..',){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const char asset${index}[] = {\n${bytes}'\\0'};\n")
  string(APPEND table "    {\"${name}\", {std::string_view(asset${index}, ${stored}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from launcher/assets at build time.\n#include \"assets.h\"\n\n#include <utility>\n\nnamespace norvane {\nnamespace {\n${body}\nconst std::pair<std::string_view, StoredAsset> kAssets[] = {\n${table}    {\"\", {}}};\n} // namespace\n\nstd::optional<StoredAsset> storedAsset(std::string_view name) {\n  for (const auto& [n, stored] : kAssets) {\n    if (!n.empty() && n == name) return stored;\n  }\n  return std::nullopt;\n}\n\n} // namespace norvane\n")
file(RENAME "${OUT}.tmp" "${OUT}")
