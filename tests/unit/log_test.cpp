/*
 * Compares what the log writes, byte for byte, in its file and in its console echo: indentation,
 * line ends, truncation and reopening. The log's file and console are shared by the whole process,
 * so the fixture resets them around each test. Indentation depth belongs to each thread, which the
 * last test checks by nesting scopes on two threads at once and then parsing the mixed output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/Log.h"
#include "support/TestSupport.h"

using namespace vantolux;

namespace {

// Runs in a scratch folder so the relative log file lands there, and captures
// the console echo in a temporary file.
class LogTest : public ::testing::Test {
protected:
    // The old working folder is saved before the switch, as TearDown has to return to it.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        dir_ = std::filesystem::path(file_.path()).parent_path();
        std::filesystem::current_path(dir_);
        console_ = std::tmpfile();
        Log::reset();
        Log::setConsole(console_);
    }
    // The console goes back to stdout before the temporary file is closed, so the log is not left
    // holding a closed stream.
    void TearDown() override {
        Log::reset();
        Log::setConsole(stdout);
        std::fclose(console_);
        std::filesystem::current_path(previous_);
    }
    // Reads the echo from its start. The flush and rewind are needed because a C stream may not
    // switch from writing to reading without them. The character is kept as an int so that EOF
    // stays distinct from a 0xFF byte.
    std::string console() {
        std::fflush(console_);
        std::rewind(console_);
        std::string text;
        for (int c; (c = std::fgetc(console_)) != EOF;) text.push_back(char(c));
        return text;
    }
    std::string logFile() {
        // Binary mode keeps the carriage returns that the tests compare.
        std::ifstream in(dir_ / Log::kFileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::TempFile file_{"unused"};
    std::filesystem::path previous_, dir_;
    std::FILE* console_ = nullptr;
};

} // namespace

TEST_F(LogTest, LinesAreIndentedWithTabsAndEndWithCarriageReturnLineFeed) {
    Log::open(Log::kFileName);
    // A depth of 0 means one level deeper than the current one, so three calls give three tabs.
    Log::pushIndent(0);
    Log::pushIndent(0);
    Log::pushIndent(0);
    Log::message("depth %d", 3);
    Log::close();
    EXPECT_EQ(logFile(), "\t\t\tdepth 3\r\n");
    EXPECT_EQ(console(), "\t\t\tdepth 3\r\n");
}

TEST_F(LogTest, PoppingAnEmptyStackWritesTheErrorLineAtDepthZero) {
    Log::pushIndent(0);
    Log::pushIndent(0);
    Log::popIndent();
    Log::popIndent();
    Log::popIndent();
    EXPECT_EQ(console(), "Log::popIndent() - Error no indent level to pop\r\n");
    EXPECT_EQ(Log::depth(), 0u);
}

TEST_F(LogTest, ScopesIndentWhatTheyContainAndRestoreOnEveryExit) {
    try {
        LogScope outer("Outer(%u)", 7u);
        {
            LogScope inner("Inner()");
            Log::message("work");
        }
        // Unwinding destroys `outer`, so "after" is written without a tab.
        throw 1;
    } catch (int) {
    }
    Log::message("after");
    EXPECT_EQ(console(), "Outer(7)\r\n\tInner()\r\n\t\twork\r\nafter\r\n");
}

TEST_F(LogTest, ExplicitDepthIsPushedAsGiven) {
    Log::pushIndent(2);
    Log::message("x");
    // Goes one deeper than the explicit 2, hence three tabs before "y".
    Log::pushIndent(0);
    Log::message("y");
    EXPECT_EQ(console(), "\t\tx\r\n\t\t\ty\r\n");
}

TEST_F(LogTest, LongMessagesAreTruncatedToTheBuffer) {
    const std::string longText(5000, 'a');
    Log::message("%s", longText.c_str());
    // One byte of the buffer goes to the terminator, and the line end is added beyond the limit.
    EXPECT_EQ(console(), std::string(Log::kBufferSize - 1, 'a') + "\r\n");
}

TEST_F(LogTest, NoFileWithoutOpenAndCloseWithoutFileIsHarmless) {
    Log::close();
    Log::message("only console");
    EXPECT_FALSE(std::filesystem::exists(dir_ / Log::kFileName));
    EXPECT_FALSE(Log::isOpen());
}

TEST_F(LogTest, ReopeningTruncatesTheFile) {
    Log::open(Log::kFileName);
    Log::message("first");
    Log::open(Log::kFileName);
    Log::message("second");
    Log::close();
    EXPECT_EQ(logFile(), "second\r\n");
}

// A loading thread opens scopes while the drawing thread opens its own (a
// resize, a theme change): each thread's lines are indented by its own scopes
// alone, and every line reaches the console whole.
TEST_F(LogTest, ThreadsNestTheirOwnScopesAndWriteWholeLines) {
    constexpr int kRounds = 2000;
    // Each round writes three lines, at depths 0, 1 and 2. `kept` turns false for good once a
    // depth shows the other thread's scopes.
    const auto nest = [](const char* name, bool& kept) {
        kept = true;
        for (int i = 0; i < kRounds; ++i) {
            LogScope outer("%s", name);
            {
                LogScope inner("%s", name);
                kept = kept && Log::depth() == 2;
                Log::message("%s", name);
            }
            kept = kept && Log::depth() == 1;
        }
        kept = kept && Log::depth() == 0;
    };
    bool loaderKept = false, drawerKept = false;
    // std::thread copies its arguments, so std::ref is needed for the result to reach
    // `loaderKept`, which may be read only after the join.
    std::thread loader(nest, "loader", std::ref(loaderKept));
    nest("drawer", drawerKept);
    loader.join();
    EXPECT_TRUE(loaderKept);
    EXPECT_TRUE(drawerKept);
    const std::string text = console();
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        const size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(at, end - at);
        const size_t tabs = line.find_first_not_of('\t');
        ASSERT_NE(tabs, std::string::npos) << line;
        const std::string name = line.substr(tabs);
        ASSERT_TRUE(name == "loader" || name == "drawer") << line;
        at = end + 2;
    }
    // Two threads, three lines a round and 2000 rounds make 12000 lines, so none was lost or
    // split.
    EXPECT_EQ(lines, size_t(2 * 3 * kRounds));
}
