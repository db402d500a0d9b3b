# The two Windows programs, cross-compiled without any C runtime.

enable_language(RC)
enable_language(ASM)  # the import tables (common/import_table.inc)

# Compiler flags, each with its reason:
set(QV_WIN_CXXFLAGS
  -Oz                                # size is the product: the stub must stay a few KB
                                     # (-Oz over -Os: 72 bytes less code in setup)
  -flto                              # whole-program: inlines single callers, drops dead code (-1.5 KB)
  -std=c++17                         # the project's language level (the subset that needs no runtime)
  -ffreestanding                     # no hosted C library behind us
  -march=i386                        # Windows 95 runs on a 386: no cmov or other later
                                     # instructions (Debian's default is the Pentium Pro)
  -fno-exceptions                    # no unwinder without the runtime; nothing throws
  -fno-rtti                          # no typeinfo tables
  -fno-threadsafe-statics            # no __cxa_guard_* calls; one thread anyway
  -fno-asynchronous-unwind-tables    # no .eh_frame bytes for unwinding we never do
  -fno-unwind-tables                 # nor unwind tables of any other kind
  -fno-stack-protector               # no __stack_chk_* from a library we do not link
  -fno-stack-check                   # no stack probing calls either
  -mno-stack-arg-probe               # no __chkstk_ms; frames stay far below one page
  -mpreferred-stack-boundary=2       # 4-byte stack alignment, as Win32 gives it: no realignment code
  -ffunction-sections -fdata-sections  # lets --gc-sections drop whatever is unused
  -fno-ident                         # no .comment with the compiler version
  -malign-data=abi                   # no 32-byte padding of every array of 32 bytes or more
  -fomit-frame-pointer               # one more free register, no frame set-up: smaller code
  -fno-tree-loop-optimize            # no loop versioning or unrolled copies: our loops run a
                                     # few times each (-52 bytes); the decoder is exempt, below
  -fno-caller-saves                  # values that live across calls stay in registers the callee
                                     # keeps, not saved and restored around each call (-16 bytes)
  -fno-optimize-sibling-calls        # tail calls turned into jumps: here they cost more bytes in
                                     # argument moves than the call and return (-8 bytes)
  -Wall -Wextra -Wno-unused-parameter  # warnings; Win32 callbacks have parameters we ignore
)

# Linker flags, each with its reason:
set(QV_WIN_LDFLAGS
  -nostdlib                          # no CRT start-up, no msvcrt, no libgcc, no libstdc++
  -Oz -flto                          # the link-time optimisation runs here, with the same goal
  -Wl,--subsystem,windows:4.0        # GUI program; subsystem 4.0 so that Windows 95 loads it
  -Wl,--major-os-version,4 -Wl,--minor-os-version,0  # OS version 4.0 likewise, for 95 and NT 4
  -Wl,--disable-dynamicbase          # fixed image base: no .reloc section to carry
  -Wl,--disable-reloc-section        # (ld still writes an empty one without this)
  -Wl,--disable-nxcompat             # 9x and NT 4 know no DEP; keep DllCharacteristics 0
  -Wl,--gc-sections                  # drop unreferenced functions and data
  -Wl,--file-alignment,512           # the smallest alignment every Windows loader accepts
  -Wl,--section-alignment,4096       # the page size, which the 9x loader requires
  -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/tiny.ld  # three sections, no padding for near-empty ones
  -Wl,--no-insert-timestamp          # identical sources give identical bytes
  -s                                 # no symbols in the shipped file
)

