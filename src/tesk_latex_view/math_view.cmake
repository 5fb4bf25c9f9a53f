# The math view: Math widget, render object, painter, text runs, font copies, licences. On
# tesk_latex and Qt only (Gui, Widgets, Concurrent), never app code.
kestrove_layer(tesk_latex_view DIRS tesk_latex_view USES tesk_latex LINKS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Concurrent)

# The text fonts of formulas: Latin Modern from Debian's fonts-lmodern, copied beside the
# app's assets with their GUST licence and registered with Qt on first use.
set(_lm_dir /usr/share/texmf/fonts/opentype/public/lm)
set(_lm_out ${KESTROVE_DATA_DIR}/assets/fonts/lm)
set(_lm_missing "")
foreach(f lmroman10-regular lmroman10-bold lmroman10-italic lmroman10-bolditalic lmsans10-regular lmsans10-bold
          lmsans10-oblique lmmono10-regular lmmono10-italic lmromancaps10-regular lmroman7-regular lmroman7-bold
          lmroman7-italic lmroman5-regular lmroman5-bold)
  if(EXISTS ${_lm_dir}/${f}.otf)
    configure_file(${_lm_dir}/${f}.otf ${_lm_out}/${f}.otf COPYONLY)
  else()
    list(APPEND _lm_missing ${f})
  endif()
endforeach()
if(_lm_missing)
  message(WARNING "Latin Modern text fonts missing (bash scripts/setup.sh installs fonts-lmodern): ${_lm_missing}")
endif()
if(EXISTS /usr/share/doc/fonts-lmodern/copyright)
  configure_file(/usr/share/doc/fonts-lmodern/copyright ${_lm_out}/LICENSE-latin-modern.txt COPYONLY)
endif()
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tesk_latex_view/text_fonts.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS TESK_LATEX_VIEW_ASSET_ROOT="${KESTROVE_DATA_DIR}")
# The licence texts of the works the library carries, for the app's licence page.
qt_add_resources(tesk_latex_view tesk_latex_view_licenses PREFIX /tesk_latex_view BASE ${CMAKE_CURRENT_SOURCE_DIR}/tesk_latex_view
  FILES tesk_latex_view/licenses/unicode.txt tesk_latex_view/licenses/harfbuzz.txt tesk_latex_view/licenses/latex-packages.txt
        tesk_latex_view/licenses/hyphenation.txt tesk_latex_view/licenses/latin-modern.txt tesk_latex_view/licenses/stix.txt)
