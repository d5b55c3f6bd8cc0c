# Fuzz targets: every <folder>/<name>_fuzz.cc becomes the libFuzzer program
# <name>_fuzz, linked with its folder's library. The libraries themselves are
# instrumented by the top-level -fsanitize=fuzzer-no-link; this adds
# libFuzzer's driver. `ninja fuzz_targets` builds them all.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUELVAR_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++")
endif()

set(quelvar_fuzz_folders console util countries records main tools)

# clang before 15 cannot compile libstdc++'s std::source_location, which the
# run-time errors use for their addresses; a stand-in is included first then.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <source_location>
int main() { return static_cast<int>(std::source_location::current().line()); }"
  QUELVAR_HAS_SOURCE_LOCATION)
set(quelvar_fuzz_include)
if(NOT QUELVAR_HAS_SOURCE_LOCATION)
  set(quelvar_fuzz_include -include ${CMAKE_SOURCE_DIR}/cmake/source_location_compat.h)
  foreach(folder IN LISTS quelvar_fuzz_folders)
    target_compile_options(q_${folder} PRIVATE ${quelvar_fuzz_include})
    target_compile_options(q_${folder}_v3 PRIVATE ${quelvar_fuzz_include})
  endforeach()
endif()

add_custom_target(fuzz_targets)
foreach(folder IN LISTS quelvar_fuzz_folders)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*_fuzz.cc)
  foreach(f IN LISTS fuzzers)
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_compile_options(${name} PRIVATE ${quelvar_fuzz_include})
    target_link_libraries(${name} PRIVATE q_${folder})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
  endforeach()
endforeach()
