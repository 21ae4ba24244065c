#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/script_text.h"
#include "host/core/script/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"

namespace zent::test {

struct FatalReport {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8
};

inline FatalReport& LastFatal() {
    static FatalReport report;
    return report;
}

inline void RecordFatal(std::string_view caption, std::string_view text) {
    LastFatal() = {platform::Cp932ToUtf8(caption), platform::Cp932ToUtf8(text)};
}

// Script text given in UTF-8, installed as code page 932 with its labels and fresh variables;
// fatal errors are recorded instead of shown.
class ScriptFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetFatalErrorObserver(RecordFatal);
        LastFatal() = {};
        Limits() = ScriptLimits{};
        // A fatal error in a command run for a plug-in or by ZTExec left the caller's place.
        Script().execCallerPosition = -1;
        SetZtExecCommandStart(-1);
    }
    void TearDown() override { SetFatalErrorObserver(nullptr); }

    void LoadText(const std::string& utf8) {
        InstallScriptText(platform::Utf8ToCp932(utf8));
        Script().fileEnds.fill(Script().length);
        AllocateVariables(Limits().variableCount, Limits().globalBorder);
        Labels().maxCount = Limits().maxLabels;
        BuildLabelTable();
    }

    // Runs `action`, which must end in a fatal error; returns the report.
    template <typename Action>
    FatalReport ExpectFatal(Action action) {
        try {
            action();
        } catch (const platform::ProgramExit&) {
            return LastFatal();
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }
};

// A temporary folder made the current directory for tests that read game files.
class GameFolderFixture : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        char pattern[] = "/tmp/zent-unit-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
        ScriptFixture::TearDown();
    }
    void WriteBytes(const std::string& name, const std::string& bytes) {
        std::filesystem::path full = std::filesystem::path(folder_) / name;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << bytes;
    }
    void WriteScript(const std::string& name, const std::string& utf8) {
        WriteBytes(name, platform::Utf8ToCp932(utf8));
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
    std::filesystem::path previous_;
};

}  // namespace zent::test
