# The PDF report fonts come from Debian's fonts-noto-core and fonts-noto-cjk (installed
# by scripts/setup.sh) and are copied, with their licences, under the asset names the
# PDF writer asks for. A missing file is skipped: the writer then falls back.
set(_pdf_fonts_dir ${KESTROVE_DATA_DIR}/assets/fonts/pdf)
set(_pdf_fonts
  "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf|NotoSansLatinArabic-Regular.ttf"
  "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf|NotoSansLatinArabic-Bold.ttf"
  "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf|NotoSansArabic-Regular.ttf"
  "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf|NotoSansArabic-Bold.ttf"
  # A collection: its Simplified Chinese face is the one the writer draws with.
  "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc|NotoSansSC-Regular.ttf"
  "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc|NotoSansSC-Bold.ttf"
  "/usr/share/doc/fonts-noto-core/copyright|LICENSE-fonts-noto-core.txt"
  "/usr/share/doc/fonts-noto-cjk/copyright|LICENSE-fonts-noto-cjk.txt")
foreach(_entry ${_pdf_fonts})
  string(REPLACE "|" ";" _pair "${_entry}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  if(EXISTS ${_from})
    configure_file(${_from} ${_pdf_fonts_dir}/${_to} COPYONLY)
  else()
    message(STATUS "PDF font source missing, the writer will fall back: ${_from}")
  endif()
endforeach()
