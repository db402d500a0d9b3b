# Native part: the Windows programs as a cross-compiled sub-build, then the authoring tool,
# the tests and the benchmarks.
include(ExternalProject)

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

set(QV_WIN_DIR ${CMAKE_BINARY_DIR}/win)
set(QV_SETUP_EXE ${QV_WIN_DIR}/setup.exe)
set(QV_UNINSTALL_EXE ${QV_WIN_DIR}/Uninstall.exe)
set(QV_RUN_WIN_EXES ${QV_WIN_DIR}/run/driver.exe ${QV_WIN_DIR}/run/lnkread.exe)  # quorvel run's

ExternalProject_Add(windows_programs
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${QV_WIN_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS --toolchain ${CMAKE_SOURCE_DIR}/cmake/i686-w64-mingw32.cmake
             -DCMAKE_BUILD_TYPE=Release
             -DQV_STUB_PACK=${CMAKE_BINARY_DIR}/qv_stub_pack  # packs setup's data (tool/stub_pack.h)
  BUILD_ALWAYS ON            # the sub-build tracks its own dependencies
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${QV_SETUP_EXE} ${QV_UNINSTALL_EXE} ${QV_RUN_WIN_EXES}
  USES_TERMINAL_BUILD ON)

enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

set(QV_STUB_ROOT ${CMAKE_SOURCE_DIR})
include(${CMAKE_SOURCE_DIR}/cmake/stub_pure.cmake)
add_library(qv_stub_shared STATIC ${QV_STUB_PURE})
target_include_directories(qv_stub_shared PUBLIC ${CMAKE_SOURCE_DIR})

# The same sources again under AddressSanitizer and UndefinedBehaviorSanitizer, for the
# tests that feed them malformed input.
set(QV_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_library(qv_stub_shared_asan STATIC ${QV_STUB_PURE})
target_include_directories(qv_stub_shared_asan PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(qv_stub_shared_asan PUBLIC ${QV_SANITIZE})
target_link_options(qv_stub_shared_asan PUBLIC ${QV_SANITIZE})

foreach(dir tests/unit tests/tools tool/lz tool bench tests/wine tests/fuzz)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()
# setup's build runs the data packer, a host program of this tree (tool/CMakeLists.txt).
add_dependencies(windows_programs qv_stub_pack)
include(${CMAKE_SOURCE_DIR}/cmake/install.cmake)
