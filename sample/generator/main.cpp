// sample-generator TREE: draws and synthesises the sample game's source
// pictures, sprites, font, sounds and music, and the levels' walk maps, into
// the folder TREE.
#include <cstdio>
#include <exception>

#include "Generator.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample-generator TREE\n");
        return 1;
    }
    try {
        const fs::path tree = argv[1];
        MakeLevels(tree);
        MakeCharacters(tree);
        MakeAppearance(tree);
        MakeFont(tree);
        MakeSounds(tree);
        MakeMusic(tree);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sample-generator: %s\n", e.what());
        return 1;
    }
    return 0;
}
