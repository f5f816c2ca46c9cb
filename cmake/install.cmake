# What "make install" puts under the prefix, and the Debian package built
# from the same rules by CPack ("make deb"):
#   bin/zemrak
#   share/man/man1/zemrak.1.gz              the manual, English
#   share/man/ja/man1/zemrak.1.gz           the manual, Japanese (UTF-8)
#   share/doc/zemrak/copyright
#   share/doc/zemrak/examples/              profile and list files for
#                                           today's sources, and the MS-DOS
#                                           example tree (dos/)
# The manual pages are compressed as Debian's policy asks (gzip -9n: no
# name or time stamp in the header, so the bytes depend on the text alone).

set(ZEMRAK_DOC_DIR share/doc/zemrak)

# Before anything is copied: every directory of the installation that does
# not exist yet is written down, so that "make uninstall" removes the
# directories this installation made, and no other.
set(ZEMRAK_INSTALL_DIRS bin share/man/man1 share/man/ja/man1 ${ZEMRAK_DOC_DIR}/examples/dos/screen
  ${ZEMRAK_DOC_DIR}/examples/vim)
# A second installation over the first keeps the first one's record.
install(CODE "
  set(created \"\")
  if(EXISTS \"${CMAKE_BINARY_DIR}/install_dirs.txt\")
    file(STRINGS \"${CMAKE_BINARY_DIR}/install_dirs.txt\" created)
  endif()
  foreach(relative ${ZEMRAK_INSTALL_DIRS})
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${relative}\")
    while(NOT dir STREQUAL \"/\" AND NOT dir STREQUAL \"\" AND NOT EXISTS \"\${dir}\")
      list(APPEND created \"\${dir}\")
      get_filename_component(dir \"\${dir}\" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES created)
  string(REPLACE \";\" \"\\n\" created \"\${created}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/install_dirs.txt\" \"\${created}\\n\")
")

install(TARGETS zemrak RUNTIME DESTINATION bin)

find_program(ZEMRAK_GZIP gzip REQUIRED)
set(ZEMRAK_MAN_OUT ${CMAKE_BINARY_DIR}/man)
add_custom_command(
  OUTPUT ${ZEMRAK_MAN_OUT}/en/zemrak.1.gz ${ZEMRAK_MAN_OUT}/ja/zemrak.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEMRAK_MAN_OUT}/en ${ZEMRAK_MAN_OUT}/ja
  COMMAND ${ZEMRAK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/zemrak.1 > ${ZEMRAK_MAN_OUT}/en/zemrak.1.gz
  COMMAND ${ZEMRAK_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/doc/zemrak.ja.1 > ${ZEMRAK_MAN_OUT}/ja/zemrak.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/zemrak.1 ${CMAKE_SOURCE_DIR}/doc/zemrak.ja.1
  COMMENT "Compressing the manual pages")
add_custom_target(zemrak_manual ALL
  DEPENDS ${ZEMRAK_MAN_OUT}/en/zemrak.1.gz ${ZEMRAK_MAN_OUT}/ja/zemrak.1.gz)

install(FILES ${ZEMRAK_MAN_OUT}/en/zemrak.1.gz DESTINATION share/man/man1)
install(FILES ${ZEMRAK_MAN_OUT}/ja/zemrak.1.gz DESTINATION share/man/ja/man1)
install(FILES doc/copyright DESTINATION ${ZEMRAK_DOC_DIR})
install(FILES doc/examples/zemrak.ini doc/examples/uputfile.lst doc/examples/uputdata.lst
  doc/examples/keyword.lst DESTINATION ${ZEMRAK_DOC_DIR}/examples)
install(FILES doc/examples/vim/zemrak.ini DESTINATION ${ZEMRAK_DOC_DIR}/examples/vim)
install(DIRECTORY examples/dos DESTINATION ${ZEMRAK_DOC_DIR}/examples)

# After everything is copied: the files installed, below DESTDIR, which
# CMake's own manifest leaves out, added to those of every earlier
# installation from this build directory (another PREFIX or DESTDIR), so
# that "make uninstall" removes them all.
install(CODE "
  set(installed \"\")
  if(EXISTS \"${CMAKE_BINARY_DIR}/install_files.txt\")
    file(STRINGS \"${CMAKE_BINARY_DIR}/install_files.txt\" installed)
  endif()
  foreach(file \${CMAKE_INSTALL_MANIFEST_FILES})
    list(APPEND installed \"\$ENV{DESTDIR}\${file}\")
  endforeach()
  list(REMOVE_DUPLICATES installed)
  string(REPLACE \";\" \"\\n\" installed \"\${installed}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/install_files.txt\" \"\${installed}\\n\")
")

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemrak)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "zemrak maintainers <maintainers@users.noreply.c-seed-26ce837a.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The architecture is the build machine's (dpkg --print-architecture), the
# dependencies are worked out by dpkg-shlibdeps from the program's libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tags file writer for C sources, MS-DOS and PC-9801 style")
# The lines after the summary, which CPack puts first: it indents them by
# one blank, as the control file's format wants; a lone "." is an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "zemrak reads C sources (.c and .h), also old MS-DOS and NEC PC-9801 code
with Shift-JIS comments and strings, and writes a tags file: one line for
each function definition, global variable, typedef name, structure tag and
member, goto label and #define macro, built from a template such as
[file]([num]):[data], so that an editor (Vim's quickfix list, Emacs's
compilation mode) can jump to each name.
.
It follows #include directives in place, scans every file once, searches
subdirectories, takes file lists from response files and reads its options
from a zemrak.ini profile and three list files. The package holds the
program, its manual in English and Japanese, and example files.")
include(CPack)
