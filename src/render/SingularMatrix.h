#pragma once
// Matrix inversion that refuses matrices without an inverse instead of
// returning infinities: skinning and shadow volumes stop at such a matrix and
// their callers decide what the frame shows instead.
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <glm/gtc/matrix_inverse.hpp>

#include "scene/Types.h"

namespace vantolux {

class SingularMatrix : public std::runtime_error {
public:
    SingularMatrix() : std::runtime_error("Singular") {}
};

// The inverse of `m`; throws SingularMatrix when the determinant is zero or so
// small that the inverse is not finite.
inline Matrix inverseOf(const Matrix& m) {
    const float determinant = glm::determinant(m);
    if (determinant == 0.0f || !std::isfinite(determinant)) throw SingularMatrix();
    const Matrix inverse = glm::inverse(m);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            if (!std::isfinite(inverse[column][row])) throw SingularMatrix();
    return inverse;
}

// True the first time `object` meets a singular matrix in scene frame
// `frame`: a frame may draw the same mesh or caster many times, and the log
// should say so once.
bool firstSingularInFrame(const void* object, uint32_t frame);

} // namespace vantolux
