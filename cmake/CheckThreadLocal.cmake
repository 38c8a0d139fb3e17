# Fails when a source file declares a `thread_local` object other than a pointer or a plain
# value. A thread-local object with a destructor is destroyed when its thread ends, and with
# mingw-w64's emulated thread-local storage that destructor runs on storage already freed (a
# heap fault on Windows, invisible on Linux): space kept between calls is lent from
# estimation/ScratchSpace.h instead.
#   cmake -DSOURCE_DIR=<checkout> -P cmake/CheckThreadLocal.cmake
set(scalar "bool|char|int|unsigned|long|float|double|std::size_t|std::u?int(8|16|32|64)_t")
cmake_policy(SET CMP0009 NEW)
set(faults "")
# The checkout's folders, not the build trees in it.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(sources "")
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT folder MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endif()
endforeach()
foreach(source IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "thread_local")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*//")
      continue() # a comment
    endif()
    if(line MATCHES "thread_local[ \t]+(const[ \t]+)?([A-Za-z_][A-Za-z_0-9:]*)[ \t]*(\\*?)")
      if(CMAKE_MATCH_3 STREQUAL "*" OR CMAKE_MATCH_2 MATCHES "^(${scalar})$")
        continue()
      endif()
    endif()
    string(STRIP "${line}" line)
    string(APPEND faults "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "thread_local objects that are not pointers or plain values "
                      "(use estimation/ScratchSpace.h):${faults}")
endif()
