// The file functions offered to scripts: directory listing over disk and
// packs, running scripts, copying and deleting, text files that may come
// from a pack, and building, disguising, registering and writing zip packs.
#pragma once

struct lua_State;

void GFL_Register(lua_State* L);
