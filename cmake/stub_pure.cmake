# Sources shared verbatim with the stub: every stub source that makes no system call (it
# includes neither windows.h nor setup/shared.h) is compiled for the host too, so the tool,
# the tests and the fuzz targets run exactly the code that ships. Sets QV_STUB_PURE from
# the tree at QV_STUB_ROOT.
file(GLOB QV_STUB_CANDIDATES CONFIGURE_DEPENDS
  ${QV_STUB_ROOT}/setup/*/*.cpp ${QV_STUB_ROOT}/common/*.cpp)
set(QV_STUB_PURE "")
foreach(f ${QV_STUB_CANDIDATES})
  file(STRINGS ${f} uses_windows REGEX "#include (<windows.h>|\"setup/shared.h\")")
  if(NOT uses_windows AND NOT f MATCHES "/common/rt.cpp$")
    list(APPEND QV_STUB_PURE ${f})
  endif()
endforeach()
