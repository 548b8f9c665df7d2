// The one entry into the PNG encoder: 8-bit RGB rows, top row first, packed without gaps. The
// result is released with std::free; null when memory ran out.
#pragma once

unsigned char* EncodePngRgb(const unsigned char* rgb, int width, int height, int* length);
