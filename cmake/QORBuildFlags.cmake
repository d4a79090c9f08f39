# Warnings and sanitizers for the project's own targets. They are set on each target the project defines (found
# by walking its folders once every target exists), never globally, so that a parent project that adds this one
# with add_subdirectory or FetchContent keeps its own flags.

set(QOR_WARNING_FLAGS -Wall -Wextra -Wshadow -Wold-style-cast -Woverloaded-virtual -Wpedantic)
set(QOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(qor_apply_build_flags_to target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${QOR_WARNING_FLAGS} $<$<BOOL:${QOR_WERROR}>:-Werror>)
  if(QOR_SANITIZE)
    target_compile_options(${target} PRIVATE ${QOR_SANITIZER_FLAGS})
    if(NOT type STREQUAL "OBJECT_LIBRARY" AND NOT type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
  endif()
endfunction()

function(qor_apply_build_flags dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    qor_apply_build_flags_to(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    qor_apply_build_flags(${subdir})
  endforeach()
endfunction()
