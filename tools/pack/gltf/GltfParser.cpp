// The glTF parser's implementation, compiled once with the switches of its
// header. Its writer needs <fstream>, which the file-less switch leaves out.
#include <fstream>
#define TINYGLTF_IMPLEMENTATION
#include "pack/gltf/TinyGltf.h"
