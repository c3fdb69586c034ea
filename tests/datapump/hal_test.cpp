// Loading datapumps, the bit table, bits and registers through the bit
// controller, the reset and hook sequences, and the error log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "datapump/lumox.h"
#include "datapump/lumox_internal.h"
#include "tests/support/quillmod_sim.h"
#include "tests/support/shared_object.h"
#include "tests/support/sim_bus.h"

namespace {

namespace fs = std::filesystem;
using testsupport::QuillSimCall;

// A folder, the bit controller of the tests, a virtual clock and a notifier
// that records; both slots are unloaded afterwards.
class Hal : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SKYTALLY_LIB_QUILLMOD", SKYTALLY_QUILLMOD_SIM_PATH, 1);
    // The simulation's state outlives a single test, so it is reset here before any load records
    // its calls.
    sim = controller.fn<QuillSimStateFn>("QuillSim_state")();
    sim->reset();
    // The process id and test name keep test processes running side by side apart. The name of a
    // parameterised test contains a slash, which makes this a nested path and is why
    // create_directories is used.
    dir = fs::temp_directory_path() / ("lumox-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    logPath = (dir / "error.log").string();
    hooks.ctx = this;
    // A lambda without captures converts to a plain function pointer, so the fixture has to come
    // back in through ctx.
    hooks.notify = [](void* ctx, const char* caption, const char* text) {
      static_cast<Hal*>(ctx)->notices.push_back(std::string(caption) + " | " + text);
    };
    hooks.tickMs = [](void* ctx) { return static_cast<Hal*>(ctx)->now; };
    // Sleeping only moves the virtual clock, so time-outs of seconds pass at once and each
    // requested delay can be checked.
    hooks.sleepMs = [](void* ctx, std::uint32_t ms) {
      auto* self = static_cast<Hal*>(ctx);
      self->now += ms;
      self->sleeps.push_back(ms);
    };
    lmxSetHooks(&hooks);
  }

  // The slots are unloaded while the hooks still point at a live fixture. Unloading an empty slot
  // just returns 0, so tests need not tidy up themselves.
  void TearDown() override {
    HAL_Unload(0);
    HAL_Unload(1);
    // The hooks hold a pointer to this fixture, which is destroyed after the test, so they must
    // not stay set.
    lmxSetHooks(nullptr);
    lmxSetPortIo(nullptr);
    ::unsetenv("SKYTALLY_LIB_QUILLMOD");
    fs::remove_all(dir);
  }

