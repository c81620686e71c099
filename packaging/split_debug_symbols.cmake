# Runs inside CPack once the install tree is staged: moves the debug symbols
# of every program into belvo3-dbgsym_VERSION_ARCH.ddeb (the layout of
# Debian's own -dbgsym packages: /usr/lib/debug/.build-id/xx/rest.debug) and
# leaves the staged programs stripped, each with a link to its symbols.
# CPack's own debuginfo package lists absolute build paths in its md5sums, so
# the split is done here.
find_program(OBJCOPY objcopy REQUIRED)
find_program(READELF readelf REQUIRED)
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(DPKG dpkg REQUIRED)

set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
set(package ${CPACK_PACKAGE_NAME}-dbgsym)
set(dbgsym ${CPACK_TOPLEVEL_DIRECTORY}/${package})
file(REMOVE_RECURSE ${dbgsym})

file(GLOB programs ${stage}/usr/bin/*)
set(build_ids)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${READELF} -n ${program} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
  if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no build ID")
  endif()
  list(APPEND build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  set(debug_file ${dbgsym}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  get_filename_component(debug_dir ${debug_file} DIRECTORY)
  file(MAKE_DIRECTORY ${debug_dir})
  execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${program} ${debug_file}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${OBJCOPY} --strip-unneeded --remove-section=.comment
                          --add-gnu-debuglink=${debug_file} ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT build_ids)
  message(FATAL_ERROR "no program in ${stage}/usr/bin to split")
endif()

# The documentation of the package it belongs to, as debhelper links it.
file(MAKE_DIRECTORY ${dbgsym}/usr/share/doc)
file(CREATE_LINK ${CPACK_PACKAGE_NAME} ${dbgsym}/usr/share/doc/${package} SYMBOLIC)

execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE debug_files RELATIVE ${dbgsym} ${dbgsym}/usr/lib/*)
set(md5sums "")
set(size 0)
foreach(file IN LISTS debug_files)
  file(MD5 ${dbgsym}/${file} sum)
  string(APPEND md5sums "${sum}  ${file}\n")
  file(SIZE ${dbgsym}/${file} bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()
list(JOIN build_ids " " build_ids)
file(MAKE_DIRECTORY ${dbgsym}/DEBIAN)
file(WRITE ${dbgsym}/DEBIAN/md5sums "${md5sums}")
file(WRITE ${dbgsym}/DEBIAN/control
"Package: ${package}
Source: ${CPACK_PACKAGE_NAME}
Version: ${CPACK_PACKAGE_VERSION}
Auto-Built-Package: debug-symbols
Architecture: ${arch}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${size}
Depends: ${CPACK_PACKAGE_NAME} (= ${CPACK_PACKAGE_VERSION})
Section: debug
Priority: optional
Description: debug symbols for ${CPACK_PACKAGE_NAME}
Build-Ids: ${build_ids}
")
set(ddeb ${CPACK_PACKAGE_DIRECTORY}/${package}_${CPACK_PACKAGE_VERSION}_${arch}.ddeb)
execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build ${dbgsym} ${ddeb}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "debug symbols: ${ddeb}")
