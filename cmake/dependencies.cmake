# Finds the Debian-packaged libraries; third-party headers are included as system headers.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# Compression of replay and ghost files.
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)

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
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()

# Sound mixing (audio backend).
if(NOT TARGET OpenAL::OpenAL)
  find_package(OpenAL REQUIRED)
endif()
