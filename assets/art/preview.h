#pragma once
// Mock screens of the disk composed the way the program draws them, for looking at the art.
#include <map>
#include <string>
#include <vector>

#include "artwork.h"

struct DiskArt {
    ColourTable main, logo;
    std::vector<NamedPicture> pictures;
    std::map<int, Picture> font;
};

// Writes main-screen.png, intro-silhouette.png, intro-logo.png, credits.png and close-ups
// (zoom-*.png, twice the size) into dir.
void writePreviews(const DiskArt& art, const std::string& dir);
