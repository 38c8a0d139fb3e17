# The header-only libraries (Boost.Math, CLI11, nlohmann-json) for a cross build. Their CMake
# packages name the build machine's /usr/include, which would put its C library's headers before
# the target's; a folder of links to just their own headers stands in, under the same target
# names, which the packages' files then take as already there.
set(tarnwick_host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${tarnwick_host_headers})
foreach(entry boost CLI nlohmann)
  if(NOT EXISTS /usr/include/${entry})
    message(FATAL_ERROR "/usr/include/${entry} is missing (scripts/setup.sh installs the header-only libraries)")
  endif()
  file(CREATE_LINK /usr/include/${entry} ${tarnwick_host_headers}/${entry} SYMBOLIC)
endforeach()
foreach(target Boost::headers CLI11::CLI11 nlohmann_json::nlohmann_json)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${tarnwick_host_headers})
endforeach()
