// Folder and file operations on disk for scripts (through the path resolver,
// whose cache they drop after every change).
#pragma once

namespace GDiskOps {

void CreateDir(const char* name);
// A read-only source copies as writable, so the copy can be replaced later;
// the target is replaced only by a whole copy.
bool CopyFile(const char* source, const char* target);
// The files (not the subfolders) of source into target, made when missing.
void CopyDir(const char* source, const char* target);
// Deletes the folder, or failing that its files (not its subfolders) and
// tries again: a folder holding subfolders stays.
void DelTree(const char* name);

}  // namespace GDiskOps
