# Layers of the app: each is a static library that names the layers it uses. The graph is
# written to <build>/layers.json, and tools/check_layers.py (a test of the test run) refuses
# any #include of a project header that belongs to a layer the includer does not use.

# kestrove_layer(<target>
#   [DIRS <folder>...]      folders under the current source folder, globbed recursively
#   [FILES <file>...]       single files
#   [EXCLUDE <regex>...]    paths to leave out of the globs
#   [USES <layer>...]       the project layers it may include and link
#   [LINKS <library>...])   outside libraries (Qt, QCoro, ...)
# A layer whose folders hold no source yet makes no target.
function(kestrove_layer name)
  cmake_parse_arguments(L "" "" "DIRS;FILES;EXCLUDE;USES;LINKS" ${ARGN})
  set(sources "")
  foreach(d ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(f ${L_FILES})
    list(APPEND sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  foreach(x ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${x}")
  endforeach()
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(NOT compiled)
    return()
  endif()
  # A used layer with no sources yet has no target: nothing to link.
  set(uses "")
  foreach(u ${L_USES})
    if(TARGET ${u})
      list(APPEND uses ${u})
    endif()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${name} PUBLIC ${uses} ${L_LINKS})
  # The in-house libraries build on Qt Core and Gui alone; the app's layers share one
  # precompiled header of Qt Widgets, the standard library and QCoro.
  if(NOT name MATCHES "^(vellum|tesk_highlight|tesk_latex|tesk_latex_view|vellum_view)$")
    kestrove_pch(${name} app)
  endif()
  # With Ninja, moc's step re-runs only for the files it saw last time, so a new Q_OBJECT
  # header in an existing build folder would go without moc. When a glob finds new or fewer
  # files, the step's stamp is removed and moc looks at everything again.
  set(listfile ${CMAKE_CURRENT_BINARY_DIR}/${name}_sources.txt)
  set(previous "")
  if(EXISTS ${listfile})
    file(READ ${listfile} previous)
  endif()
  if(NOT previous STREQUAL "${sources}")
    file(WRITE ${listfile} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp)
  endif()
  kestrove_record_layer(${name} "${sources}" "${uses}")
endfunction()

# Records a target of the graph (layers, and the test programs with what they link).
function(kestrove_record_layer name files uses)
  set_property(GLOBAL APPEND PROPERTY KESTROVE_LAYERS ${name})
  set_property(GLOBAL APPEND PROPERTY KESTROVE_LAYER_FILES_${name} ${files})
  set_property(GLOBAL PROPERTY KESTROVE_LAYER_USES_${name} ${uses})
endfunction()

# One feature family: features/<family> as the target features_<family>, on the core,
# the feature families it names (USES) and other layers it names as they are (LAYERS, for
# instance agent_bridge).
function(kestrove_feature family)
  cmake_parse_arguments(F "" "" "USES;LAYERS;LINKS" ${ARGN})
  set(uses kestrove_core ${F_LAYERS})
  foreach(u ${F_USES})
    list(APPEND uses features_${u})
  endforeach()
  kestrove_layer(features_${family} DIRS features/${family} USES ${uses} LINKS ${F_LINKS})
endfunction()

# Writes the recorded graph as JSON: {"<target>": {"uses": [...], "files": [...]}, ...}.
function(kestrove_write_layers path)
  get_property(layers GLOBAL PROPERTY KESTROVE_LAYERS)
  set(out "{\n")
  set(first TRUE)
  foreach(l ${layers})
    get_property(files GLOBAL PROPERTY KESTROVE_LAYER_FILES_${l})
    get_property(uses GLOBAL PROPERTY KESTROVE_LAYER_USES_${l})
    set(fj "")
    foreach(f ${files})
      string(APPEND fj "\"${f}\",")
    endforeach()
    string(REGEX REPLACE ",$" "" fj "${fj}")
    set(uj "")
    foreach(u ${uses})
      if(u MATCHES "::")
        continue()
      endif()
      string(APPEND uj "\"${u}\",")
    endforeach()
    string(REGEX REPLACE ",$" "" uj "${uj}")
    if(NOT first)
      string(APPEND out ",\n")
    endif()
    set(first FALSE)
    string(APPEND out "\"${l}\": {\"uses\": [${uj}], \"files\": [${fj}]}")
  endforeach()
  string(APPEND out "\n}\n")
  file(WRITE ${path}.new "${out}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()
