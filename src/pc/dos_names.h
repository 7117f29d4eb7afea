#pragma once
// DOS file names on this machine. DOS upper-cases every name, so a name the program gives
// matches the disk's file whatever the case of either. The disk's names are those of the
// current folder, or of the archive the disk is read from (pc/disk_source.h).
#include <string>
#include <vector>

// Where the file the program calls dosName is on this machine. A plain name (no folder in it)
// matches the current folder's entry that equals it ignoring ASCII case: the entry spelt exactly
// so when there is one, otherwise the first such entry in byte order (so "Funk.mod" before
// "fUNK.MOD"). A name kept elsewhere by dosKeepFileAt goes there. Anything else, and a name with
// no match, stays as it is, so a file created under it gets the program's own spelling. This is
// where the file is created.
std::string dosHostPath(const char* dosName);
// Where the file the program calls dosName is read from: dosHostPath, except that a kept name
// with a fallback and nothing at its kept place is read from the current folder's file of that
// name when there is one.
std::string dosReadPath(const char* dosName);
// The entry of names that equals dosName ignoring ASCII case, by the rule above; empty if none.
std::string dosMatchName(const std::string& dosName, const std::vector<std::string>& names);

// From now on the plain name dosName (any case) is the file at hostPath, whose folders are
// made when it is created. With readsFolderFallback, while nothing is at hostPath the current
// folder's own file of that name is read instead (it is never written). An empty hostPath takes
// the name back to the current folder.
void dosKeepFileAt(const std::string& dosName, const std::string& hostPath,
                   bool readsFolderFallback = false);
// Makes the folders a kept file lives in (mode 0700, as the user's configuration wants), for a
// name about to be created; true when there is nothing to make or they are there now.
bool dosMakeFoldersFor(const char* dosName);
