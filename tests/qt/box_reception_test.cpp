// A box left open during a live run on the real Qt loop and the real serial
// port: the receiver on a pseudo-terminal goes on sending, far more than the
// terminal's own buffer holds, and a writer that never blocks counts what
// the terminal took. Everything is taken while the box is open and decoded,
// in order, once it has closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake_hid.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/termios_serial_port.h"
#include "platform/user_settings.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/pty_pair.h"
#include "ui/navigation_fm.h"
#include "ui/startup.h"
#include "usbcontrol/usb_io_control.h"

namespace {

constexpr int kSentences = 2000;  // about 150 KB: seven times what a terminal holds unread
constexpr auto kDeadline = std::chrono::seconds(60);

// GGA sentence number i, its time counting seconds from 10:00:00.
std::string gga(int i) {
  char time[16];
  std::snprintf(time, sizeof time, "%02d%02d%02d.00", 10 + i / 3600, i / 60 % 60, i % 60);
  const std::string body =
      std::string("GPGGA,") + time + ",3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000";
  unsigned x = 0;
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char sum[4];
  std::snprintf(sum, sizeof sum, "%02X", x);
  return "$" + body + "*" + sum + "\r\n";
}

// Writes the whole text to the terminal without ever blocking, as a receiver
// that cannot wait does; gives up once the terminal has taken nothing for two
// seconds. How many bytes were taken.
std::size_t writeWithoutBlocking(int fd, const std::string& text) {
  std::size_t taken = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  while (taken < text.size() && std::chrono::steady_clock::now() - lastProgress < std::chrono::seconds(2)) {
    const ssize_t n = ::write(fd, text.data() + taken, std::min<std::size_t>(text.size() - taken, 1024));
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return taken;
}

TEST(BoxOverALiveRun, WhatTheReceiverSendsMeanwhileIsTakenAndDecodedWhenItCloses) {
  testsupport::Pty pty;
  ASSERT_TRUE(pty.ok());
  ::setenv("SKYTALLY_COM1", pty.slavePath().c_str(), 1);
  platform::qt::QtEventLoop loop;
  platform::qt::QtPrompts prompts(loop);
  platform::TermiosSerialPort port;
  platform::MemoryUserSettings userSettings;
  testsupport::TempDir home;
  platform::Paths paths(home.path());
  platform::FakeHid hid;
  skytally::usbcontrol::USB_IO usb(loop, hid);
  std::ofstream(paths.settingsIni(), std::ios::binary)
      << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=NMEA\r\n[SERIAL]\r\nMODE=RS232\r\n";
  auto program = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, paths, usb);
  skytally::Program& p = *program;
  p.wire();
  std::vector<std::string> times;
  auto decode = p.hooks.DecodeNMEAMsg;
  p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
    if (kind == "GGA") times.push_back(fields[2]);
    decode(kind, fields);
  };
  skytally::ui::StartProgram(p);
  p.nav().MnuFileTypeRun[0].click();
  ASSERT_TRUE(p.running());

  std::string stream;
  for (int i = 0; i < kSentences; ++i) stream += gga(i);
  const int master = ::dup(pty.masterFd());
  ASSERT_GE(master, 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  // Once the box is open the receiver sends it all; once it is done, the box
  // is closed.
  std::atomic<bool> written{false};
  std::size_t taken = 0;
  std::thread writer;
  bool boxSeen = false;
  const auto start = std::chrono::steady_clock::now();
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (!boxSeen) {
      boxSeen = true;
      writer = std::thread([&] {
        taken = writeWithoutBlocking(master, stream);
        written = true;
      });
    }
    if (written || std::chrono::steady_clock::now() - start > kDeadline) box->done(QMessageBox::Ok);
  });
  watch.start();
  // Set Pos+Vel with a latitude that does not read: its box opens.
  p.nav().NavInitPosLAT.setText("north");
  p.nav().NavInitPosCmd.click();
  watch.stop();
  ASSERT_TRUE(boxSeen);
  if (writer.joinable()) writer.join();
  ::close(master);
  EXPECT_EQ(taken, stream.size()) << "the terminal stopped taking bytes behind the box";

  loop.runUntil([&] { return times.size() >= static_cast<std::size_t>(kSentences) || !p.running(); },
                static_cast<std::uint32_t>(std::chrono::milliseconds(kDeadline).count()));
  ASSERT_EQ(times.size(), static_cast<std::size_t>(kSentences)) << "of " << taken << " bytes taken";
  for (int i = 0; i < kSentences; ++i) {
    if (times[static_cast<std::size_t>(i)] != gga(i).substr(7, 9)) {
      ADD_FAILURE() << "sentence " << i << " decoded as " << times[static_cast<std::size_t>(i)];
      break;
    }
  }
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  p.nav().MnuFileTypeRun[0].click();
  program.reset();
  ::unsetenv("SKYTALLY_COM1");
}

}  // namespace
