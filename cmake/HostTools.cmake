# The build-time generators of tools/. A native build builds them as its own
# targets. A cross build (WebAssembly) cannot run what its compiler makes, so
# it builds them with the build machine's compiler in a project of their own
# (this source tree with TYX_TOOLS_ONLY) and imports the executables.
if(NOT CMAKE_CROSSCOMPILING)
  add_subdirectory(tools)
  return()
endif()

# A native build's tools/ folder may be named instead (scripts/web --test
# does, after its native build): then they are not built a second time.
set(_tyx_tools glyph_generator icon_generator first_screen_generator)
set(TYX_HOST_TOOLS_DIR "" CACHE PATH "A native build's tools/ folder holding ${_tyx_tools}")
set(_tyx_tools_found TRUE)
foreach(tool ${_tyx_tools})
  if(NOT TYX_HOST_TOOLS_DIR OR NOT EXISTS "${TYX_HOST_TOOLS_DIR}/${tool}")
    set(_tyx_tools_found FALSE)
  endif()
endforeach()
if(_tyx_tools_found)
  foreach(tool ${_tyx_tools})
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${TYX_HOST_TOOLS_DIR}/${tool})
  endforeach()
  return()
endif()

include(ExternalProject)
set(TYX_HOST_CXX "c++" CACHE STRING "The build machine's C++ compiler, for the build-time tools of a cross build")
set(_tyx_tools_dir ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(tyx_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${_tyx_tools_dir}
  CMAKE_ARGS
    -DTYX_TOOLS_ONLY=ON
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_COMPILER=${TYX_HOST_CXX}
    -DTYX_FONT_CGA=${TYX_FONT_CGA}
    -DTYX_FONT_VGA8=${TYX_FONT_VGA8}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${_tyx_tools_dir} --target ${_tyx_tools}
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_tyx_tools_dir}/tools/glyph_generator ${_tyx_tools_dir}/tools/icon_generator
                   ${_tyx_tools_dir}/tools/first_screen_generator)
foreach(tool ${_tyx_tools})
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${_tyx_tools_dir}/tools/${tool})
  add_dependencies(${tool} tyx_host_tools)
endforeach()
unset(_tyx_tools_dir)
unset(_tyx_tools)
unset(_tyx_tools_found)
