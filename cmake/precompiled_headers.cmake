# Precompiled headers: Qt, QCoro and the standard library are most of what each file of ours makes the
# compiler read (a screen state or a test pulls in QtQuick, QtQml and QCoro before a line of its own).
# Two headers are precompiled per tree: one in tembro_core, reused by every target with the same
# compile flags (the player, the benchmarks, the test tools), and one in tembro_test_support that adds
# GoogleTest, QtTest and the loopback servers' HTTP library, reused by the test programs.
#
# Reuse is only sound where the flags match: gcc quietly ignores a precompiled header made with other
# options (-fPIC, -O, the sanitizers) and clang refuses it, and clang also wants every macro the header
# was made with to be defined the same in the file that uses it. So a target reuses a header only when
# its macros are a superset of the owner's (the test programs add their TEMBRO_PLAYER_EXE and tool paths
# to those of tembro_test_support) and everything else comes from the same libraries. The two small
# tools that link only parts of Qt (the SVG renderer, the render-floor window) have none.
#
# Only widely used headers go in: a header here is read by every file, so GStreamer's and GLib's (their
# macros: TRUE, MIN, ...) stay with the 14 audio files that include them.
set(TEMBRO_PCH_CORE_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <functional> <memory> <mutex> <optional> <stdexcept>
  <string> <utility> <vector>
  <QObject> <QString> <QStringList> <QList> <QHash> <QSet> <QByteArray> <QVariant> <QVariantMap>
  <QVariantList> <QUrl> <QDir> <QFile> <QFileInfo> <QTimer> <QPointer> <QElapsedTimer> <QDateTime>
  <QRegularExpression> <QJsonDocument> <QJsonObject> <QCoreApplication> <QGuiApplication> <QImage>
  <QPainter> <QPainterPath> <QColor> <QFont> <QJSEngine> <QQmlApplicationEngine> <QQuickItem>
  <QQuickWindow> <QtQml/qqmlregistration.h> <QDBusConnection> <QDBusMessage> <QNetworkReply>
  <QCoroTask> <QCoroSignal>)
set(TEMBRO_PCH_TEST_HEADERS
  ${TEMBRO_PCH_CORE_HEADERS}
  <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir> <QProcess> <httplib.h>)

# clang writes the modification times of the headers into a precompiled header and checks them when it
# is used; one that ccache hands back from its cache would fail that check. Without the stamps both work.
# (ccache also needs the sloppiness pch_defines,time_macros: CMakeLists.txt sets it with the launcher.)
function(tembro_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# tembro_reuse_precompiled_headers(FROM TARGET...): each TARGET that exists uses the header of FROM.
function(tembro_reuse_precompiled_headers from)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
  endforeach()
endfunction()
