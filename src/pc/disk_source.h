#pragma once
// Where the DOS file layer finds the disk's files: the current folder, or the ZIP archive the
// disk was opened from. A relative path names a file of the disk; an absolute one a file of
// this machine (the user's configuration folder), wherever the disk is.
#include <memory>
#include <string>
#include <vector>

#include "pc/disk_archive.h"

// From now on the disk is archive, read-only; null makes it the current folder again.
void diskSourceUseArchive(std::unique_ptr<DiskArchive> archive);
// The archive the disk is read from, or null when the disk is the current folder.
const DiskArchive* diskSourceArchive();
// Whether path is read from the archive: there is one and path is relative.
bool diskSourceInArchive(const std::string& path);
// The names at the disk's top level, as a listing of the current folder gives them.
std::vector<std::string> diskSourceNames();
