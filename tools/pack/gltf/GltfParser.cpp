// The glTF parser's implementation, compiled once with the switches of its header.
#define TINYGLTF_IMPLEMENTATION
#include "pack/gltf/TinyGltf.h"
