# Sources shared verbatim with the stub: every stub source that makes no system call is
# compiled for the host too, so the tool, the tests and the fuzz targets run exactly the
# code that ships. (rt.cpp is left out: the host has its own memset and memcpy.) Sets
# QV_STUB_PURE, as full paths below QV_STUB_ROOT.
set(QV_STUB_PURE
  common/header.cpp
  common/text.cpp
  common/uninstall_log.cpp
  setup/install/dir_limit.cpp
  setup/install/link_path.cpp
  setup/install/script.cpp
  setup/install/setup_path.cpp
  setup/startup/container.cpp
  setup/startup/crc32.cpp
  setup/startup/requirements.cpp
  setup/startup/unpack.cpp
  setup/wizard/pages.cpp
  setup/wizard/path_check.cpp
  setup/wizard/texts.cpp)
list(TRANSFORM QV_STUB_PURE PREPEND ${QV_STUB_ROOT}/)
