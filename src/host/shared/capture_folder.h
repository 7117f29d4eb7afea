#pragma once
// Where the window's screenshots and recordings go, and their numbered names.
#include <filesystem>
#include <string>

// $XDG_PICTURES_DIR/Vortelix, else the pictures folder of user-dirs.dirs in the config folder
// ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures/Vortelix. Empty without any of them.
// The arguments are the environment's values (null when unset).
std::filesystem::path captureFolder(const char* picturesDir, const char* configHome,
                                    const char* home);
// The folder for this process's environment; without HOME, the account's home stands in.
std::filesystem::path captureFolderHere();
// vortelix-NNNN.extension in folder, numbered one past the highest number any vortelix-NNNN file
// there has (screenshots and recordings share the numbers), from 0001.
std::filesystem::path nextCaptureFile(const std::filesystem::path& folder,
                                      const std::string& extension);
// The next number's file made empty in folder, exclusively: the lowest number past the highest
// there that no one has taken. Empty, with the path and the system's reason in reason, when it
// cannot be made. The capture is then written over it by the output rule.
std::filesystem::path claimCaptureFile(const std::filesystem::path& folder,
                                       const std::string& extension, std::string& reason);
// Gives back a claimed file no capture was written over: it goes while it is still empty.
void releaseCaptureFile(const std::filesystem::path& file);
// The next capture file of this process's folder, claimed, the folder made as needed; empty,
// after a line on stderr that says why, when the folder or the file cannot be made.
std::filesystem::path nextCaptureFileHere(const std::string& extension);
