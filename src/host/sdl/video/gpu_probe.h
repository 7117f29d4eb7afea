#pragma once
// Whether this machine has a GPU to draw with, found without loading any OpenGL library: the
// kernel gives every GPU a DRM render node (/dev/dri/renderD128 and on). Without one, Mesa could
// only offer its software rasterizer, which costs more than drawing into the window's pixels.
#include <filesystem>

// Whether `directory` holds a render node this process may open for reading and writing.
bool renderNodeIn(const std::filesystem::path& directory);
// Whether this machine has a GPU renderer to offer (a render node in /dev/dri).
bool gpuAvailable();
