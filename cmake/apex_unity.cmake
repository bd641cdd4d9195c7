# The debug build compiles in batches of files (a unity build) to keep the test run short. A file
# whose file-local helpers share a name with those of a file in the same batch is compiled on its
# own there: list it here (path from the source root). tools/build_debug.sh adds the files of a
# batch that fails to APEX_UNITY_ALONE_EXTRA (absolute paths) and builds again, so a clash made
# since costs a slower build, not a failed one.
set(APEX_UNITY_ALONE
  src/platform/core/random.cpp
  src/platform/content/object_spec_builder.cpp
  src/platform/content/template_library.cpp
  src/platform/render/quality_settings.cpp
  src/platform/ads/local_ad_settings.cpp
  src/platform/physics/rigidbody.cpp
  src/platform/physics/shape_builder.cpp
  src/platform/physics/physics_world.cpp
  src/platform/store/store.cpp
  src/main/sweep_command.cpp
  src/report/sweep_summary.cpp
  src/replay/replay_manager.cpp)

set(APEX_UNITY_ALONE_EXTRA "" CACHE STRING
  "Source files (absolute paths) compiled on their own in a unity build, besides APEX_UNITY_ALONE")

# Marks the listed files of every target of `folder` and the folders below it.
function(apex_unity_alone_in folder files)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${folder})
      if(path IN_LIST files)
        set_source_files_properties(${path} DIRECTORY ${folder}
          PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    apex_unity_alone_in(${child} "${files}")
  endforeach()
endfunction()

# Call at the end of the top-level CMakeLists.txt, once every target is made.
function(apex_unity_exceptions)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(files "")
  foreach(file IN LISTS APEX_UNITY_ALONE)
    list(APPEND files ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  foreach(file IN LISTS APEX_UNITY_ALONE_EXTRA)
    get_filename_component(path ${file} ABSOLUTE)
    list(APPEND files ${path})
  endforeach()
  apex_unity_alone_in(${CMAKE_SOURCE_DIR} "${files}")
endfunction()
