#pragma once
// OpenGL 1.1 and GLU declarations with the extension prototypes, in one place
// so the platform's header quirks stay out of every other file.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
