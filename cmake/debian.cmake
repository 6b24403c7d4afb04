# The Debian packages: who makes them, and the files Debian's policy asks of
# each one (copyright, NOTICE, changelog.Debian.gz, the upstream changelog,
# lintian overrides), installed under /usr/share/doc/<package> when
# MYBOOK_DEBIAN_PACKAGES is on. cmake/package.cmake turns the components
# into packages with these names.
# CMakeLists.txt includes it before the components' install rules, which
# take their documents' directory from mybook_doc_dir.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(MYBOOK_DEB_MAINTAINER "mybook developers <mybook-devel@lists.example.org>")
# Component, package.
set(MYBOOK_DEB_PACKAGES
  runtime libmybook0
  development libmybook-dev
  tool booktool)
if(MYBOOK_PYTHON)
  list(APPEND MYBOOK_DEB_PACKAGES python python3-mybook)
endif()

# Where a component's documents go: its package's own directory in the
# Debian packages, the project's elsewhere.
function(mybook_doc_dir component out)
  set(dir ${CMAKE_INSTALL_DOCDIR})
  list(FIND MYBOOK_DEB_PACKAGES ${component} i)
  if(MYBOOK_DEBIAN_PACKAGES AND i GREATER_EQUAL 0)
    math(EXPR i "${i} + 1")
    list(GET MYBOOK_DEB_PACKAGES ${i} package)
    set(dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

if(NOT MYBOOK_DEBIAN_PACKAGES)
  return()
endif()

find_program(GZIP gzip REQUIRED)
set(deb_dir ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${deb_dir})

# The newest section of CHANGELOG.md ("## 0.1.0 - 2026-12-26") is this
# version's: its date is the packages' changelog date, so that the same
# sources make the same packages.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest REGEX "^## [0-9]" LIMIT_COUNT 1)
if(NOT newest MATCHES "^## ([0-9.]+) - ([0-9]+-[0-9]+-[0-9]+)$")
  message(FATAL_ERROR "CHANGELOG.md: no section \"## VERSION - YYYY-MM-DD\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest section is ${CMAKE_MATCH_1}, "
    "the project's version ${PROJECT_VERSION}: add its section")
endif()
execute_process(COMMAND env LC_ALL=C date -u -R -d "${CMAKE_MATCH_2} 12:00"
  OUTPUT_VARIABLE deb_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The upstream changelog, gzipped as Debian wants it.
add_custom_command(OUTPUT ${deb_dir}/changelog.gz
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/CHANGELOG.md > ${deb_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set(deb_outputs ${deb_dir}/changelog.gz)

set(packages ${MYBOOK_DEB_PACKAGES})
while(packages)
  list(POP_FRONT packages component package)
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  file(WRITE ${deb_dir}/${package}.changelog.Debian
    "${package} (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Upstream release ${PROJECT_VERSION}: see changelog.gz beside this file.\n\n"
    " -- ${MYBOOK_DEB_MAINTAINER}  ${deb_date}\n")
  add_custom_command(OUTPUT ${deb_dir}/${package}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${deb_dir}/${package}
    COMMAND ${GZIP} -9nc ${deb_dir}/${package}.changelog.Debian
            > ${deb_dir}/${package}/changelog.Debian.gz
    DEPENDS ${deb_dir}/${package}.changelog.Debian)
  list(APPEND deb_outputs ${deb_dir}/${package}/changelog.Debian.gz)
  install(FILES ${deb_dir}/${package}/changelog.Debian.gz ${deb_dir}/changelog.gz
                ${PROJECT_SOURCE_DIR}/NOTICE
    DESTINATION ${doc} COMPONENT ${component})
  install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION ${doc}
    RENAME copyright COMPONENT ${component})
  set(overrides ${PROJECT_SOURCE_DIR}/cmake/debian/${package}/lintian-overrides)
  if(EXISTS ${overrides})
    install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
      RENAME ${package} COMPONENT ${component})
  endif()
endwhile()
add_custom_target(mybook_debian_files ALL DEPENDS ${deb_outputs})
