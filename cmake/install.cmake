# What `cmake --install` puts under the prefix: the runner in bin/, the module
# in lib/kevra/ (where the runner looks for it from ../lib/kevra), the host
# library with its headers and a package for find_package(khost), the README.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS kevra-run RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kevra_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kevra)

# The host library's headers include the interface records of platform/; both
# go under include/kevra so that the prefix's include directory gets no
# directory named as generally as "platform".
set_target_properties(kevra_host PROPERTIES EXPORT_NAME khost OUTPUT_NAME khost)
install(TARGETS kevra_host EXPORT khostTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/include/khost DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kevra)
install(FILES ${PROJECT_SOURCE_DIR}/platform/include/platform/plugin_api.h
              ${PROJECT_SOURCE_DIR}/platform/include/platform/dialog.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kevra/platform)
set(KHOST_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/khost)
install(EXPORT khostTargets NAMESPACE khost:: DESTINATION ${KHOST_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/khost/khostConfig.cmake.in
  ${PROJECT_BINARY_DIR}/khostConfig.cmake INSTALL_DESTINATION ${KHOST_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/khostConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/khostConfig.cmake ${PROJECT_BINARY_DIR}/khostConfigVersion.cmake
        DESTINATION ${KHOST_CMAKE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual page is the runner's --help and --version as help2man lays them out.
find_program(KEVRA_HELP2MAN help2man)
if(KEVRA_HELP2MAN)
  set(KEVRA_MAN_PAGE ${PROJECT_BINARY_DIR}/man/kevra-run.1)
  add_custom_command(OUTPUT ${KEVRA_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${KEVRA_HELP2MAN} --no-info --section=1
            "--name=run video through a chain of the kevra filters" --output=${KEVRA_MAN_PAGE} $<TARGET_FILE:kevra-run>
    DEPENDS kevra-run VERBATIM)
  add_custom_target(kevra-run-man ALL DEPENDS ${KEVRA_MAN_PAGE})
  install(FILES ${KEVRA_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual page for kevra-run")
endif()
