#pragma once
// Lighting helpers shared by the pictures.
#include "raster.h"

// How strongly each pixel of a shape faces a light from the top left (-1..1), from the
// slope of the blurred shape: edges that rise towards the light are positive.
Mask bevelLight(const Mask& shape, int softness);
// A four-ray star glint of the given ray length centred at (cx, cy), painted additively.
void paintGlint(Canvas& c, float cx, float cy, float length, Rgb colour);
// Collects the canvas colours where the mask reaches at least threshold.
std::vector<Rgb> samplesUnder(const Canvas& c, const Mask& m, float threshold);
