# The floors hold in the build: with the include directories a target is
# compiled with, a header of each folder it may include is found, and a
# header of every other folder is not, so that an include running upwards
# fails to build. Run by ctest as
#
#   cmake -DCOMPILER=c++ -DSOURCE_DIR=tree -DINCLUDES=file -DWORK=dir -P check_floors.cmake
#
# INCLUDES sets includes_TARGET to each target's include directories (the
# top CMakeLists.txt writes it). The table below is the one of
# docs/architecture.md: what each library (and the tool beside them) may
# include, a folder or single headers of one. The libraries of testing/
# see the floors they serve and offer only their own headers; no library of
# the programs sees testing/.
cmake_minimum_required(VERSION 3.25)

set(folders platform common config msgarea report tui setup tools testing)
set(sees_platform platform)
set(sees_common platform common)
set(sees_config_record platform common config)
set(sees_msgarea platform common msgarea)
set(sees_tui_banner platform tui/attributes.h tui/bevel_box.h)
set(sees_tui platform common tui)
set(sees_report platform common config msgarea report tui/attributes.h tui/bevel_box.h)
set(sees_setup_cli platform common config setup)
set(sees_setup platform common config tui setup)
set(sees_jam_tool platform common msgarea tools/jam_tool_text.h)
set(helpers testing/platform_test_util.h testing/tmux_test_util.h testing/crash_state_test_util.h)
set(sees_platform_test_util platform ${helpers})
set(sees_replace_file_test_util platform common ${helpers} testing/replace_file_test_util.h)
set(sees_jam_test_util platform common msgarea ${helpers} testing/jam_test_util.h)
set(sees_squish_test_util platform common msgarea ${helpers} testing/squish_test_util.h)
set(sees_area_fuzz_util platform common msgarea ${helpers} testing/area_fuzz_util.h)
set(sees_plain_reading_test_util ${sees_report} testing/plain_reading_test_util.h)
set(sees_posting_test_util ${sees_report} ${helpers} testing/posting_test_util.h)
set(sees_tui_test_util platform tui testing/tui_test_util.h)
set(targets platform common config_record msgarea tui_banner tui report setup_cli setup jam_tool
    platform_test_util replace_file_test_util jam_test_util squish_test_util area_fuzz_util
    plain_reading_test_util posting_test_util tui_test_util)
# setup_cli is the part of setup/ without the screens: the header of that
# folder it is tried with (the folder's first may belong to the screens).
set(tries_setup_cli setup/config_file.h)

include(${INCLUDES})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures "")

# A header of folder that is not one of the excluded; empty when the
# excluded are all it has.
function(pick_header folder excluded out)
  set(${out} "" PARENT_SCOPE)
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h)
  list(SORT headers)
  foreach(header IN LISTS headers)
    if(NOT header IN_LIST excluded)
      set(${out} ${header} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(NOT excluded)
    message(FATAL_ERROR "no header to try in ${folder}/")
  endif()
endfunction()

# Preprocesses a source of the includes given, with the target's include
# directories; result in ok, the compiler's words in said.
function(try_includes target name ok said)
  set(source ${WORK}/${target}-${name}.cc)
  set(text "")
  foreach(header IN LISTS ARGN)
    string(APPEND text "#include \"${header}\"\n")
  endforeach()
  file(WRITE ${source} "${text}")
  set(flags "")
  foreach(dir IN LISTS includes_${target})
    list(APPEND flags -I${dir})
  endforeach()
  execute_process(COMMAND ${COMPILER} -std=c++20 ${flags} -E -o ${WORK}/${target}-${name}.ii ${source}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    set(${ok} TRUE PARENT_SCOPE)
  else()
    set(${ok} FALSE PARENT_SCOPE)
  endif()
  set(${said} "${out}" PARENT_SCOPE)
endfunction()

foreach(target IN LISTS targets)
  if(NOT DEFINED includes_${target})
    message(FATAL_ERROR "no include directories of ${target} in ${INCLUDES}")
  endif()
  if("${includes_${target}}" MATCHES "(^|;)${SOURCE_DIR}/?(;|$)")
    list(APPEND failures "${target} has the root of the tree as an include directory")
  endif()
  # What it may include: all at once.
  set(allowed "")
  set(singles "")
  foreach(entry IN LISTS sees_${target})
    if(entry MATCHES "[.]h$")
      list(APPEND allowed ${entry})
      list(APPEND singles ${entry})
    else()
      pick_header(${entry} "" header)
      foreach(tried IN LISTS tries_${target})
        if(tried MATCHES "^${entry}/")
          set(header ${tried})
        endif()
      endforeach()
      list(APPEND allowed ${header})
    endif()
  endforeach()
  try_includes(${target} allowed ok said ${allowed})
  if(NOT ok)
    list(APPEND failures "${target} cannot include what it may (${allowed}):\n${said}")
  endif()
  # Every other folder, or the rest of one it takes single headers from:
  # each include must fail, for want of the file.
  foreach(folder IN LISTS folders)
    if(folder IN_LIST sees_${target})
      continue()
    endif()
    pick_header(${folder} "${singles}" header)
    if(NOT header)
      continue()
    endif()
    try_includes(${target} ${folder} ok said ${header})
    if(ok)
      list(APPEND failures "${target} can include ${header}")
    elseif(NOT said MATCHES "${header}" OR NOT said MATCHES "No such file|file not found")
      list(APPEND failures "${target}: ${header} failed for another reason than its absence:\n${said}")
    endif()
  endforeach()
endforeach()

# An include found beside the including file ("../report/x.h", or a bare
# name) is found before any include directory, and would pass every floor:
# each of ours is written from the root of the tree.
set(sources "")
foreach(folder IN LISTS folders ITEMS fuzz)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cc)
  list(APPEND sources ${found})
endforeach()
foreach(file IN LISTS sources)
  get_filename_component(dir ${file} DIRECTORY)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" path "${line}")
    if(EXISTS ${SOURCE_DIR}/${dir}/${path})
      list(APPEND failures "${file}: #include \"${path}\" is found beside it, not from the root of the tree")
    endif()
  endforeach()
endforeach()

if(failures)
  string(JOIN "\n" text ${failures})
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH targets count)
message(STATUS "the floors hold for ${count} targets")