set(CMAKE_CXX_FLAGS "")
set(CMAKE_CXX_FLAGS_RELEASE "")
set(CMAKE_CXX_FLAGS_DEBUG "")
set(CMAKE_EXE_LINKER_FLAGS "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_C_STANDARD_LIBRARIES "")
# windres: the resource scripts include their files relative to these folders.
set(CMAKE_RC_FLAGS "-I${CMAKE_SOURCE_DIR} -I${CMAKE_BINARY_DIR} -c 1252")

# The sizes come from the format header: a change there must configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/package.h)
file(STRINGS ${CMAKE_SOURCE_DIR}/common/package.h QV_STUB_LINE REGEX "^#define STUB_SIZE ")
string(REGEX REPLACE "^#define STUB_SIZE ([0-9]+).*" "\\1" QV_STUB_SIZE "${QV_STUB_LINE}")
file(STRINGS ${CMAKE_SOURCE_DIR}/common/package.h QV_UN_LINE REGEX "^#define UNINSTALLER_SIZE ")
string(REGEX REPLACE "^#define UNINSTALLER_SIZE ([0-9]+).*" "\\1" QV_UNINSTALLER_SIZE "${QV_UN_LINE}")

set_source_files_properties(${CMAKE_SOURCE_DIR}/common/rt.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;-fno-builtin;-fno-lto")
# (-fno-lto: gcc emits calls to memset/memcpy after the link-time optimisation has run, so
# they must come from an ordinary object, or they would have been dropped as unused.)

# The decoder and the CRC-32 run once per package byte: cmake/decoder_flags.cmake says why
# they are compiled as they are.
include(${CMAKE_SOURCE_DIR}/cmake/decoder_flags.cmake)
set_source_files_properties(${CMAKE_SOURCE_DIR}/setup/startup/unpack.cpp
                            ${CMAKE_SOURCE_DIR}/setup/startup/crc32.cpp PROPERTIES
  COMPILE_OPTIONS "${QV_DECODER_FLAGS}")

# The data packer that finishes setup (tool/stub_pack), a host program of the native build.
if(NOT QV_STUB_PACK)
  message(FATAL_ERROR "QV_STUB_PACK (the host program tool/stub_pack) is not set: configure the "
                      "top-level project, which builds it and then this tree")
endif()

# ENTRY: the entry point, a void __stdcall function of our own (no C runtime start-up).
# PACK: the program's data section is packed behind its resources and decoded at start-up.
function(qv_windows_program target size)
  cmake_parse_arguments(P "PACK" "ENTRY" "SOURCES" ${ARGN})
  add_executable(${target} WIN32 ${P_SOURCES})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QV_WIN_CXXFLAGS}>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # The link map (build/win/NAME.map) shows where every byte of the program comes from:
  # which function, text or import lands in which section, at what address and size.
  target_link_options(${target} PRIVATE ${QV_WIN_LDFLAGS} -Wl,-e,_${P_ENTRY}@0
                      -Wl,-Map,${CMAKE_BINARY_DIR}/${target}.map)
  # (LINK_DEPENDS: a change of the linker script, or of the packer, links again; ninja
  # does not see them otherwise.)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                        LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/tiny.ld;${QV_STUB_PACK}")
  if(P_PACK)
    # The data section packed; the file as linked is kept beside it, as NAME.linked.exe.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${CMAKE_BINARY_DIR}/${target}.linked.exe
      COMMAND ${QV_STUB_PACK} ${CMAKE_BINARY_DIR}/${target}.linked.exe $<TARGET_FILE:${target}>
      VERBATIM)
  endif()
  # The file must be exactly `size` bytes: report its sections, then fill the program up
  # to it, or fail with the number of bytes it is over.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DSIZE=${size} -DNAME=${target}
            -DOBJDUMP=${CMAKE_OBJDUMP} -P ${CMAKE_SOURCE_DIR}/cmake/fit.cmake
    VERBATIM)
endfunction()

file(GLOB QV_COMMON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/common/*.cpp ${CMAKE_SOURCE_DIR}/common/*.S)
file(GLOB QV_UNINSTALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/uninstall/*.cpp)
file(GLOB QV_SETUP_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/setup/startup/*.cpp
  ${CMAKE_SOURCE_DIR}/setup/wizard/*.cpp
  ${CMAKE_SOURCE_DIR}/setup/install/*.cpp)

qv_windows_program(Uninstall ${QV_UNINSTALLER_SIZE} ENTRY entry
  SOURCES ${QV_UNINSTALL_SOURCES} ${QV_COMMON_SOURCES} ${CMAKE_SOURCE_DIR}/uninstall/uninstall.rc
          ${CMAKE_SOURCE_DIR}/uninstall/imports.S)

qv_windows_program(setup ${QV_STUB_SIZE} ENTRY start PACK
  SOURCES ${QV_SETUP_SOURCES} ${QV_COMMON_SOURCES} ${CMAKE_SOURCE_DIR}/setup/resources/setup.rc
          ${CMAKE_SOURCE_DIR}/setup/resources/imports.S)
# setup carries the finished Uninstall.exe as its resource "FILE" 1.
add_dependencies(setup Uninstall)
set_source_files_properties(${CMAKE_SOURCE_DIR}/setup/resources/setup.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/Uninstall.exe;${CMAKE_SOURCE_DIR}/setup/resources/dialog.rc;${CMAKE_SOURCE_DIR}/setup/resources/dialog.h;${CMAKE_SOURCE_DIR}/setup/resources/setup.ico;${CMAKE_SOURCE_DIR}/common/quorvel.manifest")
# windres reports no dependencies of its own.
set_source_files_properties(${CMAKE_SOURCE_DIR}/uninstall/uninstall.rc PROPERTIES
  OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/uninstall/uninstall.ico;${CMAKE_SOURCE_DIR}/common/quorvel.manifest")

# The Wine harness's programs ship with the tool (quorvel run); the test-only ones (fixture
# DLLs) live with the tests.
add_subdirectory(${CMAKE_SOURCE_DIR}/tool/run/win ${CMAKE_BINARY_DIR}/run)
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win/CMakeLists.txt)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/win ${CMAKE_BINARY_DIR}/tests)
endif()
