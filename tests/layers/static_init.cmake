# No code of ours runs before main(): no object of the programs' libraries or
# of the programs themselves has a dynamic initializer (a static constructor,
# or a destructor registered at start-up).  GCC names each such routine
# _GLOBAL__sub_I_<first object of the file>.
#   cmake -DBUILD_DIR=... -DNM=... -P static_init.cmake

file(GLOB_RECURSE archives ${BUILD_DIR}/libqz_*.a)
# The tests' own code, the benchmarks and the fuzz targets are not the programs'.
list(FILTER archives EXCLUDE REGEX "^${BUILD_DIR}/(tests|bench|fuzz)/")
file(GLOB_RECURSE programs ${BUILD_DIR}/apps/*.o ${BUILD_DIR}/tools/*.o)

# The check means nothing without the libraries it looks into.
foreach(needed platform toolkit ui bank)
  if(NOT archives MATCHES "/libqz_${needed}\\.a")
    message(FATAL_ERROR "libqz_${needed}.a not found under ${BUILD_DIR}")
  endif()
endforeach()
if(NOT programs)
  message(FATAL_ERROR "no program objects found under ${BUILD_DIR}/apps")
endif()

set(found "")
foreach(f ${archives} ${programs})
  execute_process(COMMAND ${NM} ${f} OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${f}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(member "")
  foreach(line ${lines})
    if(line MATCHES "^(.+\\.o):$")
      set(member "(${CMAKE_MATCH_1})")
    elseif(line MATCHES " _GLOBAL__sub_I_(.*)$")
      list(APPEND found "${f}${member}: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()

if(found)
  list(JOIN found "\n  " shown)
  message(FATAL_ERROR "code runs before main() in:\n  ${shown}")
endif()
list(LENGTH archives na)
list(LENGTH programs np)
message(STATUS "no static constructors in ${na} libraries and ${np} program objects")
