/*
 * OpenPack always refuses and OpenEntry answers null; BuildZipPack and DisguiseZip do nothing.
 */
#include "GSys/GFile/GZipPack.h"

GZipPack::~GZipPack() = default;

bool GZipPack::OpenPack(const char*, const char*)
{
    return false;
}

GMemFile* GZipPack::OpenEntry(const char*)
{
    return nullptr;
}

void BuildZipPack(const char*, const char*) {}

void DisguiseZip(const char*) {}
