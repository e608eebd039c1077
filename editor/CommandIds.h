// Command ids of the frame's tool bars, menus and bars, shared by the
// program's frame and the editor.
#pragma once

enum CommandId {
    ID_LEVEL_SAVE = 32771,
    ID_LEVEL_OPEN = 32772,
    ID_LEVEL_NEW = 32773,
    ID_SCRIPT_MONITOR = 32778,
    ID_CACHE_MONITOR = 32779,
    ID_DIALOG_EDITOR = 32786,
    ID_VIEW_LOGIC_SCRIPTS = 32788,
    ID_LEVEL_PROPERTIES = 32793,
    ID_GAME_RUN = 32797,
    ID_GAME_PAUSE = 32798,
    ID_GAME_RELOAD = 32799,
    ID_DATA_BROWSER = 32802,
    ID_FULL_SCREEN = 32803,
    ID_SPRITE_BUILDER = 32814,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_VIEW_GAME_OBJECTS = 105,
    ID_VIEW_EDIT_BAR = 111,
    ID_VIEW_CONSOLE = 113,
};
