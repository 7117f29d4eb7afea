#pragma once
// The disk the program runs from: a folder the PC shows the program as its current folder, or a
// ZIP archive of one.
#include <string>

// What a disk folder holds and is called: the file that makes a folder a disk (any case), and the
// one file the program writes there.
struct DiskNames {
    const char* marker;     // "VORTELIX.GFX"
    const char* configFile; // "VORTELIX.CFG"
};

// The folder to run from: the argument when there is one; else the current folder when it holds
// the marker; else the installed disk.
std::string diskChoose(const char* argument, const DiskNames& names,
                       const std::string& installedDisk);

// The installed disk beside the running program, <bin>/fromBin (wherever the install's prefix
// or staging root is), as a real path; empty when it holds no marker. A build tree has none.
std::string diskInstalled(const DiskNames& names, const std::string& fromBin);

// The folder the configuration file is kept in when the disk cannot take it:
// $XDG_CONFIG_HOME/vortelix, or <home>/.config/vortelix when that is unset, empty or relative.
// Empty when there is no home either.
std::string diskUserConfigFolder(const char* xdgConfigHome, const char* home);

// The user's home: home (the environment's, null when unset) when it is an absolute path, else
// the account's from the user database; empty when neither has one.
std::string userHomeFolder(const char* home);

// Whether folder is the installed disk (the same folder, whatever path names it).
bool diskIsInstalled(const std::string& folder, const std::string& installedDisk);

// Makes folder the current folder; a regular file named *.zip (any case) or beginning as a ZIP
// archive is opened instead as the disk's archive (pc/disk_source.h), read-only, and the current
// folder stays. With checkMarker, a folder or archive that is no disk is refused. The
// configuration file stays in the disk when it is writable and not the installed one; otherwise
// it is written to the user's configuration folder, which is made only when the file is written,
// and read from there, or from the disk's own copy while the user's folder holds none.
// Writes nothing. False, with error set to one line naming the folder and what is wrong: for an
// archive that does not read, "<folder>: not a readable ZIP archive: <libzip's reason>".
bool diskEnter(const std::string& folder, const DiskNames& names, bool checkMarker, bool installed,
               std::string& error);

// After diskEnter, before the program starts: true when there is a configuration file to read,
// or the folder the setup's answers go to can be made or written. Otherwise false, with error set
// to one line naming the part of that path in the way and why.
bool diskConfigSavable(const DiskNames& names, std::string& error);
