// The script reference: the registered engine functions as Markdown, one
// section per name prefix ("GD_", "GFX_", "GMap_" ...), each function with
// its call and meaning from its binding table.
#pragma once

#include <span>
#include <string>

struct GLuaFunc;

// `intro` follows the title; the sections come in prefix order, functions
// without a prefix last, each section's functions in name order.
std::string GLuaReference_Markdown(std::span<const GLuaFunc* const> functions, const std::string& intro);
