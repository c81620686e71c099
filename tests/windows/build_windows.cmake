# Builds what the Wine test runs, as a test of its own that the Wine test
# requires: Belvo3.exe through the windows preset, exactly as `make windows`
# does (its own build decides what is out of date), and the probe with the
# same toolchain. Usage: cmake -DSOURCE_DIR=... -DPROBE_BUILD_DIR=... -P build_windows.cmake
foreach(tool i686-w64-mingw32-g++ i686-w64-mingw32-windres)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message(FATAL_ERROR "the machine lacks ${tool} (Debian: g++-mingw-w64-i686, binutils-mingw-w64-i686; "
                        "scripts/install-deps installs them)")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE result
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${result}):\n${output}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --preset windows)
run(${CMAKE_COMMAND} --build --preset windows --parallel)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/windows/probe -B ${PROBE_BUILD_DIR}
    --toolchain ${SOURCE_DIR}/cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${PROBE_BUILD_DIR})
message(STATUS "built ${SOURCE_DIR}/build-windows/src/Belvo3.exe and ${PROBE_BUILD_DIR}/wine_probe.exe")
