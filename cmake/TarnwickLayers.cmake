# The layers of the program's code, from the bottom: the one place their order is written.
# A folder's sources include, and its libraries link, only its own folder and the folders of
# lower layers; the folders of one layer are independent of each other. The test
# source_rules.layers (cmake/CheckLayers.cmake) holds every source file and library to it.
set(TARNWICK_LAYERS
  "common"                           # number formats, output files, CSV, text, the input field
  "distrib matrix platform"          # distributions; correlation matrices; folders and the desktop's services
  "estimation"                       # the Monte Carlo driver, the single-task estimate, the worker pool
  "analysis"                         # the methods' statistics and their output fields
  "checks controldata results chart" # input checks; the control-data file; report texts; the charts
  "methods viewer"                   # the method descriptions; the results viewer form
  "gridform"                         # the item grid's and the matrix's rules, the grid methods
  "cli worksheet web"                # the front ends: tarnwick-cli, the worksheet form, the page's module
  "app")                             # the desktop programs' entries
# The folders whose code may use Qt; every other folder is Qt-free.
set(TARNWICK_QT_FOLDERS platform chart viewer worksheet app)
# Folders that hold no program code of their own.
set(TARNWICK_NON_LAYER_FOLDERS tests bench fuzz cmake docs scripts packaging)

# <out>: the 0-based layer of `folder`, or -1 when the table does not list it.
function(tarnwick_layer_of folder out)
  set(layer 0)
  foreach(row IN LISTS TARNWICK_LAYERS)
    string(REPLACE " " ";" folders "${row}")
    if(folder IN_LIST folders)
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
    math(EXPR layer "${layer} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# <out>: "" when code in `from` may use code in `to`, else why not.
function(tarnwick_layer_fault from to out)
  set(${out} "" PARENT_SCOPE)
  if(from STREQUAL to)
    return()
  endif()
  tarnwick_layer_of(${from} a)
  tarnwick_layer_of(${to} b)
  if(b EQUAL -1)
    set(${out} "${to}/ is no layer of the program" PARENT_SCOPE)
  elseif(b EQUAL a)
    set(${out} "${to}/ is beside ${from}/ in the same layer" PARENT_SCOPE)
  elseif(b GREATER a)
    set(${out} "${to}/ lies above ${from}/" PARENT_SCOPE)
  endif()
endfunction()

# Writes `file`: one line "<folder> <target> <linked folder> <linked target>" for each library
# of the project that a target of the layers links, for the test to check.
function(tarnwick_write_layer_links file)
  set(lines "")
  # The folders this configuration builds (the desktop's only with Qt).
  get_property(built DIRECTORY ${PROJECT_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  foreach(dir IN LISTS built)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    tarnwick_layer_of(${folder} layer)
    if(layer EQUAL -1)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links)
        continue()
      endif()
      foreach(link IN LISTS links)
        if(NOT TARGET ${link})
          continue()
        endif()
        get_target_property(imported ${link} IMPORTED)
        if(imported)
          continue()
        endif()
        get_target_property(linkDir ${link} SOURCE_DIR)
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${linkDir})
        string(REGEX REPLACE "/.*" "" linked "${relative}")
        string(APPEND lines "${folder} ${target} ${linked} ${link}\n")
      endforeach()
    endforeach()
  endforeach()
  file(WRITE ${file} "${lines}")
endfunction()
