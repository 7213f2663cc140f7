/*
 * Exercises the page-event scripts, the filter for dropped files, and the network and wake
 * watches, all without opening a window. Network reports are fed to a watch directly or through a
 * fake GNetworkMonitor, and its callback runs are counted under a lock because they may come from
 * another thread. The wake tests use a private message bus where one connection owns logind's name
 * and another does not. Both settle helpers wait for the expected count and then linger, so that a
 * surplus run fails the test too.
 */
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/shell.h"
#include "desktop/watches.h"

namespace {

using namespace std::chrono_literals;

TEST(PageEvents, ScriptsRaiseTheEventWithItsPathsAsDetail) {
  EXPECT_EQ(desktop::pageEventScript("tessavine:close-asked"),
            R"(window.dispatchEvent(new CustomEvent("tessavine:close-asked"));)");
  std::vector<std::string> paths{"/home/ann/Shoot 1/a.jpg", R"(/tmp/</script>"\x.png)", "/tmp/é.jpg"};
  EXPECT_EQ(desktop::pageEventScript("tessavine:photos-dropped", &paths),
            R"(window.dispatchEvent(new CustomEvent("tessavine:photos-dropped", {detail: )"
            R"(["/home/ann/Shoot 1/a.jpg","/tmp/\u003c/script\u003e\"\\x.png","/tmp/é.jpg"]}));)");
}

TEST(PageEvents, DroppedFilesAreTheirLocalPathsInOrder) {
  std::vector<std::string> uris{
      "file:///home/ann/Shoot%201/b.jpg",
      "https://example.com/a.jpg",  // not a file of this computer
      "file:///tmp/a.png",
      "not a uri",
      "file:///tmp/%FF.jpg",  // not text the page can hand back
      "file://otherhost/tmp/c.jpg",  // another computer's file
      "file://localhost/tmp/d.jpg",
  };
  // Three of the seven remain: %20 has become a space, and both an empty host and "localhost"
  // count as this computer.
  EXPECT_EQ(desktop::droppedPaths(uris),
            (std::vector<std::string>{"/home/ann/Shoot 1/b.jpg", "/tmp/a.png", "/tmp/d.jpg"}));
  EXPECT_TRUE(desktop::droppedPaths({}).empty());
}

// Counts the callback's runs and waits for them.
struct Runs {
  void add() {
    std::lock_guard lock(mu);
    n++;
    cv.notify_all();
  }
  // The count once `want` runs happened (or 2 s passed), and a moment more for any extra run.
  int settle(int want) {
    std::unique_lock lock(mu);
    // With `want` 0 this returns at once, and only the pause below gives an unwanted run time to
    // show.
    cv.wait_for(lock, 2s, [&] { return n >= want; });
    // Released for the pause, as a late add() would otherwise block on the mutex and be missed
    // from the count.
    lock.unlock();
    std::this_thread::sleep_for(100ms);
    lock.lock();
    return n;
  }
  std::mutex mu;
  std::condition_variable cv;
  int n = 0;
};

TEST(NetworkWatch, RunsOnceForEachConnectionRegained) {
  const std::pair<std::vector<bool>, int> cases[] = {
      {{}, 0},
      {{true}, 0},               // the first report after start
      {{true, true}, 0},         // found twice
      {{false, true}, 1},        // lost then found; also a start without a connection
      {{false, false, true, true}, 1},
      {{false, true, false, true}, 2},
      {{true, false}, 0},
  };
  for (const auto& [reports, want] : cases) {
    Runs runs;
    // Declared after `runs` and so destroyed before it, since the callback holds a reference to
    // `runs`.
    desktop::NetworkWatch watch([&runs] { runs.add(); });
    // A new watch counts as connected, which is why a first report of true regains nothing. In
    // {false, false, true, true} only the third report changes lost to found, hence one run.
    EXPECT_TRUE(watch.connected());
    for (bool r : reports) watch.pathChanged(r);
    EXPECT_EQ(runs.settle(want), want) << ::testing::PrintToString(reports);
    EXPECT_EQ(watch.connected(), reports.empty() || reports.back());
  }
}

TEST(NetworkWatch, ReportsRacingAfterALossRunItOnce) {
  Runs runs;
  desktop::NetworkWatch watch([&runs] { runs.add(); });
  watch.pathChanged(false);
  std::vector<std::thread> reporters;
  // All eight report the same regained connection, but only one of them may find the state still
  // lost and cause a run.
  for (int i = 0; i < 8; i++) reporters.emplace_back([&watch] { watch.pathChanged(true); });
  for (auto& t : reporters) t.join();
  EXPECT_EQ(runs.settle(1), 1);
}

