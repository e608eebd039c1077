// KRE_Edit: runs the game and carries its editor. This build serves the
// command-line jobs; the game window comes with the shell.
#include <cstdio>
#include <string>

#include "shell/KREScript.h"
#include "shell/PackJob.h"

int main(int argc, char** argv)
{
    // Switches are found anywhere in the whole command line, as plain text.
    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    if (commandLine.find("-pack") != std::string::npos) {
        const auto job = PackJob_Parse(commandLine);
        if (!job) {
            std::fprintf(stderr, "usage: KRE_Edit -pack [pack file] [source directory]\n");
            return 1;
        }
        return PackJob_Run(job->first, job->second);
    }
    if (commandLine.find("-ver") != std::string::npos || commandLine.find("-VER") != std::string::npos) {
        std::printf("%s\n", KRE_VERSION);
        return 0;
    }
    std::fprintf(stderr, "KRE_Edit %s: this build runs the -pack and -ver jobs only\n", KRE_VERSION);
    return 1;
}
