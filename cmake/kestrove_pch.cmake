# Precompiled headers: the Qt, standard-library and QCoro headers that nearly every file of
# a layer parses, compiled once per kind of target instead of once per file. The app's own
# headers stay out, so touching one of them never rebuilds a precompiled header.
#
# One header is built for the app's layers (on kestrove_core) and one for the test
# programs (on kestrove_test_main); the other targets of each kind reuse it, since they
# compile with the same flags. ccache caches files built with them (the build sets the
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
