// KRE_Edit: runs the game and carries its editor.
#include "shell/CKRE_EditApp.h"

int main(int argc, char** argv)
{
    return CKRE_EditApp::Run(argc, argv);
}
