# Writes a C++ source that carries the given files LZMA-compressed, each with
# its size and CRC-32 once unpacked (the launcher checks both, see
# asset_unpack.cpp). LZMA makes the carried libraries and script about a fifth
# smaller than gzip -9, for a decoder of a few KB.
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
  # The CRC-32 of the plain bytes, read from a gzip trailer (little-endian).
  execute_process(COMMAND gzip -1 -n -c "${path}" COMMAND tail -c 8 COMMAND od -An -tx1 -v
                  OUTPUT_VARIABLE trailer RESULTS_VARIABLE crc_rcs)
  string(REGEX REPLACE "[ \n]" "" trailer "${trailer}")
  if(NOT crc_rcs STREQUAL "0;0;0" OR NOT trailer MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "gzip failed on ${path}")
  endif()
  string(REGEX REPLACE "^(..)(..)(..)(..).*" "0x\\4\\3\\2\\1" crc "${trailer}")
  # xz writes the .lzma form: 5 bytes of properties, 8 of size (unknown, so an
  # end mark closes the stream), the stream. The size is dropped: the table has it.
  set(packed "${stored_dir}/${name}.lzma")
  execute_process(
    COMMAND sh -c "xz --format=lzma -9e -c \"$1\" > \"$2.tmp\" && { head -c 5 \"$2.tmp\"; tail -c +14 \"$2.tmp\"; } > \"$2\" && rm \"$2.tmp\""
            sh "${path}" "${packed}"
    RESULT_VARIABLE xz_rc)
  if(NOT xz_rc EQUAL 0)
    message(FATAL_ERROR "xz failed on ${path}")
  endif()
  file(READ "${packed}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR stored "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # One source line per 32 bytes keeps the generated file readable for tools.
  string(REGEX REPLACE "(('\\\\x..',){32})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const char asset${index}[] = {\n${bytes}'\\0'};\n")
  string(APPEND table "    {\"${name}\", {std::string_view(asset${index}, ${stored}), ${size}, ${crc}u}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from launcher/assets at build time.\n#include \"assets.h\"\n\n#include <utility>\n\nnamespace norvane {\nnamespace {\n${body}\nconst std::pair<std::string_view, StoredAsset> kAssets[] = {\n${table}    {\"\", {}}};\n} // namespace\n\nstd::optional<StoredAsset> storedAsset(std::string_view name) {\n  for (const auto& [n, stored] : kAssets) {\n    if (!n.empty() && n == name) return stored;\n  }\n  return std::nullopt;\n}\n\n} // namespace norvane\n")
file(RENAME "${OUT}.tmp" "${OUT}")
