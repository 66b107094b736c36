# Windows: `cpack` makes a ZIP that unpacks into one folder holding both
# programs, the README, the examples and the copyright notice; manual pages
# and compressed files are of no use there. Included before install.cmake,
# whose folders it sets.
if(WIN32)
  set(CMAKE_INSTALL_BINDIR . CACHE PATH "Programs, at the top of the ZIP")
  set(CMAKE_INSTALL_DOCDIR . CACHE PATH "README and examples, beside the programs")
  set(GZIP_PROGRAM "" CACHE FILEPATH "No compressed files on Windows")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
endif()
