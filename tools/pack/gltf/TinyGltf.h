#pragma once
// The glTF parser, always seen with the same switches: no image decoder (image
// bytes are embedded as they come) and no file access of its own (files are
// read only through the importer's checked callbacks, so no path is ever
// expanded).
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>
