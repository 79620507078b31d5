# Build-time tools (tools/*.cpp) for a cross build: built with the build
# machine's compiler in a nested native build during configuration, then
# imported under their usual target names, so `COMMAND textc` in a custom
# command runs the native tool.
#
# PC_HOST_TOOLS_DIR may name a folder that already holds the built tools;
# then nothing is built here.
set(PC_HOST_TOOLS_DIR "" CACHE PATH "Folder with native build-time tools (empty: build them)")

file(GLOB _pc_tool_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
if(PC_HOST_TOOLS_DIR)
  set(_pc_tools_dir ${PC_HOST_TOOLS_DIR})
else()
  set(_pc_tools_build ${CMAKE_BINARY_DIR}/host-tools)
  set(_pc_tools_dir ${_pc_tools_build})
  # A changed tool source, or the byte classes the table generator shares
  # with the converter, configures again, which rebuilds the tools.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_pc_tool_sources}
               ${CMAKE_SOURCE_DIR}/src/terminal/sjis.hpp)
  # The cross toolchain lives in this build's cache, not in the environment:
  # a fresh configure without the toolchain file gets the native compiler.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS
            ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR}/cmake/host-tools -B ${_pc_tools_build}
            -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release
    RESULT_VARIABLE _pc_result OUTPUT_QUIET)
  if(NOT _pc_result EQUAL 0)
    message(FATAL_ERROR "Configuring the native build-time tools failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${_pc_tools_build} RESULT_VARIABLE _pc_result OUTPUT_QUIET)
  if(NOT _pc_result EQUAL 0)
    message(FATAL_ERROR "Building the native build-time tools failed")
  endif()
endif()

foreach(src IN LISTS _pc_tool_sources)
  get_filename_component(tool ${src} NAME_WE)
  if(NOT EXISTS ${_pc_tools_dir}/${tool})
    message(FATAL_ERROR "No native build-time tool ${tool} in ${_pc_tools_dir}")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${_pc_tools_dir}/${tool})
endforeach()
