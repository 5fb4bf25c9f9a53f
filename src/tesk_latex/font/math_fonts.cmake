# The two math fonts of the layout engine, built into tesk_latex as Qt resources and read on
# first use, with their licences beside the app's assets. Both come from Debian packages
# that scripts/setup.sh installs: Latin Modern Math 1.959 (fonts-lmodern, GUST Font License)
# and, in the fallback role, STIX Math 1.1.1 (fonts-stix, SIL OFL 1.1).
set(_math_fonts
  "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf|latin_modern_math.otf|/usr/share/doc/fonts-lmodern/copyright|LICENSE-latin-modern-math.txt"
  "/usr/share/fonts/opentype/stix-word/STIXMath-Regular.otf|stix_math.otf|/usr/share/doc/fonts-stix/copyright|LICENSE-stix-math.txt")
set(_math_font_files "")
foreach(_entry ${_math_fonts})
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _font)
  list(GET _parts 1 _alias)
  list(GET _parts 2 _licence)
  list(GET _parts 3 _licence_name)
  if(EXISTS ${_font})
    configure_file(${_font} ${CMAKE_CURRENT_BINARY_DIR}/math_fonts/${_alias} COPYONLY)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/math_fonts/${_alias} PROPERTIES QT_RESOURCE_ALIAS ${_alias})
    list(APPEND _math_font_files ${CMAKE_CURRENT_BINARY_DIR}/math_fonts/${_alias})
    if(EXISTS ${_licence})
      configure_file(${_licence} ${KESTROVE_DATA_DIR}/assets/fonts/${_licence_name} COPYONLY)
    endif()
  else()
    message(WARNING "Math font missing (bash scripts/setup.sh): ${_font}; formulas cannot be laid out")
  endif()
endforeach()
if(_math_font_files)
  qt_add_resources(tesk_latex math_fonts PREFIX /tesk_latex/fonts FILES ${_math_font_files})
endif()