TEST(NetworkWatch, ASlowCallbackNeverHoldsTheReports) {
  std::atomic<bool> release{false};
  Runs runs;
  desktop::NetworkWatch watch([&] {
    while (!release.load()) std::this_thread::sleep_for(5ms);
    runs.add();
  });
  auto start = std::chrono::steady_clock::now();
  watch.pathChanged(false);
  // The callback cannot finish until `release` is set further down, so a watch that ran it inside
  // pathChanged would hang here.
  watch.pathChanged(true);
  watch.pathChanged(false);
  watch.pathChanged(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  release.store(true);
  // Two losses were each followed by a regain while the first run was held up; neither run may be
  // dropped or merged.
  EXPECT_EQ(runs.settle(2), 2);
}

// A network monitor that reports what the test tells it to.
struct FakeMonitor {
  GObject parent;
};
struct FakeMonitorClass {
  GObjectClass parent;
};
void fakeMonitorInterface(GNetworkMonitorInterface*) {}
gboolean fakeInit(GInitable*, GCancellable*, GError**) { return TRUE; }
void fakeInitable(GInitableIface* i) { i->init = fakeInit; }
// GNetworkMonitor requires GInitable, so that interface is added first.
G_DEFINE_TYPE_WITH_CODE(FakeMonitor, fake_monitor, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_INITABLE, fakeInitable)
                            G_IMPLEMENT_INTERFACE(G_TYPE_NETWORK_MONITOR, fakeMonitorInterface))
void fake_monitor_init(FakeMonitor*) {}
// The ids are those given in fake_monitor_class_init: 1 reads true, 2 false, and 3 is an enum,
// which needs its own setter.
void fakeGet(GObject*, guint id, GValue* v, GParamSpec*) {
  if (id == 3) g_value_set_enum(v, G_NETWORK_CONNECTIVITY_FULL);
  else g_value_set_boolean(v, id == 1);
}
void fake_monitor_class_init(FakeMonitorClass* c) {
  G_OBJECT_CLASS(c)->get_property = fakeGet;
  g_object_class_override_property(G_OBJECT_CLASS(c), 1, "network-available");
  g_object_class_override_property(G_OBJECT_CLASS(c), 2, "network-metered");
  g_object_class_override_property(G_OBJECT_CLASS(c), 3, "connectivity");
}

TEST(NetworkWatch, FollowsTheMonitorsReports) {
  auto* monitor = static_cast<GNetworkMonitor*>(g_object_new(fake_monitor_get_type(), nullptr));
  Runs runs;
  desktop::NetworkWatch watch([&runs] { runs.add(); });
  desktop::watchNetwork(monitor, watch);
  for (gboolean available : std::initializer_list<gboolean>{TRUE, FALSE, TRUE, TRUE}) g_signal_emit_by_name(monitor, "network-changed", available);
  EXPECT_EQ(runs.settle(1), 1);
  g_signal_emit_by_name(monitor, "network-changed", FALSE);
  // Signal emission runs the handlers before it returns, so the state can be read without waiting.
  EXPECT_FALSE(watch.connected());
  g_object_unref(monitor);
}

// A bus of the test's own with a stand-in for logind.
class Wake : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    // Separate connections have separate unique names on the bus, which lets a receiver tell
    // logind's signals from the impostor's.
    watcher_ = connect();
    logind_ = connect();
    impostor_ = connect();
    GVariant* r = g_dbus_connection_call_sync(logind_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.login1", 4u), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
  }
  void TearDown() override {
    for (GDBusConnection* c : {watcher_, logind_, impostor_}) {
      if (c != nullptr) g_object_unref(c);
    }
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  GDBusConnection* connect() {
    // The message-bus flag makes GDBus say hello to the bus and get a unique name, without which
    // nothing would be routed to or from the connection.
    auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    return g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_), flags, nullptr, nullptr, nullptr);
  }
  static void sleepSignal(GDBusConnection* from, GVariant* args) {
    g_dbus_connection_emit_signal(from, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                  "PrepareForSleep", args, nullptr);
    // Emitting only queues the message; the flush waits until it has been written out.
    g_dbus_connection_flush_sync(from, nullptr, nullptr);
  }
  // Runs the main context until `n` reaches `want` (or 5 s pass), then a moment more.
  static int settle(const int& n, int want) {
    // Signal callbacks run inside these main-context iterations, on this thread, so `n` needs no
    // lock. The iterations do not block, which lets the deadline be checked.
    auto until = std::chrono::steady_clock::now() + 5s;
    while (n < want && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
    auto more = std::chrono::steady_clock::now() + 200ms;
    while (std::chrono::steady_clock::now() < more) g_main_context_iteration(nullptr, FALSE);
    return n;
  }
  GTestDBus* bus_ = nullptr;
  GDBusConnection* watcher_ = nullptr;
  GDBusConnection* logind_ = nullptr;
  GDBusConnection* impostor_ = nullptr;
};

TEST_F(Wake, OnlyLogindsEndOfSleepChecksIn) {
  int woke = 0;
  guint id = desktop::watchWake(watcher_, [&woke] { woke++; });
  // Whoever does not own logind's name is not heard; neither is a signal of another form.
  sleepSignal(impostor_, g_variant_new("(b)", FALSE));
  sleepSignal(logind_, g_variant_new("(s)", "false"));
  // Going to sleep is not waking.
  sleepSignal(logind_, g_variant_new("(b)", TRUE));
  sleepSignal(logind_, g_variant_new("(b)", FALSE));
  // Of the four signals sent only the last counts. `woke` is never reset, so the next round
  // expects 2.
  EXPECT_EQ(settle(woke, 1), 1);
  sleepSignal(logind_, g_variant_new("(b)", TRUE));
  sleepSignal(logind_, g_variant_new("(b)", FALSE));
  EXPECT_EQ(settle(woke, 2), 2);
  // Ends the subscription while `woke`, which its callback refers to, still exists.
  g_dbus_connection_signal_unsubscribe(watcher_, id);
}

}  // namespace
