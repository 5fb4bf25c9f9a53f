// The program itself, as the build made it, on an X server of its own (Xvfb) with a fresh
// home folder: it starts, shows its window with the dashboard, and quits with status 0 when
// the window is asked to close, as a window manager asks; started again on the same folders
// it finds what the first start kept (the first-run question, asked once, is not asked again).
#include "app_life.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

using namespace e2e;

namespace {

// What a window manager sends when the user closes a window: WM_DELETE_WINDOW in a
// WM_PROTOCOLS client message (Xvfb runs none, so the test sends it).
const char* kCloseRequest = R"PY(
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
e = Event()
e.xclient.type = 33
e.xclient.window = int(sys.argv[1])
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, e.xclient.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
)PY";

// One start under Xvfb: the program's window looked for by its title, then pictures of the
// screen every half second, each asked whether the first-run question's veil is over the
// dashboard: until it is (at most WATCH pictures) when UNTIL_VEILED is set, else all WATCH of
// them. Then the close request, and the program's exit status.
const char* kOneStart = R"SH(
set -u
out=$1
"$KESTROVE" > "$out/app.log" 2>&1 &
pid=$!
wid=$(timeout 15 xdotool search --sync --onlyvisible --name '^Kestrove$' 2>/dev/null | head -1)
echo "${wid:-none}" > "$out/window"
: > "$out/frames"
if [ -n "$wid" ]; then
  for i in $(seq 1 "$WATCH"); do
    sleep 0.5
    import -window root "$out/shot.png" 2>/dev/null || continue
    if QT_QPA_PLATFORM=offscreen "$E2E" --kestrove-child=veiled "$out/shot.png" > /dev/null 2>&1; then
      echo veiled >> "$out/frames"
      cp "$out/shot.png" "$out/veiled.png"
      [ -n "$UNTIL_VEILED" ] && break
    else
      echo clear >> "$out/frames"
    fi
  done
  python3 "$out/close.py" "$wid"
fi
timeout 15 tail --pid=$pid -f /dev/null
if kill -0 $pid 2>/dev/null; then kill -9 $pid; echo hung > "$out/status"; exit 0; fi
wait $pid
echo $? > "$out/status"
)SH";

struct Start {
  bool windowShown = false;
  QString status;  // the exit status, "hung" when it did not quit
  QString log;
  int questionFrames = 0;  // pictures with the first-run question's veil over the dashboard
  int frames = 0;
};

QString read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// The first-run question stands over the dashboard on a dark veil: the dashboard's pale
// background right of the tiles turns grey.
bool veiled(const QImage& shot) {
  if (shot.isNull()) return false;
  const QRect area(1000, 600, 200, 100);  // inside the 1280 x 720 window at 10, 10; no tile or sheet there
  double sum = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); y += 4)
    for (int x = area.left(); x <= area.right(); x += 4) {
      sum += qGray(shot.pixel(x, y)) / 255.0;
      ++n;
    }
  return n > 0 && sum / n < 0.75;
}

// Asked by the start script about each picture: exit status 0 when it is veiled.
KESTROVE_CHILD(veiled) { return args.isEmpty() || !veiled(QImage(args[0])) ? 1 : 0; }

Start startOnce(const UserHome& user, const QString& folder, bool untilVeiled) {
  QDir().mkpath(folder);
  QFile py(folder + "/close.py");
  py.open(QIODevice::WriteOnly);
  py.write(kCloseRequest);
  py.close();
  QFile sh(folder + "/start.sh");
  sh.open(QIODevice::WriteOnly);
  sh.write(kOneStart);
  sh.close();
  QProcess p;
  QProcessEnvironment env = user.environment();
  env.insert("KESTROVE", QStringLiteral(KESTROVE_PROGRAM));
  env.insert("E2E", QCoreApplication::applicationFilePath());
  // The question comes three seconds after the start: looked for up to ten, watched for six.
  env.insert("WATCH", untilVeiled ? "20" : "12");
  env.insert("UNTIL_VEILED", untilVeiled ? "1" : "");
  env.insert("LC_ALL", "en_US.UTF-8");
  env.insert("LANG", "en_US.UTF-8");
  for (const char* gone : {"QT_QPA_PLATFORM", "KESTROVE_LOCAL_BACKEND", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(gone);
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("xvfb-run", {"-a", "-s", "-screen 0 1400x900x24", "bash", folder + "/start.sh", folder});
  Start s;
  if (!p.waitForFinished(90000)) {
    p.kill();
    p.waitForFinished(5000);
    ADD_FAILURE() << "xvfb-run did not end: " << p.readAll().toStdString();
    return s;
  }
  s.windowShown = read(folder + "/window") != "none" && !read(folder + "/window").isEmpty();
  s.status = read(folder + "/status");
  s.log = read(folder + "/app.log");
  for (const QString& frame : read(folder + "/frames").split('\n', Qt::SkipEmptyParts)) {
    ++s.frames;
    s.questionFrames += frame == "veiled";
  }
  keepFile(folder + "/veiled.png", "smoke-first-run-question.png");
  return s;
}

}  // namespace

TEST(E2eSmoke, TheProgramStartsShowsTheDashboardQuitsOnCloseAndFindsItsDataAgain) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "python3"})
    if (QStandardPaths::findExecutable(tool).isEmpty())
      GTEST_SKIP() << tool << " is not installed (scripts/setup.sh installs xvfb, xauth, xdotool and imagemagick)";
  UserHome user;

  const Start first = startOnce(user, user.path("first"), true);
  ASSERT_TRUE(first.windowShown) << first.log.toStdString();
  EXPECT_TRUE(first.log.contains("[Kestrove start] app screen (guest)")) << first.log.toStdString();
  EXPECT_EQ(first.status, "0") << first.log.toStdString();
  ASSERT_GT(first.frames, 0) << "no pictures of the screen";
  // A new user is asked for the units once the dashboard stands alone.
  EXPECT_GT(first.questionFrames, 0) << "the first start did not ask for the units";
  // What it keeps is under the fresh home folder.
  const QString prefs = user.home() + "/.config/Kestrove/Kestrove/preferences.json";
  EXPECT_TRUE(read(prefs).contains("app_units_v1")) << read(prefs).toStdString();

  const Start second = startOnce(user, user.path("second"), false);
  ASSERT_TRUE(second.windowShown) << second.log.toStdString();
  EXPECT_EQ(second.status, "0") << second.log.toStdString();
  ASSERT_GT(second.frames, 0);
  EXPECT_EQ(second.questionFrames, 0) << "the second start asked the first-run question again";
}
