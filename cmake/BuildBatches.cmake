# Build settings that keep the builds short where the compile time goes
# (measured in docs/ci.md): the tests, whose files spend most of their time
# on GoogleTest's headers and templates, and the option parser, whose files
# each compiled all of the header-only CLI11.
#
# Both compile several source files as one translation unit (a unity build),
# so the shared headers and templates are compiled once per batch. A name that
# two files of one batch both define at file scope (in an anonymous namespace
# or `static`) is then an error: rename one of them, or give the file the
# source property SKIP_UNITY_BUILD_INCLUSION. TYX_BATCH_BUILD=OFF compiles
# every file on its own again.

option(TYX_BATCH_BUILD "Compile the tests and the option parser in batches (unity builds)" ON)
option(TYX_TESTS_UNOPTIMIZED
       "Compile the tests' own code without optimisation; the code under test keeps the build type's" OFF)

# For every target made from here on in the calling folder and the folders
# below it (the tests): files compiled eight at a time, and with
# TYX_TESTS_UNOPTIMIZED at -O0. A macro, so that it sets the caller's scope.
macro(tyx_test_build_settings)
  if(TYX_BATCH_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(TYX_TESTS_UNOPTIMIZED)
    # After the build type's flags on the command line, so this one counts.
    add_compile_options(-O0)
  endif()
endmacro()

# All sources of `target` in one translation unit: for a target whose files
# share a heavy header-only library, which each of them would otherwise
# compile in full (CLI11: about 15 s a file).
function(tyx_compile_as_one target)
  if(TYX_BATCH_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
  endif()
endfunction()
