# Writes OUTPUT from TEMPLATE (configure_file, @ONLY) with the bytes of each
# file of INPUTS as C++ arrays, for the WebAssembly build, which does not
# take the desktop's assembler file (module_res.S.in: ELF sections and
# relocations; wasm's assembler would take an .incbin only in a data
# section of its own syntax, written inline in C++): in the template, @BYTE_ARRAYS@ defines
# kBytes0, kBytes1, ... (one a file, 16-byte aligned) and @BYTE_ENTRIES@ is
# one `{"NAME", kBytesN, sizeof kBytesN},` a file, NAME its file name.
#   cmake -DINPUTS=A;B -DTEMPLATE=T.cpp.in -DOUTPUT=O.cpp -P EmbedBytes.cmake
set(BYTE_ARRAYS "")
set(BYTE_ENTRIES "")
set(number 0)
foreach(input IN LISTS INPUTS)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" digits)
  if(digits EQUAL 0)
    message(FATAL_ERROR "EmbedBytes: ${input} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name "${input}" NAME)
  string(APPEND BYTE_ARRAYS "alignas(16) const unsigned char kBytes${number}[] = {${bytes}};  // ${name}\n")
  string(APPEND BYTE_ENTRIES "{\"${name}\", kBytes${number}, sizeof kBytes${number}},\n")
  math(EXPR number "${number} + 1")
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}.new" @ONLY)
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
