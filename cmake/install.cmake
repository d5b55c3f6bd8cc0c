# Installation, the manual pages and the Debian package.
#
# `cmake --install build --prefix P` puts the programs and the country list
# together in P/lib/quelvar/, because the program reads the list beside its
# real path; P/bin holds links to the two programs a user runs. quelvar-v3
# stays out of P/bin: it stops with an illegal instruction on a processor
# without x86-64-v3. The package (scripts/package, CPack) keeps the list in
# /etc/quelvar/ as a conffile instead, so that an upgrade keeps a user's
# edits, and /usr/lib/quelvar/Country.Lst links to it.

set(QUELVAR_LIBDIR lib/quelvar)

# Manual pages: the version filled in, gzipped as man(1) finds them.
find_program(QUELVAR_GZIP gzip REQUIRED)
set(man_pages)
foreach(page quelvar.1 quelvar-check-list.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${QUELVAR_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})

# Links are made in the build tree and installed as links.
set(links ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${links}/bin ${links}/package)
foreach(program quelvar quelvar-check-list)
  file(CREATE_LINK ../${QUELVAR_LIBDIR}/${program} ${links}/bin/${program} SYMBOLIC)
endforeach()
file(CREATE_LINK /etc/quelvar/Country.Lst ${links}/package/Country.Lst SYMBOLIC)

install(TARGETS quelvar quelvar-v3 quelvar-check-list
  RUNTIME DESTINATION ${QUELVAR_LIBDIR} COMPONENT programs)
install(FILES ${links}/bin/quelvar ${links}/bin/quelvar-check-list
  DESTINATION bin COMPONENT programs)
install(FILES ${man_pages} DESTINATION share/man/man1 COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/copyright
  DESTINATION share/doc/quelvar COMPONENT programs)
# The examples the repository keeps, named one by one: the README's example
# session writes its label files and log into examples/, and those are
# neither kept nor shipped. The package test checks this list against the
# files git tracks there.
foreach(example customers.txt customers.csv export.csv expected/labels.txt
    expected/labels.csv expected/export-labels.csv)
  get_filename_component(example_dir ${example} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/examples/${example}
    DESTINATION share/doc/quelvar/examples/${example_dir} COMPONENT programs)
endforeach()

# The list: beside the programs in a plain installation; in the package in
# /etc, reached through a link. Neither component is in the other's way:
# the package's is left out of a plain installation, and the package
# leaves out the plain one.
install(FILES ${QUELVAR_LIST} DESTINATION ${QUELVAR_LIBDIR} COMPONENT list)
install(FILES ${QUELVAR_LIST} DESTINATION /etc/quelvar COMPONENT etc_list EXCLUDE_FROM_ALL)
install(FILES ${links}/package/Country.Lst
  DESTINATION ${QUELVAR_LIBDIR} COMPONENT etc_list EXCLUDE_FROM_ALL)

file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/etc/quelvar/Country.Lst\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelvar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tarvolin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "appends country codes to the records of a mailing list")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "QUELVAR copies a mailing list record by record and appends to each record "
  "the ISO 3166-1 numeric and alpha-3 codes of its country, taken from a "
  "country list that covers every country of ISO 3166-1 under the names "
  "people write on envelopes. A short dialogue on an 80 x 25 terminal screen "
  "asks for the files, the record layout (fixed or delimited) and where the "
  "country field stands. The answers can also come from a file. "
  "quelvar-check-list checks an edited country list.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tarvolin <quelvar@tarvolin.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# One package of the components that belong to it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL programs etc_list)
include(CPack)

# Tests of the manual pages, the installation and the package.
foreach(page quelvar.1 quelvar-check-list.1)
  add_test(NAME man.${page}
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/man_page_test.sh ${CMAKE_BINARY_DIR}/man/${page})
endforeach()
add_test(NAME install.layout
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME install.package
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package_test.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
    ${PROJECT_VERSION})
add_test(NAME install.scripts_run
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/scripts_run_test.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(install.scripts_run PROPERTIES SKIP_RETURN_CODE 77)
set_tests_properties(man.quelvar.1 man.quelvar-check-list.1 install.layout install.package
  install.scripts_run
  PROPERTIES LABELS install TIMEOUT 300)
