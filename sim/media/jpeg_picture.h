// A baseline JPEG made in code: the simulator's snapshot when no folder of
// pictures is given.  A real, decodable picture (grey, 8x8 DCT, Huffman
// coded), different for every channel, so that a client's decoder and a
// picture viewer both accept it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// A grey picture of width x height (multiples of 8) whose pixel (x, y) is
// shade(x, y), as a JFIF file.
std::vector<unsigned char> EncodeGreyJpeg(int width, int height, const std::function<unsigned char(int, int)>& shade);

// The built-in snapshot of a channel: 320x240, a gradient with the
// channel's number of bars.
std::vector<unsigned char> BuiltInPicture(int channel);

}  // namespace sim
