# Precompiled headers: the Qt, standard-library and QCoro headers that nearly every file of
# a layer parses, compiled once per kind of target instead of once per file. The app's own
# headers stay out, so touching one of them never rebuilds a precompiled header.
#
# One header is built for the app's layers and one for the test programs, each by a small
# target of its own (kestrove_pch_host below); the targets of each kind reuse it, since they
# compile with the same flags. A target that reuses a header waits for its host to be built,
# and the hosts have nothing to wait for, so every layer and test program compiles from the
# start of a build. ccache caches files built with them (the build sets the
# sloppiness it needs, see the top CMakeLists.txt).
option(KESTROVE_PCH "Precompile the Qt, standard-library and QCoro headers" ON)

set(KESTROVE_PCH_STD <algorithm> <array> <cmath> <functional> <map> <memory> <optional> <set>
    <string> <string_view> <utility> <vector>)
set(KESTROVE_PCH_QT_CORE <QByteArray> <QDateTime> <QHash> <QList> <QMap> <QObject> <QPointer>
    <QSet> <QString> <QStringList> <QTimer> <QVariant>)
set(KESTROVE_PCH_QT_WIDGETS <QApplication> <QBoxLayout> <QCheckBox> <QComboBox> <QDialog> <QFrame>
    <QGridLayout> <QLabel> <QLineEdit> <QPainter> <QPushButton> <QScrollArea> <QToolButton> <QWidget>)
set(KESTROVE_PCH_QCORO <QCoroTask>)

# Gives <target> the precompiled header of its kind: "app" (the app's layers) or "test"
# (the test programs, which add GoogleTest and QtTest). The first target of a kind builds it,
# the others reuse it.
function(kestrove_pch target kind)
  if(NOT KESTROVE_PCH OR NOT TARGET ${target})
    return()
  endif()
  # A header GCC cannot use is said, not silently parsed again in every file.
  target_compile_options(${target} PRIVATE -Winvalid-pch)
  get_property(host GLOBAL PROPERTY KESTROVE_PCH_HOST_${kind})
  if(host)
    target_precompile_headers(${target} REUSE_FROM ${host})
    return()
  endif()
  set_property(GLOBAL PROPERTY KESTROVE_PCH_HOST_${kind} ${target})
  set(headers ${KESTROVE_PCH_STD} ${KESTROVE_PCH_QT_CORE} ${KESTROVE_PCH_QT_WIDGETS} ${KESTROVE_PCH_QCORO})
  if(kind STREQUAL "test")
    list(APPEND headers <gtest/gtest.h> <QTest> <QSignalSpy>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Makes the target kestrove_pch_<kind> that builds the header of <kind>: one empty source, on
# the libraries whose compile flags (Qt's module macros, which decide what Qt's headers
# declare) the targets of the kind have. Call it before the first kestrove_pch() of the kind.
function(kestrove_pch_host kind)
  if(NOT KESTROVE_PCH)
    return()
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/kestrove_pch_${kind}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Builds the precompiled header of the ${kind} targets.\n")
  add_library(kestrove_pch_${kind} OBJECT ${source})
  set_target_properties(kestrove_pch_${kind} PROPERTIES AUTOMOC OFF UNITY_BUILD OFF)
  target_link_libraries(kestrove_pch_${kind} PRIVATE ${ARGN})
  kestrove_pch(kestrove_pch_${kind} ${kind})
endfunction()
