// Every test program runs with a runtime folder (and settings and data
// folders) of its own, so a running copy of the program, its instance lock or its
// profile never meets the tests, nor two test programs each other.
// Sound goes to SDL's silent driver unless the caller chose another.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/kre-test-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (folder) {
        ::setenv("XDG_RUNTIME_DIR", folder, 1);
        ::setenv("XDG_CONFIG_HOME", (std::string(folder) + "/config").c_str(), 1);
        // The editor's autosaves live in the data folder.
        ::setenv("XDG_DATA_HOME", (std::string(folder) + "/data").c_str(), 1);
    }
    // Tests never play through the machine's speakers, whoever starts them.
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (folder) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    return status;
}
