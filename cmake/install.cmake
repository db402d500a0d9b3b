# make install / make package: the tool (which carries its stub), the harness of quorvel
# run, the documentation and the demo project. PREFIX comes from the Makefile (cmake --install --prefix).
include(GNUInstallDirs)

install(TARGETS quorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# quorvel run's harness (shell files, driver.exe, lnkread.exe), which the tool looks for in
# share/quorvel/run of its prefix.
install(DIRECTORY ${CMAKE_BINARY_DIR}/run/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quorvel/run USE_SOURCE_PERMISSIONS)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/demo DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        PATTERN draw.cc EXCLUDE)

# A Debian package through CPack. The shared libraries the tool links are found by
# dpkg-shlibdeps; what `quorvel run` starts (Wine, Xvfb, jq; ImageMagick for its
# screenshots) is named by hand. The 32-bit Wine (wine32:i386)
# cannot be named: a binary package may not depend on another architecture's package, so
# `quorvel run` tells how to add it when it is missing.
get_directory_property(QV_PACKAGE_VERSION DIRECTORY ${CMAKE_SOURCE_DIR}/tool DEFINITION QV_TOOL_VERSION)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${QV_PACKAGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tiny self-extracting installers for 32-bit Windows")
set(CPACK_PACKAGE_CONTACT "The Quorvel developers <dev@quorvel.local>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcrypto is opened at run time (tool/sha256.cc), out of dpkg-shlibdeps' sight: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3 (>= 3.0.0), wine, fonts-wine, xvfb, xauth, jq, imagemagick, bash")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)

# The installed tool builds the demo from a staged install and from the unpacked package.
find_program(QV_DPKG_DEB dpkg-deb)
if(QV_DPKG_DEB)
  add_test(NAME install_staged
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/staged_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_staged PROPERTIES LABELS tool TIMEOUT 300)
endif()
