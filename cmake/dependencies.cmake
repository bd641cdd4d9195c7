# Finds the Debian-packaged libraries; third-party headers are included as system headers.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

# SQLite, zstd and stb go into the programs from their archives where Debian ships them: a shared
# library costs every process its loading (its symbols, relocations and the pages around them,
# about 1 MB of a headless race's memory for these three), an archive only the code a program
# runs.
find_library(APEX_SQLITE3_ARCHIVE libsqlite3.a)
if(APEX_SQLITE3_ARCHIVE)
  set(SQLite3_LIBRARY "${APEX_SQLITE3_ARCHIVE}")
endif()
find_package(SQLite3 REQUIRED)
if(SQLite3_LIBRARY MATCHES "\\.a$")
  set_property(TARGET SQLite::SQLite3 APPEND PROPERTY INTERFACE_LINK_LIBRARIES
    m ${CMAKE_DL_LIBS} Threads::Threads)
endif()
# pkg-config's libraries as archives first (searched again at each configure, so a build folder
# made before follows too).
macro(apex_pkg_archive prefix module library)
  set(APEX_LIBRARY_SUFFIXES ${CMAKE_FIND_LIBRARY_SUFFIXES})
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a ${CMAKE_FIND_LIBRARY_SUFFIXES})
  unset(pkgcfg_lib_${prefix}_${library} CACHE)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${module})
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${APEX_LIBRARY_SUFFIXES})
endmacro()
# Compression of replay and ghost files.
apex_pkg_archive(ZSTD libzstd zstd)

if(APEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(APEX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Window, GL loader, UI drawing and images (renderer and UI).
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 CONFIG REQUIRED)
endif()
if(NOT TARGET PkgConfig::EPOXY)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()
if(NOT TARGET PkgConfig::IMGUI)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
endif()
if(NOT TARGET PkgConfig::STB)
  apex_pkg_archive(STB stb stb)
endif()

# Sound mixing (audio backend).
if(NOT TARGET OpenAL::OpenAL)
  find_package(OpenAL REQUIRED)
endif()
