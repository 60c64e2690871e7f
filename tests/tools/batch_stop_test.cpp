// A batch stopped by a signal at any point: the report names every output on
// disk, and after SIGINT or SIGTERM no temporary file is left and the tool exits
// 130 or 143 with a summary of what it finished.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "fixtures/page_drawing.h"
#include "fixtures/temp_files.h"
#include "image/image_codec.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 100;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ToolRun {
    int status = 0;  // as waitpid gives it
    std::string err;
    double ms = 0.0;
};

// Erases `in` into `out` with a report; `sig` is sent after `afterMs` (0: none).
ToolRun EraseFolder(const fixtures::TempDir& dir, const std::string& in, const std::string& out, int sig, double afterMs) {
    const std::string err = dir.Path("stderr.txt"), report = out + ".jsonl";
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr || std::freopen(err.c_str(), "w", stderr) == nullptr)
            _exit(126);
        execl(QUILLET_TOOL_PATH, "quillet", "erase", "--jobs", "4", "--out-dir", out.c_str(), "--report",
              report.c_str(), in.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ToolRun r;
    if (sig != 0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(afterMs));
        kill(pid, sig);
    }
    waitpid(pid, &r.status, 0);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.err = ReadAll(err);
    return r;
}

// The outputs the report says were written; every line must be whole JSON.
std::set<std::string> ReportedOutputs(const std::string& report) {
    std::set<std::string> outputs;
    std::istringstream in(ReadAll(report));
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "a torn line: " << line;
        if (!j.is_discarded() && j.value("status", "") == "ok") outputs.insert(j.value("output", ""));
    }
    return outputs;
}

class BatchStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new fixtures::TempDir;
        const std::string in = folder->Path("in");
        fs::create_directories(in);
        CImageCodec codec;
        ASSERT_EQ(codec.Save(fixtures::ToRaster(fixtures::DrawForm(fixtures::SmallFormLayout()), 8, 25, 230, 10),
                             in + "/p000.png", 0),
                  1);
        for (int i = 1; i < kPages; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/p%03d.png", i);
            fs::copy_file(in + "/p000.png", in + name);
        }
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static fixtures::TempDir* folder;
};

fixtures::TempDir* BatchStopTest::folder = nullptr;

TEST_F(BatchStopTest, TheReportNamesEveryOutputAfterAStopAtAnyPoint) {
    const std::string in = folder->Path("in");
    const ToolRun whole = EraseFolder(*folder, in, folder->Path("whole"), 0, 0);
    ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0) << whole.err;
    ASSERT_EQ(ReportedOutputs(folder->Path("whole.jsonl")).size(), static_cast<size_t>(kPages));
    for (const int sig : {SIGINT, SIGTERM, SIGKILL}) {
        // The moment of the signal follows how the runs go, so that on a machine of any
        // speed or load some stops land while pages are being written: later after a
        // stop before any output, earlier after a run that finished first.
        int stoppedInTheMiddle = 0;
        double part = 0.3;
        for (int attempt = 0; attempt < 10 && stoppedInTheMiddle < 2; ++attempt) {
            const std::string out = folder->Path("out-" + std::to_string(sig) + "-" + std::to_string(attempt));
            SCOPED_TRACE(out + " at " + std::to_string(part));
            const ToolRun r = EraseFolder(*folder, in, out, sig, whole.ms * part);
            const bool finished = WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0;
            std::set<std::string> onDisk, temporary;
            if (fs::exists(out))
                for (const auto& e : fs::directory_iterator(out))
                    (e.path().filename().string()[0] == '.' ? temporary : onDisk).insert(e.path().string());
            const std::set<std::string> reported = ReportedOutputs(out + ".jsonl");
            for (const std::string& path : onDisk) EXPECT_EQ(reported.count(path), 1u) << path << " is not reported";
            if (finished) {  // the signal came after the end
                part *= 0.5;
                continue;
            }
            if (onDisk.empty()) {
                part = std::min(0.95, part * 1.5 + 0.05);
            } else {
                if (onDisk.size() < static_cast<size_t>(kPages)) ++stoppedInTheMiddle;
                part = std::min(0.95, part + 0.25);
            }
            if (sig == SIGKILL) {
                EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGKILL);
                continue;
            }
            // Stopped cleanly: every reported output is there and nothing else is left.
            if (WIFEXITED(r.status)) {
                EXPECT_EQ(WEXITSTATUS(r.status), 128 + sig) << r.err;
                EXPECT_NE(r.err.find(sig == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"), std::string::npos)
                    << r.err;
                EXPECT_EQ(reported, onDisk);
            } else {
                // Only a signal before the tool caught it ends it this way, before any work.
                EXPECT_TRUE(onDisk.empty());
            }
            EXPECT_EQ(temporary, std::set<std::string>());
        }
        EXPECT_GE(stoppedInTheMiddle, 1) << "no stop by signal " << sig << " came while pages were being written";
    }
}

}  // namespace
