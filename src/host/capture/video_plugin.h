#pragma once
// The recording writer, from the video plugin: loaded at the first recording, so a run that
// records nothing maps none of FFmpeg's libraries, and an install without the plugin's package
// runs all the same. Main thread only.
#include <filesystem>
#include <memory>
#include <string>

#include "host/capture/video_output.h"

// What a recording without the plugin tells the user: the package that installs it.
constexpr char kVideoPluginNeeded[] = "recording needs the vortelix-video package";

struct VideoPluginError {
    std::string message;  // a line for the user
    bool missing = false; // no plugin file at all: its package is not installed
};

// Where a program in programFolder finds the plugin: beside it (a build tree), else in
// installedFromProgram, the install's plugin folder relative to the program's.
std::filesystem::path videoPluginFileFor(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& installedFromProgram);
// A new writer from the plugin in file, which is loaded the first time and stays until
// videoPluginsRelease.
// Null with error set to a line for the user when the file is missing, does not load, is no
// video plugin or comes from another build.
std::unique_ptr<VideoOutput> videoPluginOutput(const std::filesystem::path& file,
                                               VideoPluginError& error);
// The same from this program's own plugin, found from the program's file (/proc/self/exe),
// never from the current folder or the environment.
std::unique_ptr<VideoOutput> videoOutputNew(VideoPluginError& error);
// With no writer of theirs left, unloads the plugins and FFmpeg with them, so a run that recorded
// goes back to what it held before; the next writer loads its plugin again.
void videoPluginsRelease();
