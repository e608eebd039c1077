// Runs each test in a fresh folder with a fresh engine, its error brake on a
// clock the test sets, and access to what landed in "gsys.log".
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include "GSys/Core/GError.h"
#include "GSys/GSys.h"
#include "GSys/Lua/GHost.h"
#include "GSys/Lua/GHostLib.h"
#include "GSys/Lua/GLua.h"
#include "platform/PathResolver.h"

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        folder_ = parent_ / (prefix_ + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        MakeTree(folder_);
        std::filesystem::current_path(folder_);
        PathResolver::instance().invalidate();

        GErrorReporter::Instance().Reset();
        // Far apart unless a test says otherwise: no accidental brake.
        GErrorReporter::Instance().SetClock([this] { return now_ += 10000; });
        GHost_SetCloseHook([this] { ++closeRequests_; });
        started_ = true;
        GSys_Start({.packsOptional = true});
        GSys_StartModules();
        KRE_Register(GLua_State());
    }

    void TearDown() override
    {
        if (!started_)
            return;
        GSys_Shutdown();
        GHost_SetCloseHook(nullptr);
        GErrorReporter::Instance().SetClock(nullptr);
        GErrorReporter::Instance().Reset();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // Fills the test's fresh, empty folder before the engine starts there.
    virtual void MakeTree(const std::filesystem::path& /*folder*/) {}

    static std::string Log()
    {
        std::ifstream file("gsys.log", std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static void Write(const std::string& name, const std::string& text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

    std::filesystem::path previous_;
    std::filesystem::path folder_;
    // Where the test's folder goes, and how its name starts; a fixture may
    // choose others before SetUp.
    std::filesystem::path parent_ = std::filesystem::temp_directory_path();
    std::string prefix_ = "kre_engine_";
    std::uint32_t now_ = 0;
    int closeRequests_ = 0;
    bool started_ = false;  // SetUp got as far as starting the engine
};