  // Written in binary so that the line ends stay as the test gives them. The temporary stream
  // closes at the end of its statement, so the file is complete before its path is returned.
  std::string bitFile(const std::string& text, const char* name = "bits.def") {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // A datapump of the type with the bits of the text; its id.
  std::int16_t load(std::uint16_t hwType, const std::string& bits = "NEWC, 0x00000012FFFFFFFE\n") {
    // Every call rewrites the same bits.def, so a second load in one test replaces the file of the
    // first.
    return HAL_Load(hwType, 0, bitFile(bits).c_str(), logPath.c_str());
  }
  std::string logText() const {
    std::ifstream f(logPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  // The log without the version line each load writes.
  std::string logWithoutVersions() const {
    // getline removes only the line feed, so the carriage return stays in the line and the result
    // keeps the log's CRLF ends.
    std::string out;
    std::istringstream in(logText());
    std::string line;
    while (std::getline(in, line)) {
      if (line.find(" build(") == std::string::npos) out += line + "\n";
    }
    return out;
  }
  // Leaves out the initialisation that a successful load makes, so tests compare only the calls
  // they caused themselves.
  std::vector<QuillSimCall> bitCalls() const {
    std::vector<QuillSimCall> out;
    for (const auto& c : sim->calls) {
      if (c.name != "BC_Initialize") out.push_back(c);
    }
    return out;
  }

  testsupport::SharedObject controller{SKYTALLY_QUILLMOD_SIM_PATH};
  testsupport::QuillSimState* sim = nullptr;
  fs::path dir;
  std::string logPath;
  LmxHooks hooks{};
  std::uint32_t now = 5000;
  std::vector<std::uint32_t> sleeps;
  std::vector<std::string> notices;
};

// Ids are slot numbers, 0 and 1. A full library answers -1 and logs the reason.
TEST_F(Hal, TwoDatapumpsLoadAndAThirdIsRefused) {
  EXPECT_EQ(load(101), 0);
  EXPECT_EQ(load(102), 1);
  EXPECT_EQ(load(101), -1);
  EXPECT_NE(logText().find("LUMOX: HAL_Load[0]    max dp reached\r\n"), std::string::npos) << logText();
  EXPECT_EQ(HAL_Unload(0), 1);
  EXPECT_EQ(load(101), 0);  // the freed slot is taken first
}

TEST_F(Hal, EachLoadLogsTheSystemVersion) {
  ASSERT_EQ(load(101), 0);
  // rfind with position 0 matches only at the start, so this checks that the version line is the
  // first one in the log.
  EXPECT_EQ(logText().rfind("Lumox: HAL_Load[0]    WinNT build(", 0), 0u) << logText();
  HAL_Unload(0);
  // With direct port access the library takes the ports itself.
  testsupport::SimBus bus;
  // Handing the library port functions is what changes the reported system from WinNT to Win95.
  // The old log is removed next, so that the new line is again the first.
  lmxSetPortIo(bus.ops());
  std::remove(logPath.c_str());
  ASSERT_EQ(load(101), 0);
  EXPECT_EQ(logText().rfind("Lumox: HAL_Load[0]    Win95 build(", 0), 0u) << logText();
}

// A load with one bad argument and the message it must log. The two flags replace a path with an
// empty string.
struct BadLoad {
  const char* name;
  std::uint16_t hwType;
  bool emptyBits;
  bool emptyLog;
  const char* message;
};

class HalBadLoad : public Hal, public ::testing::WithParamInterface<BadLoad> {};

// The arguments are checked before the new log path is taken over, so the message lands in the log
// of the earlier good load. That load has to come first, and its log is removed so that only the
// failure remains.
TEST_P(HalBadLoad, FailsWithItsMessageInThePreviousLog) {
  ASSERT_EQ(load(101), 0);
  ASSERT_EQ(HAL_Unload(0), 1);
  std::remove(logPath.c_str());
  const std::string bits = bitFile("RA, 0x00000001FFFFFFFE\n");
  const std::string otherLog = (dir / "other.log").string();
  const BadLoad& row = GetParam();
  EXPECT_EQ(HAL_Load(row.hwType, 0, row.emptyBits ? "" : bits.c_str(), row.emptyLog ? "" : otherLog.c_str()), -1);
  EXPECT_EQ(logText(), std::string("LUMOX: HAL_Load[0]    ") + row.message + "\r\n");
  EXPECT_FALSE(fs::exists(otherLog));
  EXPECT_TRUE(sim->callsOf("BC_Initialize").size() == 1);  // only the first load's
}

INSTANTIATE_TEST_SUITE_P(Table, HalBadLoad,
                         ::testing::Values(BadLoad{"HardwareType100", 100, false, false, "invalid hardware type"},
                                           BadLoad{"HardwareType0", 0, false, false, "invalid hardware type"},
                                           BadLoad{"NoBitFile", 101, true, false, "invalid bitdeffile"},
                                           BadLoad{"NoErrorLog", 102, false, true, "invalid error log"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the shared object and no fixture, because the library remembers the log path of an earlier
// load and this test needs one that has had none.
TEST(HalFresh, MessagesBeforeAnyLogPathGoNowhere) {
  testsupport::SharedObject lumox(SKYTALLY_LUMOX_PATH);
  auto halLoad = lumox.fn<decltype(HAL_Load)>("HAL_Load");
  EXPECT_EQ(halLoad(100, 0, "bits.def", "somewhere.log"), -1);
  EXPECT_FALSE(fs::exists("somewhere.log"));
}

TEST_F(Hal, AMissingBitFileFailsTheLoadWithItsReason) {
  EXPECT_EQ(HAL_Load(101, 0, (dir / "none.def").c_str(), logPath.c_str()), -1);
  EXPECT_EQ(logText(), "Lumox: LoadBitTable[0]    Error opening bit definition file: No such file or directory\r\n");
  // The bit file is read before the controller is touched, so a failure here leaves no controller
  // call behind.
  EXPECT_TRUE(sim->calls.empty());
  EXPECT_EQ(HAL_Unload(0), 0);  // nothing was left in the slot
}

// A bit-definition path that names something other than a plain file fails
// the load at once with its reason: a FIFO (whose open waits for a writer),
// a device that never ends and a folder (which loaded an empty table); so
// does a path that cannot be opened at all.
struct BitFileKind {
  // The path is made by a function because the folder of the test does not exist yet when the
  // table is built.
  const char* name;
  std::function<std::string(const fs::path& dir)> make;  // the path to load
  const char* reason = "not a plain file";
};
// Without this GoogleTest would print the raw bytes of the struct, which tell the reader nothing.
void PrintTo(const BitFileKind& kind, std::ostream* os) { *os << kind.name; }

class HalBitFileKind : public Hal, public ::testing::WithParamInterface<BitFileKind> {
 protected:
  // HAL_Load on a thread of its own: a load that has not returned within the
  // deadline fails the test instead of hanging it, and a FIFO's writer end is
  // then opened and closed so that a blocked open lets go.
  std::optional<std::int16_t> loadWithin(const std::string& bits) {
    // Shared with the thread, because a detached loader can outlive this function and must still
    // have a valid promise to set. The path strings are copied into the lambda for the same
    // reason.
    auto result = std::make_shared<std::promise<std::int16_t>>();
    std::future<std::int16_t> done = result->get_future();
    std::thread loader([result, bits, log = logPath] { result->set_value(HAL_Load(101, 0, bits.c_str(), log.c_str())); });
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
      loader.join();
      return done.get();
    }
    ADD_FAILURE() << "HAL_Load of " << bits << " did not return within 10 s";
    // Opening a FIFO for writing without blocking succeeds only if a reader is there, which a
    // loader stuck in its open counts as. Closing it again then gives that reader an end of file.
    const int writer = ::open(bits.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
      loader.join();
    } else {
      // Destroying a thread that is still joinable ends the whole process, so a loader that stays
      // stuck has to be let go.
      loader.detach();
    }
    // An empty optional is not equal to -1, so the caller's comparison fails as well.
    return std::nullopt;
  }
};

TEST_P(HalBitFileKind, FailsAtOnceWithItsReason) {
  const std::string bits = GetParam().make(dir);
  EXPECT_EQ(loadWithin(bits), std::optional<std::int16_t>(-1));
  EXPECT_EQ(logText(), std::string("Lumox: LoadBitTable[0]    Error opening bit definition file: ") +
                           GetParam().reason + "\r\n");
  EXPECT_TRUE(sim->calls.empty());
  EXPECT_EQ(HAL_Unload(0), 0);  // nothing was left in the slot
}

INSTANTIATE_TEST_SUITE_P(Table, HalBitFileKind,
                         ::testing::Values(BitFileKind{"Fifo",
                                                       [](const fs::path& dir) {
                                                         const fs::path p = dir / "bits.fifo";
                                                         // Nothing opens the writing end, so a plain blocking
                                                         // open for reading would wait here forever.
                                                         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
                                                         return p.string();
                                                       }},
                                           BitFileKind{"EndlessDevice", [](const fs::path&) { return std::string("/dev/zero"); }},
                                           BitFileKind{"Folder",
                                                       [](const fs::path& dir) {
                                                         const fs::path p = dir / "bits.d";
                                                         fs::create_directories(p);
                                                         return p.string();
                                                       }},
                                           BitFileKind{"BelowAPlainFile",
                                                       [](const fs::path& dir) {
                                                         // The path goes on below a plain file, so the
                                                         // system's own error text is expected instead of the
                                                         // default reason.
                                                         std::ofstream(dir / "bits.def") << "RA 0000000000FFFFFFFE\n";
                                                         return (dir / "bits.def" / "bits.def").string();
                                                       },
                                                       "Not a directory"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Hal, AMissingBitControllerFailsTheLoad) {
  ::setenv("SKYTALLY_LIB_QUILLMOD", (dir / "libquillmod.so").c_str(), 1);
  // The bit file is good here, so the load gets as far as the controller. The unload that returns
  // 0 shows that the slot was given back.
  EXPECT_EQ(load(101), -1);
  EXPECT_EQ(logText(), "Lumox: LoadBitController[0]    Cannot load DLL, error=2\r\n");
  EXPECT_EQ(HAL_Unload(0), 0);
}

TEST_F(Hal, ABitControllerNamedAsAVxdCannotLoadHere) {
  ::setenv("SKYTALLY_LIB_QUILLMOD", "QUILLMOD.VXD", 1);
  // The ending of the name selects a different way of loading, with its own message and the error
  // in hex.
  EXPECT_EQ(load(101), -1);
  EXPECT_EQ(logText(), "Lumox: LoadBitController[0]    Cannot load VxD, error=5f\r\n");
}

TEST_F(Hal, TheBitControllerIsInitialisedOnceWithTheLogAndContext) {
  ASSERT_EQ(load(101), 0);
  const auto init = sim->callsOf("BC_Initialize");
  // Slot 0 and hardware type 101 are passed on, with the log path of the load, so the controller
  // can write to the same log.
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].id, 0u);
  EXPECT_EQ(init[0].a, 101);
  EXPECT_EQ(sim->initLogPath, logPath);
  EXPECT_NE(init[0].c, 0);
}

TEST_F(Hal, TheBaseAddressGoesToTheControllerAndIntoTheLog) {
  ASSERT_EQ(load(102), 0);
  // An arbitrary value, to show that the controller's answer is returned unchanged.
  sim->setBaseResult = 5;
  EXPECT_EQ(HAL_SetBaseAddr(0, 0x240), 5);
  EXPECT_EQ(sim->callsOf("BC_SetBaseAddr"), (std::vector<QuillSimCall>{{"BC_SetBaseAddr", 0, 0x240, 0, 0}}));
  EXPECT_EQ(HAL_Unload(0), 1);
  EXPECT_EQ(sim->callsOf("BC_Uninitialize"), (std::vector<QuillSimCall>{{"BC_Uninitialize", 0, 0, 0, 0}}));
  // Once the base address is set, log lines carry it in hex in the brackets, where they had 0
  // before.
  EXPECT_NE(logText().find("Lumox: UnloadBitController[240]    Unload <regvault.dll>\r\n"), std::string::npos);
}

TEST_F(Hal, AMissingControllerFunctionReadsAsZeroWithoutALogLine) {
  ASSERT_EQ(load(101), 0);
  const std::string before = logText();
  EXPECT_EQ(HAL_Rtc_Install(0), 0);
  EXPECT_EQ(logText(), before);
  // The contrast to the missing function: this one exists, so its call is recorded and its answer
  // comes back.
  EXPECT_EQ(HAL_Rtc_Uninstall(0), 7);
  EXPECT_EQ(sim->callsOf("BC_Rtc_Uninstall"), (std::vector<QuillSimCall>{{"BC_Rtc_Uninstall", 0, 0, 0, 0}}));
}

TEST_F(Hal, TheBitTableKeepsTheComplementOfTheFileMask) {
  ASSERT_EQ(load(101, "// comment, 0x00000099FFFFFFFF\nNEWC, 0x00000012FFFFFFFE\n"), 0);
  // Room for the 17 characters an entry keeps, and the terminating NUL.
  char name[18] = {};
  std::uint16_t reg = 0;
  std::uint32_t mask = 0;
  EXPECT_EQ(HAL_GetBitTableInfo(0, 0, name, &reg, &mask), 1);
  EXPECT_STREQ(name, "NEWC");
  EXPECT_EQ(reg, 0x0012);
  // The table query gives the mask back as it stands in the file, while the controller gets the
  // complement: 0xFFFFFFFE in the file becomes 0x1 in the call below.
  EXPECT_EQ(mask, 0xFFFFFFFEu);
  EXPECT_EQ(HAL_GetBitTableInfo(0, 1, name, &reg, &mask), 0);
  sim->regs[0x12] = 0x3;
  EXPECT_EQ(HAL_GetBit(0, 0), 1);
  EXPECT_EQ(bitCalls(), (std::vector<QuillSimCall>{{"BC_GetBit", 0, 0x12, 0x1, 0}}));
}

TEST_F(Hal, ManyEntriesLoadInFileOrder) {
  std::string text;
  for (int i = 0; i < 250; ++i) {
    char line[64];
    // The register fills the low four digits of the upper half, so entry 200 reads
    // 0x000000C8FFFFFF00 and each register equals its index.
    std::snprintf(line, sizeof line, "BIT%03d\t0x0000%04XFFFFFF00\n", i, i);
    text += line;
  }
  ASSERT_EQ(load(101, text), 0);
  for (std::uint16_t i : {0, 99, 100, 101, 199, 200, 249}) {
    char name[18] = {};
    std::uint16_t reg = 0;
    // Outputs that are not wanted may be null, here the mask and below all three.
    ASSERT_EQ(HAL_GetBitTableInfo(0, i, name, &reg, nullptr), 1) << i;
    char expected[16];
    std::snprintf(expected, sizeof expected, "BIT%03d", i);
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(reg, i);
  }
  EXPECT_EQ(HAL_GetBitTableInfo(0, 250, nullptr, nullptr, nullptr), 0);
}

TEST_F(Hal, DamagedLinesAreSkippedWithOneLogLine) {
  // The first line loads because a blank separates as well as a comma, and the fifth loads with
  // its name cut. The other four have one token, too few digits, a digit that is not hex, or more
  // than 79 characters.
  ASSERT_EQ(load(101,
                 "RA 0x00000001FFFFFFFE\n"
                 "NOCOMMA\n"
                 "SHORT, 0x0001FFFF\n"
                 "NOTHEX, 0x0000XX01FFFFFFFE\n"
                 "ABCDEFGHIJKLMNOPQRSTUV, 0x00000002FFFFFFFD\n" +
                     std::string(100, 'L') + ", 0x00000003FFFFFFFB\n"),
            0);
  EXPECT_EQ(logWithoutVersions(), "Lumox: LoadBitTable[0]    Skipped 4 bad lines of the bit definition file\r\n");
  char name[18] = {};
  ASSERT_EQ(HAL_GetBitTableInfo(0, 1, name, nullptr, nullptr), 1);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQ");  // 17 characters kept
  EXPECT_EQ(HAL_GetBitTableInfo(0, 2, name, nullptr, nullptr), 0);
}

// Case counts, so ra is an entry of its own. Of the two RA entries at 0 and 2 the lower index is
// returned.
TEST_F(Hal, LookupIsExactAndFindsTheFirst) {
  ASSERT_EQ(load(101, "RA, 0x00000001FFFFFFFE\nra, 0x00000002FFFFFFFE\nRA, 0x00000003FFFFFFFE\n"), 0);
  EXPECT_EQ(HAL_GetBitTableIndex(0, "RA"), 0);
  EXPECT_EQ(HAL_GetBitTableIndex(0, "ra"), 1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(Hal, AnUndefinedBitIsFatalForTheCaller) {
  ASSERT_EQ(load(101), 0);
  // The library does not end the process itself: it reports through the notify hook and returns
  // 0xFFFF.
  EXPECT_EQ(HAL_GetBitTableIndex(0, "XYZ"), 0xFFFF);
  EXPECT_EQ(HAL_GetBitTableIndex(0, ""), 0xFFFF);
  EXPECT_EQ(HAL_GetBitTableIndex(1, "NEWC"), 0xFFFF);  // nothing loaded there
  const std::vector<std::string> expected{"Lumox: HAL_GetBitTableIndex | FATAL ERROR: BIT XYZ UNDEFINED",
                                          "Lumox: HAL_GetBitTableIndex | FATAL ERROR: BIT  UNDEFINED",
                                          "Lumox: HAL_GetBitTableIndex | FATAL ERROR: LUMOX NOT LOADED"};
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(logWithoutVersions(), "");  // an empty slot fails the check silently
}

TEST_F(Hal, AnIdOfTwoOrMoreIsLogged) {
  ASSERT_EQ(load(101), 0);
  EXPECT_EQ(HAL_GetBitTableIndex(2, "NEWC"), 0xFFFF);
  EXPECT_EQ(HAL_SetReg(7, 1, 1), 0);
  EXPECT_EQ(HAL_Unload(2), 0);
  // Each of the three calls logs one line, but only the lookup by name also raises a notice.
  EXPECT_EQ(logWithoutVersions(), "VerifyDp[0]    invalid dp id\r\nVerifyDp[0]    invalid dp id\r\nVerifyDp[0]    invalid dp id\r\n");
  EXPECT_EQ(notices, (std::vector<std::string>{"Lumox: HAL_GetBitTableIndex | FATAL ERROR: LUMOX NOT LOADED"}));
  EXPECT_TRUE(bitCalls().empty());
}

TEST_F(Hal, ABitIndexOutsideTheTableReadsZeroAndCallsNothing) {
  ASSERT_EQ(load(101), 0);
  // The table has one entry, so 1 is the first index past its end. 0xFFFF is what a failed lookup
  // returns, and it must not reach the controller either.
  EXPECT_EQ(HAL_GetBit(0, 1), 0);
  EXPECT_EQ(HAL_SetBit(0, 1, 1), 0);
  EXPECT_EQ(HAL_GetBit(0, 0xFFFF), 0);
  EXPECT_TRUE(bitCalls().empty());
}

// A register goes through the same controller calls as a bit. Mask 0 stands for the whole
// register, so the value is passed unshifted.
TEST_F(Hal, RegistersAreWholeWithMaskZero) {
  ASSERT_EQ(load(102), 0);
  EXPECT_EQ(HAL_SetReg(0, 0x30, 0xABCD), 1);
  EXPECT_EQ(HAL_GetReg(0, 0x30), 0xABCD);
  EXPECT_EQ(bitCalls(), (std::vector<QuillSimCall>{{"BC_SetBit", 0, 0x30, 0, 0xABCD}, {"BC_GetBit", 0, 0x30, 0, 0}}));
}

TEST_F(Hal, ResetOfType102GoesThroughTheRegisters) {
  ASSERT_EQ(load(102), 0);
  // The upper half is given a pattern to show that it survives: the reset reads the register and
  // sets only the low half, giving 0x1234FFFF.
  sim->regs[0x28] = 0x12340000;
  sim->regs[0x24] = 0x00000001;
  EXPECT_EQ(HAL_PowerOnReset(0), 1);
  const std::vector<QuillSimCall> expected{
      {"BC_SetBit", 0, 0x1C, 0, 0},          {"BC_SetBit", 0, 0x1C, 0, 0x0200D108},
      {"BC_GetBit", 0, 0x28, 0, 0},          {"BC_SetBit", 0, 0x28, 0, 0x1234FFFF},
      {"BC_GetBit", 0, 0x24, 0, 0},          {"BC_SetBit", 0, 0x24, 0, 0x0000FFFF}};
  EXPECT_EQ(bitCalls(), expected);
  EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{100, 500, 300}));
}

TEST_F(Hal, ResetOfType101PulsesItsLineThroughTheController) {
  ASSERT_EQ(load(101), 0);
  HAL_SetBaseAddr(0, 0x240);
  sim->ports[0x1A42] = 0x5A;
  // Drops the calls of the load and of the base address, so that the comparison below sees only
  // the reset.
  sim->calls.clear();
  // Base 0x240 uses bit 0 of the port. 0x5A already has it clear, so the low write repeats 0x5A
  // and the high write is 0x5B, with the other bits kept.
  EXPECT_EQ(HAL_PowerOnReset(0), 1);
  const std::vector<QuillSimCall> expected{
      {"TB_ReadPort", 0, 0x1A42, 0, 0}, {"TB_WritePort", 0, 0x1A42, 0x5A, 0}, {"TB_WritePort", 0, 0x1A42, 0x5B, 0}};
  EXPECT_EQ(sim->calls, expected);
  EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{100, 300}));
}

TEST_F(Hal, ResetOfType101WritesThePortItselfWithDirectAccess) {
  testsupport::SimBus bus;
  testsupport::LatchDevice port(1);
  port.set(0, 0xFF);
  bus.attach(0x1A42, 1, port);
  // The bus stamps each write with the virtual clock, so the length of the pulse can be measured
  // from the log.
  bus.setClock([this] { return std::uint64_t{now}; });
  lmxSetPortIo(bus.ops());
  // The base address decides which line is pulsed: from 0xFF, 0x240 clears bit 0 and gives 0xFE,
  // while 0x2E0 clears bit 3 and gives 0xF7.
  for (const auto& [base, low, high] : {std::tuple{0x240u, 0xFEu, 0xFFu}, std::tuple{0x2E0u, 0xF7u, 0xFFu}}) {
    ASSERT_EQ(load(101), 0);
    HAL_SetBaseAddr(0, base);
    bus.clearLog();
    EXPECT_EQ(HAL_PowerOnReset(0), 1);
    const auto writes = bus.writesTo(0x1A42);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value, low);
    EXPECT_EQ(writes[1].value, high);
    EXPECT_EQ(writes[1].timeMs - writes[0].timeMs, 100u);
    EXPECT_TRUE(sim->callsOf("TB_WritePort").empty());
    // Frees slot 0, since the next round again loads and expects id 0.
    HAL_Unload(0);
  }
}

TEST_F(Hal, HookControlOfType101SetsRa) {
  // The file mask 0xFFFFFFEF selects bit 4, so off hook writes 0x10 to register 5 and on hook
  // clears it again.
  ASSERT_EQ(load(101, "RA, 0x00000005FFFFFFEF\n"), 0);
  EXPECT_EQ(HAL_OffHook(0), 1);
  EXPECT_EQ(sim->regs[5], 0x10u);
  EXPECT_EQ(HAL_OnHook(0), 1);
  EXPECT_EQ(sim->regs[5], 0x00u);
}

TEST_F(Hal, HookControlOfType102FlipsTheLowBitOfB2gpout) {
  // The file mask 0x0000FFFF selects the upper half of register 0x20. The field is read first, so
  // 0x1234 becomes 0x1235 on hook and returns to 0x1234 off hook, the opposite direction to type
  // 101.
  ASSERT_EQ(load(102, "B2GPOUT, 0x000000200000FFFF\n"), 0);
  sim->regs[0x20] = 0x12340000;
  EXPECT_EQ(HAL_OnHook(0), 1);
  EXPECT_EQ(sim->regs[0x20], 0x12350000u);
  EXPECT_EQ(HAL_OffHook(0), 1);
  EXPECT_EQ(sim->regs[0x20], 0x12340000u);
}

TEST_F(Hal, HookControlWithoutItsBitWritesNothing) {
  ASSERT_EQ(load(101, "OTHER, 0x00000005FFFFFFEF\n"), 0);
  EXPECT_EQ(HAL_OffHook(0), 0);
  EXPECT_EQ(HAL_OnHook(0), 0);
  EXPECT_TRUE(bitCalls().empty());
  // Unlike a lookup by name from outside, a missing hook bit raises no notice; the call only
  // returns 0.
  EXPECT_TRUE(notices.empty());
}

TEST_F(Hal, NewConfigWaitsForTheDatapumpToTakeIt) {
  ASSERT_EQ(load(101, "NEWC, 0x00000012FFFFFFFD\n"), 0);
  // Makes the simulation drop bit 1 by itself after it is set, as the waiting loop expects of a
  // datapump that has taken the configuration.
  sim->selfClearing[0x12] = 0x2;
  EXPECT_EQ(datapump::setNewConfig(0), 1);
  EXPECT_EQ(sim->regs[0x12], 0u);
}

TEST_F(Hal, NewConfigThatIsNeverTakenGivesUpAfterTwoSeconds) {
  ASSERT_EQ(load(101, "NEWC, 0x00000012FFFFFFFD\n"), 0);
  HAL_SetBaseAddr(0, 0x240);
  const std::uint32_t start = now;
  EXPECT_EQ(datapump::setNewConfig(0), 0);
  // The wait ends at the first look at the clock past 2000 ms, so the steps between looks must
  // stay well under 100 ms.
  EXPECT_GT(now - start, 2000u);
  EXPECT_LT(now - start, 2100u);
  EXPECT_NE(logText().find("HAL_PowerOnReset[240]    NEWC lockup.\r\n"), std::string::npos);
}

TEST_F(Hal, NewConfigWithAStoppedClockStillEnds) {
  ASSERT_EQ(load(101, "NEWC, 0x00000012FFFFFFFD\n"), 0);
  // The clock now stands at its start value, so the elapsed time stays 0 and the wait has to end
  // by some other limit. Without one this test would hang.
  hooks.sleepMs = [](void*, std::uint32_t) {};
  lmxSetHooks(&hooks);
  EXPECT_EQ(datapump::setNewConfig(0), 0);
}

TEST_F(Hal, NewConfigWithoutTheBitDoesNothing) {
  ASSERT_EQ(load(101, "RA, 0x00000012FFFFFFFD\n"), 0);
  EXPECT_EQ(datapump::setNewConfig(0), 0);
  EXPECT_TRUE(bitCalls().empty());
}

// Finds the functions by name in the built library, which also checks that they are exported with
// C names. It has no fixture, so it sets up and removes its own folder and environment variable.
TEST(LumoxLibraryHal, LoadsADatapumpThroughTheSharedObject) {
  const fs::path dir = fs::temp_directory_path() / ("lumox-so-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bits.def") << "RA, 0x00000001FFFFFFFE\n";
  ::setenv("SKYTALLY_LIB_QUILLMOD", SKYTALLY_QUILLMOD_SIM_PATH, 1);
  {
    // The inner block releases the library before the variable and the folder it used are taken
    // away.
    testsupport::SharedObject lumox(SKYTALLY_LUMOX_PATH);
    EXPECT_EQ(lumox.fn<decltype(HAL_Load)>("HAL_Load")(101, 0, (dir / "bits.def").c_str(), (dir / "e.log").c_str()),
              0);
    EXPECT_EQ(lumox.fn<decltype(HAL_GetBitTableIndex)>("HAL_GetBitTableIndex")(0, "RA"), 0);
    EXPECT_EQ(lumox.fn<decltype(HAL_Unload)>("HAL_Unload")(0), 1);
  }
  ::unsetenv("SKYTALLY_LIB_QUILLMOD");
  fs::remove_all(dir);
}

}  // namespace
